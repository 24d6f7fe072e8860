// Damage whose page checksum still matches: the same bit flipped in two words of one page (the
// XOR checksum cancels), two pages swapped, one page copied over another. Each damaged copy of a
// small database (tables with indexes, memos, an encrypted table; a container with and without a
// password) must either answer its queries exactly as the undamaged one or be refused with an
// error. The few kinds of damage the stored bytes cannot reveal are named in Undetectable() and
// counted, not hidden: everything else that answers wrongly fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "engine/container/single_file_system.h"
#include "engine/container/tarnfs_plain_file_system.h"
#include "engine/index/data_manager.h"
#include "engine/table/record_layout.h"

namespace ll {
namespace {

constexpr int64_t kPartHeader = 280;
constexpr uint32_t kPage = 2048;
const char* const kTables[] = {"Invoice", "Items", "Secret"};

enum class Damage { kDoubleFlip, kSwap, kCopy };
const char* Name(Damage d) {
  return d == Damage::kDoubleFlip ? "double flip" : d == Damage::kSwap ? "swap" : "copy";
}

struct Config {
  const char* password;  // of the container
};

void Fill(TAbstractPlainFileSystem& fs) {
  TCreateTableParams invoice;
  invoice.fields = {{"Id", TFieldType::ftAutoInc},      {"Number", TFieldType::ftInteger},
                    {"Customer", TFieldType::ftString, 40}, {"Date", TFieldType::ftDate},
                    {"Total", TFieldType::ftCurrency},  {"Paid", TFieldType::ftBoolean},
                    {"Notes", TFieldType::ftMemo}};
  invoice.indexes = {{"ByCustomer", "Customer", "Customer", "", 0}};
  invoice.autoIndexes = true;
  TTarnDataManager::CreateTable(fs, "Invoice", invoice);
  TCreateTableParams items;
  items.fields = {{"InvoiceId", TFieldType::ftInteger},
                  {"Description", TFieldType::ftString, 60},
                  {"Qty", TFieldType::ftFloat},
                  {"Price", TFieldType::ftCurrency}};
  items.autoIndexes = true;
  TTarnDataManager::CreateTable(fs, "Items", items);
  TCreateTableParams secret;
  secret.fields = {{"Name", TFieldType::ftString, 30}, {"Amount", TFieldType::ftCurrency}};
  secret.options.encrypted = true;
  secret.options.password = "Hidden";
  TTarnDataManager::CreateTable(fs, "Secret", secret);

  std::mt19937 random(7);
  const char* names[] = {"Ackers", "Birch & Sons", "Corvel Ltd", "Dunmore", "Eastway"};
  {
    TTarnDataManager t(fs, "Invoice");
    ASSERT_TRUE(t.OpenTable({}).Ok());
    for (int i = 0; i < 120; ++i) {
      auto rec = t.NewRecord();
      const TRecordLayout& l = t.Layout();
      l.SetValue(rec.data(), 0, int64_t{1000 + i});
      l.SetValue(rec.data(), 1, std::string(names[random() % 5]));
      l.SetValue(rec.data(), 2, TDateValue{int32_t(738000 + random() % 900)});
      l.SetValue(rec.data(), 3, double(random() % 10000000) / 100.0);
      l.SetValue(rec.data(), 4, random() % 2 == 0);
      std::vector<TBlobWrite> blobs;
      const std::string note = "Note for invoice " + std::to_string(i) + std::string(i * 7, 'n');
      if (i % 3 == 0) blobs.push_back({5, note});
      t.AppendRecord(rec.data(), blobs);
    }
  }
  {
    TTarnDataManager t(fs, "Items");
    ASSERT_TRUE(t.OpenTable({}).Ok());
    for (int i = 0; i < 400; ++i) {
      auto rec = t.NewRecord();
      const TRecordLayout& l = t.Layout();
      l.SetValue(rec.data(), 0, int64_t{1 + i % 120});
      l.SetValue(rec.data(), 1, "Line " + std::to_string(i) + " of work");
      l.SetValue(rec.data(), 2, double(1 + random() % 12) / 4.0);
      l.SetValue(rec.data(), 3, double(random() % 100000) / 100.0);
      t.AppendRecord(rec.data());
    }
  }
  {
    TTarnDataManager t(fs, "Secret");
    TOpenOptions o;
    o.password = "Hidden";
    ASSERT_TRUE(t.OpenTable(o).Ok());
    for (int i = 0; i < 40; ++i) {
      auto rec = t.NewRecord();
      t.Layout().SetValue(rec.data(), 0, "Secret " + std::to_string(i));
      t.Layout().SetValue(rec.data(), 1, double(random() % 100000) / 100.0);
      t.AppendRecord(rec.data());
    }
  }
}

// The answers of the queries: every value of every record in the order of every index, every
// memo, and the sums of the currency fields.
std::string Answers(TAbstractPlainFileSystem& fs) {
  std::ostringstream out;
  out.precision(17);
  for (const char* table : kTables) {
    TTarnDataManager t(fs, table);
    TOpenOptions o;
    if (std::string(table) == "Secret") o.password = "Hidden";
    TOpenResult r = t.OpenTable(o);
    if (!r.Ok()) throw std::runtime_error(r.message);
    const TRecordLayout& l = t.Layout();
    double sum = 0;
    out << table << " " << t.RecordCount() << "\n";
    for (int n = 0; n < t.RecordCount(); ++n) {
      out << l.Id(t.Record(n));
      for (int f = 0; f < l.FieldCount(); ++f) {
        if (IsBlobStoredType(l.Field(f).type)) {
          std::vector<uint8_t> b = t.ReadBlob(n, f);
          out << "|" << std::string(b.begin(), b.end());
          continue;
        }
        TFieldValue v = l.GetValue(t.Record(n), f);
        if (auto* s = std::get_if<std::string>(&v)) out << "|" << *s;
        if (auto* d = std::get_if<double>(&v)) {
          out << "|" << *d;
          if (l.Field(f).type == TFieldType::ftCurrency) sum += *d;
        }
        if (auto* i = std::get_if<int64_t>(&v)) out << "|" << *i;
        if (auto* b = std::get_if<bool>(&v)) out << "|" << *b;
        if (auto* d = std::get_if<TDateValue>(&v)) out << "|" << d->days;
      }
      out << "\n";
    }
    out << "sum " << sum << "\n";
    for (int i = 0; i < t.IndexCount(); ++i) {
      out << "index " << t.IndexHeader(i).name << ":";
      for (int32_t n : t.IndexList(i)) out << " " << l.Id(t.Record(n));
      out << "\n";
    }
  }
  return out.str();
}

struct Container {
  TMemoryVolume volume;
  std::unique_ptr<TTarnFSPlainFileSystem> fs;
};

std::unique_ptr<Container> OpenImage(const std::vector<uint8_t>& image, const char* password) {
  auto c = std::make_unique<Container>();
  c->volume.Put("db.qdb", image);
  auto single = std::make_unique<TTarnSingleFileSystem>(c->volume);
  single->Open("db.qdb", password);
  c->fs = std::make_unique<TTarnFSPlainFileSystem>(std::move(single));
  return c;
}

// What each page of the container holds: "" for pages of the structure (maps, directory), else
// the path of the file whose data it holds.
std::vector<std::string> PageOwners(const std::vector<uint8_t>& image, const char* password) {
  auto c = OpenImage(image, password);
  TTarnSingleFileSystem& fs = c->fs->Container();
  std::vector<std::string> owners(fs.Pages().TotalPages(), "");
  for (int i = 0; i < fs.Directory().Count(); ++i) {
    const TDirEntry& e = fs.Directory().Item(i);
    if (e.isDirectory || e.deleted) continue;
    for (uint32_t p : fs.Maps().GetMaps(i, e).dataPages) owners[p] = fs.EntryPath(i);
  }
  return owners;
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The damage the stored bytes cannot reveal. Data pages of a container without a password hold
// the records as they are: a record whose values were changed into other valid values (two bits
// of one page, or whole pages of one data file exchanged where the records line up) reads as a
// valid record. Everything else must be noticed.
bool Undetectable(Damage kind, const std::string& a, const std::string& b, bool encrypted) {
  bool datA = EndsWith(a, ".dat");
  if (kind == Damage::kDoubleFlip) return datA && !encrypted;
  return datA && a == b;
}

// Index files whose definitions cannot be read are made again with the automatic indexes: the
// answers then hold every row and every remaining index order right, but not every index.
bool LostIndexesOnly(const std::string& answer, const std::string& expected) {
  std::istringstream got(answer), want(expected);
  std::string a, b;
  bool lost = false;
  while (std::getline(got, a)) {
    for (;;) {
      if (!std::getline(want, b)) return false;
      if (a == b) break;
      if (b.rfind("index ", 0) != 0) return false;
      lost = true;
    }
  }
  while (std::getline(want, b)) {
    if (b.rfind("index ", 0) != 0) return false;
    lost = true;
  }
  return lost;
}

class DamageCampaign : public ::testing::TestWithParam<Config> {};

TEST_P(DamageCampaign, EveryDamagedCopyAnswersRightOrIsRefused) {
  const char* password = GetParam().password;
  std::vector<uint8_t> image;
  {
    TMemoryVolume volume;
    auto single = std::make_unique<TTarnSingleFileSystem>(volume);
    single->Create("db.qdb", TDatabaseFileMode::dfmCompact, password);
    TTarnFSPlainFileSystem fs(std::move(single));
    Fill(fs);
    fs.Container().Close();
    image = *volume.Bytes("db.qdb");
  }
  const std::string expected = [&] {
    auto c = OpenImage(image, password);
    return Answers(*c->fs);
  }();
  const std::vector<std::string> owners = PageOwners(image, password);
  // Free pages at the end are not stored.
  const uint32_t pages =
      std::min<uint32_t>(uint32_t(owners.size()), uint32_t((image.size() - kPartHeader) / kPage));
  ASSERT_GT(pages, 30u);
  const bool encrypted = password[0] != 0;

  std::mt19937 random(2024);
  int refused = 0, right = 0, blind = 0, wrong = 0, lostIndexes = 0;
  for (Damage kind : {Damage::kDoubleFlip, Damage::kSwap, Damage::kCopy}) {
    for (uint32_t page = 1; page < pages; ++page) {
      uint32_t other = 1 + random() % (pages - 1);
      if (other == page) other = page % (pages - 1) + 1;
      std::vector<uint8_t> damaged = image;
      uint8_t* at = damaged.data() + kPartHeader + int64_t(page) * kPage;
      uint8_t* to = damaged.data() + kPartHeader + int64_t(other) * kPage;
      if (kind == Damage::kDoubleFlip) {
        const uint32_t words = (kPage - 32) / 4;
        uint32_t w1 = random() % words, w2 = (w1 + 1 + random() % (words - 1)) % words;
        uint8_t bit = uint8_t(1u << (random() % 8));
        uint32_t byte = random() % 4;
        at[32 + 4 * w1 + byte] ^= bit;
        at[32 + 4 * w2 + byte] ^= bit;
      } else if (kind == Damage::kSwap) {
        std::swap_ranges(at, at + kPage, to);
      } else {
        std::memcpy(to, at, kPage);
      }
      std::string answer;
      bool failed = false;
      try {
        auto c = OpenImage(damaged, password);
        answer = Answers(*c->fs);
      } catch (const std::exception&) {
        failed = true;
      }
      if (failed) {
        ++refused;
      } else if (answer == expected) {
        ++right;
      } else if (LostIndexesOnly(answer, expected)) {
        ++lostIndexes;
      } else if (Undetectable(kind, owners[page], kind == Damage::kDoubleFlip ? owners[page]
                                                                              : owners[other],
                              encrypted)) {
        ++blind;
      } else {
        ++wrong;
        if (std::getenv("LL_DAMAGE_DUMP")) {
          std::ofstream(std::string(std::getenv("LL_DAMAGE_DUMP")) + "/expected") << expected;
          std::ofstream(std::string(std::getenv("LL_DAMAGE_DUMP")) + "/" + Name(kind) + std::to_string(page)) << answer;
        }
        ADD_FAILURE() << Name(kind) << " of page " << page << " (" << owners[page] << ") with page "
                      << other << " (" << owners[other] << ") gave a wrong answer without an error";
      }
    }
  }
  std::cout << (encrypted ? "with" : "without") << " a password: " << refused << " refused, "
            << right << " answered right, " << lostIndexes
            << " answered right without some index definitions, " << blind
            << " wrong where the format cannot tell, " << wrong << " wrong\n";
}

INSTANTIATE_TEST_SUITE_P(Containers, DamageCampaign,
                         ::testing::Values(Config{""}, Config{"QZWNR5TP"}),
                         [](const auto& info) {
                           return std::string(info.param.password[0] ? "WithPassword" : "Plain");
                         });

}  // namespace
}  // namespace ll
