// Table files: layout on disk, ids, deletes, blobs, encryption and damaged files.
#include "engine/table/table_storage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "engine/container/memory_file_system.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_errors.h"

namespace ll {
namespace {

std::vector<uint8_t>& Bytes(TMemoryPlainFileSystem& fs, const std::string& name) {
  // Reach the stream through an open file: read everything, return a copy holder.
  static std::vector<uint8_t> holder;
  TAbstractFile* f = fs.OpenFile(name, false, false, true);
  holder.resize(size_t(f->Size()));
  f->ReadBuffer(holder.data(), f->Size());
  fs.CloseFile(f);
  return holder;
}

void Put(TMemoryPlainFileSystem& fs, const std::string& name, const std::vector<uint8_t>& bytes) {
  TAbstractFile* f = fs.OpenFile(name, true, false, false);
  f->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  fs.CloseFile(f);
}

class Storage : public ::testing::Test {
 protected:
  void Make(std::vector<TFieldDef> defs, TTableCreateOptions options = {}) {
    TTableStorage::Create(fs_, "T", defs, options);
  }
  std::unique_ptr<TTableStorage> Open(TOpenOptions options = {}) {
    auto s = std::make_unique<TTableStorage>(fs_, "T");
    TOpenResult r = s->Open(options);
    EXPECT_TRUE(r.Ok()) << r.message;
    return s;
  }
  int AppendName(TTableStorage& s, const std::string& name) {
    auto rec = s.NewRecord();
    s.Layout().SetValue(rec.data(), 0, name);
    return s.Append(rec.data());
  }
  std::string NameOf(TTableStorage& s, int n) {
    return std::get<std::string>(s.Layout().GetValue(s.Record(n), 0));
  }
  TMemoryPlainFileSystem fs_;
};

TEST_F(Storage, AutoIncBecomesTheIdColumnAndIsReportedLast) {
  Make({{"Name", TFieldType::ftString, 64}, {"Index", TFieldType::ftAutoInc}, {"Price", TFieldType::ftCurrency}});
  auto s = Open();
  ASSERT_EQ(s->Layout().FieldCount(), 2);
  EXPECT_EQ(s->Layout().Field(0).storedSize, 65);
  EXPECT_EQ(s->Layout().Field(1).storedSize, 8);
  EXPECT_EQ(s->Layout().RecordSize(), 105);
  auto defs = s->FieldDefs();
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[2].name, "Index");
  EXPECT_EQ(defs[2].type, TFieldType::ftAutoInc);
  EXPECT_EQ(defs[0].size, 64);
  // The file holds exactly header, two field headers and the records.
  AppendName(*s, "a");
  s->Close();
  EXPECT_EQ(Bytes(fs_, "T.dat").size(), size_t(284 + 2 * 267 + 105));
  EXPECT_EQ(Bytes(fs_, "T.dat")[kHdrIdColumnKind], 240);
}

TEST_F(Storage, HiddenIdColumnGetsAFreshName) {
  Make({{"id", TFieldType::ftInteger}, {"Second", TFieldType::ftAutoInc}, {"Other", TFieldType::ftAutoInc}});
  auto s = Open();
  EXPECT_EQ(s->IdColumnName(), "Second");
  // A second AutoInc is stored as an integer field.
  EXPECT_EQ(s->Layout().Field(1).type, TFieldType::ftInteger);
  s->Close();
  Make({{"A", TFieldType::ftInteger}});
  s = Open();
  EXPECT_FALSE(s->IdColumnVisible());
  EXPECT_EQ(s->IdColumnName().substr(0, 2), "id");
  EXPECT_NE(s->IdColumnName(), "id");
  EXPECT_EQ(s->FieldDefs().size(), 1u);
}

TEST_F(Storage, IdsContinueAfterDeletesAndAfterAnExplicitId) {
  Make({{"Name", TFieldType::ftString, 10}});
  auto s = Open();
  for (const char* n : {"a", "b", "c"}) AppendName(*s, n);
  s->Delete(2);
  EXPECT_EQ(s->Layout().Id(s->NewRecord().data()), 4);  // ids are never reused
  auto rec = s->NewRecord();
  s->Layout().SetId(rec.data(), 100);
  s->Append(rec.data());
  EXPECT_EQ(s->LastId(), 100);
  int n = AppendName(*s, "next");
  EXPECT_EQ(s->Layout().Id(s->Record(n)), 101);
  s->Close();
  s = Open();
  EXPECT_EQ(s->LastId(), 101);
}

TEST_F(Storage, DeletingMovesTheLastRecordIntoTheSlot) {
  Make({{"Name", TFieldType::ftString, 10}});
  auto s = Open();
  for (const char* n : {"first", "second", "third"}) AppendName(*s, n);
  s->Delete(0);
  ASSERT_EQ(s->RecordCount(), 2);
  EXPECT_EQ(NameOf(*s, 0), "third");
  EXPECT_EQ(s->Layout().Id(s->Record(0)), 3);
  EXPECT_EQ(NameOf(*s, 1), "second");
  s->Close();
  s = Open();
  EXPECT_EQ(NameOf(*s, 0), "third");
  EXPECT_EQ(s->RecordCount(), 2);
}

// Writes of the data file, as (offset, size), through a memory file system.
class WriteLog : public TMemoryPlainFileSystem {
 public:
  class File : public TAbstractFile {
   public:
    File(TAbstractFile* inner, WriteLog& log) : TAbstractFile(inner->FileName()), inner_(inner), log_(log) {}
    int64_t Read(void* b, int64_t n) override { return inner_->Read(b, n); }
    int64_t Write(const void* b, int64_t n) override {
      if (LowerName(FileName()) == "t.dat") log_.writes.emplace_back(inner_->Position(), n);
      return inner_->Write(b, n);
    }
    int64_t Seek(int64_t o, TSeekOrigin origin) override { return inner_->Seek(o, origin); }
    int64_t Size() override { return inner_->Size(); }
    void SetSize(int64_t size) override { inner_->SetSize(size); }
    int64_t BlockSize() const override { return 4096; }  // as a disk file's
    TAbstractFile* inner_;
    WriteLog& log_;
  };
  TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override {
    files_.push_back(std::make_unique<File>(
        TMemoryPlainFileSystem::OpenFile(name, create, exclusive, readOnly), *this));
    return files_.back().get();
  }
  void CloseFile(TAbstractFile* file) override {
    for (auto it = files_.begin(); it != files_.end(); ++it) {
      if (it->get() != file) continue;
      TMemoryPlainFileSystem::CloseFile((*it)->inner_);
      files_.erase(it);
      return;
    }
  }
  std::vector<std::pair<int64_t, int64_t>> writes;

 private:
  std::vector<std::unique_ptr<File>> files_;
};

// A record written on its own covers part of a file block, which the system must first read
// from the disk when its copy has left memory. While the record cache holds the neighbours, an
// update or a delete's move writes whole blocks instead; the neighbours' bytes must come out as
// they were, at every position in the block and across block boundaries.
TEST(StorageBlocks, RecordWritesCoverWholeBlocksAndKeepTheNeighbours) {
  struct Case {
    const char* what;
    bool cache;
    bool encrypted;
    bool wholeBlocks;  // expected for records away from the field headers and the file's end
  };
  for (const Case& c : {Case{"cached", true, false, true}, Case{"not cached", false, false, false},
                        Case{"encrypted", true, true, false}}) {
    SCOPED_TRACE(c.what);
    WriteLog fs;
    TTableCreateOptions create;
    create.encrypted = c.encrypted;
    if (c.encrypted) create.password = "pw";
    TTableStorage::Create(fs, "T", {{"Name", TFieldType::ftString, 90}, {"Size", TFieldType::ftInteger}},
                          create);
    std::vector<std::string> model;
    {
      TTableStorage s(fs, "T");
      TOpenOptions o;
      if (c.encrypted) o.password = "pw";
      ASSERT_TRUE(s.Open(o).Ok());
      for (int i = 0; i < 400; ++i) {
        auto rec = s.NewRecord();
        model.push_back("record " + std::to_string(i));
        s.Layout().SetValue(rec.data(), 0, model.back());
        s.Layout().SetValue(rec.data(), 1, int64_t(i));
        s.Append(rec.data());
      }
      s.Close();
    }
    TTableStorage s(fs, "T");
    TOpenOptions o;
    if (c.encrypted) o.password = "pw";
    o.cacheEnabled = c.cache;
    ASSERT_TRUE(s.Open(o).Ok());
    for (int n = 0; n < s.RecordCount(); ++n) s.Record(n);
    fs.writes.clear();
    const int size = s.Layout().RecordSize();
    int whole = 0, partPastFirstBlock = 0;
    auto update = [&](int n) {
      auto rec = std::vector<uint8_t>(s.Record(n), s.Record(n) + size);
      model[size_t(n)] = "changed " + std::to_string(n);
      s.Layout().SetValue(rec.data(), 0, model[size_t(n)]);
      s.Update(n, rec.data());
    };
    // The first records share blocks with the field headers; the rest are written whole.
    for (int n = 0; n < 380; n += 7) update(n);
    // An image handed in with bytes in its check area: they reach the file neither with the
    // record nor later beside a neighbour.
    std::vector<uint8_t> marked(s.Record(200), s.Record(200) + size);
    std::fill(marked.begin() + s.Layout().CheckOffset(), marked.end(), uint8_t(0x5A));
    s.Update(200, marked.data());
    update(201);
    s.Delete(100);
    model[100] = model.back();
    model.pop_back();
    for (const auto& [offset, length] : fs.writes) {
      if (offset % 4096 == 0 && length % 4096 == 0) ++whole;
      else if (offset >= 4096) ++partPastFirstBlock;
    }
    if (c.wholeBlocks) {
      EXPECT_GT(whole, 45);
      EXPECT_EQ(partPastFirstBlock, 0);
    } else {
      EXPECT_EQ(whole, 0);
    }
    s.Close();
    ASSERT_TRUE(s.Open(o).Ok());
    ASSERT_EQ(s.RecordCount(), int(model.size()));
    for (int n = 0; n < s.RecordCount(); ++n)
      ASSERT_EQ(std::get<std::string>(s.Layout().GetValue(s.Record(n), 0)), model[size_t(n)]) << n;
  }
}

TEST_F(Storage, MemoBlocksAreCountedAndReused) {
  Make({{"Name", TFieldType::ftString, 10}, {"Notes", TFieldType::ftMemo}});
  auto s = Open();
  int n = AppendName(*s, "a");
  std::string memo(1500, 'm');
  s->WriteBlob(n, 1, memo);
  s->Close();
  s = Open();
  EXPECT_EQ(s->ReadBlob(n, 1), std::vector<uint8_t>(memo.begin(), memo.end()));
  EXPECT_EQ(s->BlobLength(n, 1), 1500u);
  s->WriteBlob(n, 1, "");  // emptied: its 3 blocks become free
  int m = AppendName(*s, "b");
  s->WriteBlob(m, 1, std::string(1000, 'n'));
  s->Close();
  // The data file never grew past the first blob's three blocks.
  EXPECT_EQ(Bytes(fs_, "T.bdf").size(), 1536u);
  s = Open();
  EXPECT_TRUE(s->ReadBlob(n, 1).empty());
  EXPECT_EQ(s->ReadBlob(m, 1).size(), 1000u);
}

TEST_F(Storage, BlobsSurviveCompressionEncryptionAndDeletes) {
  TTableCreateOptions options;
  options.blobCompression = TCompressionLevel::clFastest;
  options.encrypted = true;
  options.password = "secret";
  options.blobBlockSize = 64;
  Make({{"Name", TFieldType::ftString, 10}, {"A", TFieldType::ftBlob}, {"B", TFieldType::ftMemo}}, options);
  TOpenOptions open;
  open.password = "secret";
  auto s = Open(open);
  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i) {
    std::string t(size_t(i * 37 + 1), char('a' + i));
    texts.push_back(t);
    int n = AppendName(*s, "r" + std::to_string(i));
    s->WriteBlob(n, 1, t);
    s->WriteBlob(n, 2, t + t);
  }
  s->Delete(3);  // record 19 moves into slot 3 with its blobs
  s->Close();
  s = Open(open);
  EXPECT_EQ(NameOf(*s, 3), "r19");
  auto b = s->ReadBlob(3, 1);
  EXPECT_EQ(std::string(b.begin(), b.end()), texts[19]);
  b = s->ReadBlob(5, 2);
  EXPECT_EQ(std::string(b.begin(), b.end()), texts[5] + texts[5]);
  // Nothing of the plain text reaches the blob data file.
  s.reset();
  auto bdf = Bytes(fs_, "T.bdf");
  EXPECT_EQ(std::string(bdf.begin(), bdf.end()).find("ssssssss"), std::string::npos);
}

TEST_F(Storage, EncryptedTablePasswordChecks) {
  TTableCreateOptions options;
  options.encrypted = true;
  options.password = "right";
  Make({{"Name", TFieldType::ftString, 10}}, options);
  struct Case {
    std::string password;
    TOpenResultCode expected;
  };
  // Without records any non-empty password opens it.
  for (const Case& c : {Case{"", TOpenResultCode::orNoPassword}, Case{"other", TOpenResultCode::orOk}}) {
    TTableStorage s(fs_, "T");
    TOpenOptions o;
    o.password = c.password;
    EXPECT_EQ(s.Open(o).code, c.expected);
  }
  {
    TOpenOptions o;
    o.password = "right";
    auto s = Open(o);
    AppendName(*s, "plain-name");
  }
  auto dat = Bytes(fs_, "T.dat");
  EXPECT_EQ(std::string(dat.begin(), dat.end()).find("plain-name"), std::string::npos);
  for (const Case& c : {Case{"", TOpenResultCode::orNoPassword},
                        Case{"other", TOpenResultCode::orInvalidPassword},
                        Case{"right", TOpenResultCode::orOk}}) {
    TTableStorage s(fs_, "T");
    TOpenOptions o;
    o.password = c.password;
    TOpenResult r = s.Open(o);
    EXPECT_EQ(r.code, c.expected) << c.password;
    if (r.Ok()) EXPECT_EQ(NameOf(s, 0), "plain-name");
  }
  TTableStorage s(fs_, "T");
  TOpenOptions o;
  o.password = "other";
  EXPECT_EQ(s.Open(o).message, "TTarnDataset.OpenTable - invalid password.");
}

// Copies of a table's files (memory copies and saving them back): an open table's copy holds
// what a close would leave, pending bulk appends included; stale blob files of the target name
// do not survive a copy of a table without blobs.
TEST_F(Storage, CopiesHoldWhatACloseWouldLeave) {
  Make({{"Name", TFieldType::ftString, 10}, {"Notes", TFieldType::ftMemo}});
  auto s = Open();
  s->SetBulkLoad(true);
  for (int i = 0; i < 3; ++i) {
    int n = AppendName(*s, "r" + std::to_string(i));
    s->WriteBlob(n, 1, std::string(size_t(700 + i), char('a' + i)));
  }
  TMemoryPlainFileSystem other;
  s->WriteCopy(other, "C");
  {
    TTableStorage copy(other, "C");
    ASSERT_TRUE(copy.Open({}).Ok());
    ASSERT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(NameOf(copy, 2), "r2");
    EXPECT_EQ(copy.ReadBlob(2, 1), std::vector<uint8_t>(702, 'c'));
  }
  s->Close();
  // A closed table's files copy byte for byte.
  TMemoryPlainFileSystem third;
  TTableStorage::CopyTableFiles(fs_, "T", third, "T");
  for (const char* name : {"T.dat", "T.bif", "T.bdf"}) {
    std::vector<uint8_t> original = Bytes(fs_, name);
    EXPECT_EQ(Bytes(third, name), original) << name;
  }
  EXPECT_FALSE(third.FileExists("T.idx"));

  Make({{"Name", TFieldType::ftString, 10}});  // no blob fields now
  s = Open();
  AppendName(*s, "plain");
  s->WriteCopy(other, "C");
  EXPECT_FALSE(other.FileExists("C.bif"));
  EXPECT_FALSE(other.FileExists("C.bdf"));
  s->Close();
  TTableStorage::CopyTableFiles(fs_, "T", third, "T");
  EXPECT_FALSE(third.FileExists("T.bif"));
  TTableStorage copy(third, "T");
  ASSERT_TRUE(copy.Open({}).Ok());
  EXPECT_EQ(NameOf(copy, 0), "plain");
}

TEST_F(Storage, LongerDataFileIsCutBack) {
  Make({{"Name", TFieldType::ftString, 10}});
  { auto s = Open(); AppendName(*s, "a"); AppendName(*s, "b"); }
  auto dat = Bytes(fs_, "T.dat");
  size_t good = dat.size();
  dat.resize(good + 77, 0xAB);
  Put(fs_, "T.dat", dat);
  auto s = Open();
  EXPECT_EQ(s->RecordCount(), 2);
  s->Close();
  EXPECT_EQ(Bytes(fs_, "T.dat").size(), good);
}

// Damage to the data or blob files: each case must fail the open with the given code and a
// message containing the given text, and must never crash.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>& dat, std::vector<uint8_t>& bif)> apply;
  TOpenResultCode code;
  const char* text;
};

class DamagedTable : public Storage, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTable, OpenFailsCleanly) {
  Make({{"Name", TFieldType::ftString, 10}, {"Notes", TFieldType::ftMemo}});
  {
    auto s = Open();
    for (int i = 0; i < 3; ++i) {
      int n = AppendName(*s, "n" + std::to_string(i));
      s->WriteBlob(n, 1, std::string(700, 'x'));
    }
  }
  auto dat = Bytes(fs_, "T.dat");
  auto bif = Bytes(fs_, "T.bif");
  GetParam().apply(dat, bif);
  Put(fs_, "T.dat", dat);
  if (bif.empty()) fs_.DeleteFile("T.bif"); else Put(fs_, "T.bif", bif);
  TTableStorage s(fs_, "T");
  TOpenResult r = s.Open({});
  EXPECT_EQ(r.code, GetParam().code) << r.message;
  EXPECT_NE(r.message.find(GetParam().text), std::string::npos) << r.message;
}

void SetVersion(std::vector<uint8_t>& dat, double v) { bytes::PutF64(dat.data() + kHdrVersion, v); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTable,
    ::testing::Values(
        Damage{"short header", [](auto& d, auto&) { d.resize(100); }, TOpenResultCode::orOther,
               "table header is incomplete"},
        Damage{"short records", [](auto& d, auto&) { d.resize(d.size() - 5); }, TOpenResultCode::orOther,
               "shorter than its 3 records"},
        Damage{"version too low", [](auto& d, auto&) { SetVersion(d, 0.5); }, TOpenResultCode::orOther,
               "Error opening table - invalid version = 0.50"},
        Damage{"version too high", [](auto& d, auto&) { SetVersion(d, 9.25); }, TOpenResultCode::orOther,
               "Error in TTarnDataManager.OpenTable - Invalid db engine version in file T.dat (version = 9.25, internalCurrentVersion = 4.50) !"},
        Damage{"bad field type", [](auto& d, auto&) { d[kTableHeaderSize + kFhType] = 99; },
               TOpenResultCode::orOther, "field header 0 is invalid"},
        Damage{"bad field size", [](auto& d, auto&) { bytes::PutI32(d.data() + kTableHeaderSize + kFieldHeaderSize + kFhSize, 9); },
               TOpenResultCode::orOther, "field header 1 is invalid"},
        Damage{"huge field count", [](auto& d, auto&) { bytes::PutI32(d.data() + kHdrFieldCount, 1 << 30); },
               TOpenResultCode::orOther, "invalid field or record count"},
        Damage{"negative record count", [](auto& d, auto&) { bytes::PutI32(d.data() + kHdrRecordCount, -4); },
               TOpenResultCode::orOther, "invalid field or record count"},
        Damage{"blob index garbage", [](auto&, auto& b) { for (size_t i = 4; i < b.size(); ++i) b[i] ^= 0x5A; },
               TOpenResultCode::orCorruptedBlobHeaders,
               "Table is corrupted - blob headers cannot be decompressed. TableName = T"},
        Damage{"blob index missing", [](auto&, auto& b) { b.clear(); }, TOpenResultCode::orFilesMissing,
               "missed or locked"}));

TEST_F(Storage, MissingTableAndTableFiles) {
  TTableStorage s(fs_, "Nothing");
  EXPECT_EQ(s.Open({}).code, TOpenResultCode::orTableMissing);
  Make({{"Name", TFieldType::ftString, 10}});
  TTableStorage::RenameTableFiles(fs_, "T", "U");
  EXPECT_FALSE(fs_.FileExists("T.dat"));
  Make({{"Name", TFieldType::ftString, 10}});
  try {
    TTableStorage::RenameTableFiles(fs_, "T", "U");
    FAIL();
  } catch (const ETarnError& e) {
    EXPECT_STREQ(e.what(), "Error in TTarnDataManager.RenameTable - U.dat file cannot be overwritten");
  }
  TTableStorage::DeleteTableFiles(fs_, "U");
  EXPECT_FALSE(TTableStorage::TableExists(fs_, "U"));
}

TEST_F(Storage, FieldLookupIsCaseInsensitive) {
  Make({{"Name", TFieldType::ftString, 10}, {"Index", TFieldType::ftAutoInc}});
  auto s = Open();
  EXPECT_EQ(s->FieldNo("NAME"), 0);
  EXPECT_EQ(s->FieldNo("index"), -1);
  try {
    s->FieldNo("Missing");
    FAIL();
  } catch (const ETarnError& e) {
    EXPECT_STREQ(e.what(), "Error in TTarnDataManager.InternalGetFieldNo - field \"Missing\" not found!");
  }
}

// Names that match several columns: the first field wins over a later one and over the id column.
TEST_F(Storage, FieldLookupTakesTheFirstOfEqualNames) {
  Make({{"Index", TFieldType::ftAutoInc}, {"Notes", TFieldType::ftString, 10},
        {"NOTES", TFieldType::ftMemo}, {"index", TFieldType::ftInteger}, {"Ab1", TFieldType::ftInteger}});
  auto s = Open();
  struct Case {
    const char* name;
    std::optional<int> expected;
  };
  for (const Case& c : {Case{"notes", 0}, Case{"NoTeS", 0}, Case{"INDEX", 2}, Case{"aB1", 3},
                        Case{"Ab", std::nullopt}, Case{"Ab1 ", std::nullopt}, Case{"", std::nullopt}})
    EXPECT_EQ(s->FindFieldNo(c.name), c.expected) << c.name;
}

// The field list and lookups follow the table when it is created anew under the same name.
TEST_F(Storage, FieldListFollowsTheTableAcrossReopening) {
  Make({{"First", TFieldType::ftString, 10}, {"Id", TFieldType::ftAutoInc}});
  TTableStorage s(fs_, "T");
  ASSERT_TRUE(s.Open({}).Ok());
  const std::vector<TFieldDef>* defs = &s.FieldDefs();
  EXPECT_EQ(defs, &s.FieldDefs());  // kept, not built per call
  ASSERT_EQ(defs->size(), 2u);
  EXPECT_EQ(s.FieldNo("id"), -1);
  s.Close();
  Make({{"Second", TFieldType::ftInteger}, {"Third", TFieldType::ftMemo}});
  ASSERT_TRUE(s.Open({}).Ok());
  ASSERT_EQ(s.FieldDefs().size(), 2u);
  EXPECT_EQ(s.FieldDefs()[1].name, "Third");
  EXPECT_EQ(s.FieldDefs()[1].type, TFieldType::ftMemo);
  EXPECT_FALSE(s.FindFieldNo("First"));
  EXPECT_FALSE(s.FindFieldNo("Id"));
  EXPECT_EQ(s.FindFieldNo("THIRD"), 1);
  EXPECT_EQ(s.FindFieldNo(s.IdColumnName()), -1);  // the hidden id column still answers
}

// ---- supplied records ----

// Names "s<id>" made when asked, counting the records it was asked for.
class NameSupplier : public TRecordSupplier {
 public:
  explicit NameSupplier(const TRecordLayout& layout) : layout_(layout) {}
  void Supply(int first, int count, int32_t firstId, uint8_t* out) override {
    for (int i = 0; i < count; ++i) {
      uint8_t* image = out + size_t(i) * size_t(layout_.RecordSize());
      std::vector<uint8_t> blank = layout_.NewRecord(firstId + first + i);
      std::copy(blank.begin(), blank.end(), image);
      layout_.SetValue(image, 0, "s" + std::to_string(firstId + first + i));
    }
    supplied += count;
  }
  int supplied = 0;

 private:
  const TRecordLayout& layout_;
};

// Records what it was told, and can take itself and another listener off while being told.
class Listener : public TRecordChangeListener {
 public:
  explicit Listener(TTableStorage& table) : table_(table) {}
  void BeforeRecordsChange() override {
    ++told;
    if (alsoRemove) table_.RemoveChangeListener(alsoRemove);
    if (reads) seen = std::get<std::string>(table_.Layout().GetValue(table_.Record(0), 0));
  }
  int told = 0;
  bool reads = false;
  std::string seen;
  TRecordChangeListener* alsoRemove = nullptr;

 private:
  TTableStorage& table_;
};

TEST_F(Storage, SuppliedRecordsAreReadWhenNeededAndLeftOutByAClose) {
  Make({{"Name", TFieldType::ftString, 20}});
  auto s = Open();
  AppendName(*s, "gone");
  s->Delete(0);  // the last id is 1 now, with no record
  auto supplier = std::make_shared<NameSupplier>(s->Layout());
  s->Supply(supplier, 5);
  EXPECT_TRUE(s->Supplied());
  EXPECT_EQ(s->RecordCount(), 5);
  EXPECT_EQ(s->LastId(), 6);
  EXPECT_EQ(supplier->supplied, 0);  // nothing is made before it is read
  EXPECT_EQ(NameOf(*s, 3), "s5");
  EXPECT_EQ(s->Layout().Id(s->Record(0)), 2);
  EXPECT_GT(supplier->supplied, 0);
  // A second supply, or one to a table with records, is refused.
  EXPECT_THROW(s->Supply(supplier, 1), ETarnError);
  s->Close();
  // The file is as it was before: no records, the last id before the supply.
  s = Open();
  EXPECT_EQ(s->RecordCount(), 0);
  EXPECT_EQ(s->LastId(), 1);
  EXPECT_EQ(s->Layout().Id(s->NewRecord().data()), 2);
}

struct Realising {
  const char* what;
  std::function<void(TTableStorage&)> write;
  int records;           // after the write
  const char* record1;   // name of record 1 after it
};

TEST_F(Storage, AnyWriteRealisesSuppliedRecordsFirst) {
  const Realising cases[] = {
      {"append",
       [](TTableStorage& s) {
         auto rec = s.NewRecord();
         s.Layout().SetValue(rec.data(), 0, std::string("new"));
         s.Append(rec.data());
       },
       4, "s2"},
      {"update",
       [](TTableStorage& s) {
         std::vector<uint8_t> rec(s.Record(1), s.Record(1) + s.Layout().RecordSize());
         s.Layout().SetValue(rec.data(), 0, std::string("changed"));
         s.Update(1, rec.data());
       },
       3, "changed"},
      {"delete", [](TTableStorage& s) { s.Delete(1); }, 2, "s3"},
      {"last id", [](TTableStorage& s) { s.SetLastId(50); }, 3, "s2"},
      {"flush", [](TTableStorage& s) { s.Flush(); }, 3, "s2"},
      {"explicit", [](TTableStorage& s) { s.RealiseSupplied(); }, 3, "s2"},
  };
  for (const Realising& c : cases) {
    SCOPED_TRACE(c.what);
    Make({{"Name", TFieldType::ftString, 20}});
    auto s = Open();
    s->Supply(std::make_shared<NameSupplier>(s->Layout()), 3);
    c.write(*s);
    EXPECT_FALSE(s->Supplied());
    s->Close();
    // What the write left is in the file.
    s = Open();
    ASSERT_EQ(s->RecordCount(), c.records);
    EXPECT_EQ(NameOf(*s, 0), "s1");
    EXPECT_EQ(NameOf(*s, 1), c.record1);
    EXPECT_EQ(s->Layout().Id(s->Record(0)), 1);
    s->Close();
  }
}

TEST_F(Storage, ListenersAreToldOnceBeforeRecordsChangeOrTheTableCloses) {
  Make({{"Name", TFieldType::ftString, 20}});
  auto s = Open();
  AppendName(*s, "a");
  AppendName(*s, "b");
  Listener first(*s), second(*s);
  first.reads = true;
  s->AddChangeListener(&first);
  s->AddChangeListener(&first);  // once only
  AppendName(*s, "c");
  EXPECT_EQ(first.told, 0);  // an append leaves the records as they were
  std::vector<uint8_t> rec(s->Record(0), s->Record(0) + s->Layout().RecordSize());
  s->Layout().SetValue(rec.data(), 0, std::string("changed"));
  s->Update(0, rec.data());
  EXPECT_EQ(first.told, 1);
  EXPECT_EQ(first.seen, "a");  // told while the record was still as before
  s->Delete(0);
  EXPECT_EQ(first.told, 1);  // it left the list when told
  // One taken off by another while the table tells them is not told.
  s->AddChangeListener(&second);
  s->AddChangeListener(&first);
  first.alsoRemove = &second;
  first.reads = false;
  s->Close();
  EXPECT_EQ(first.told, 2);
  EXPECT_EQ(second.told, 0);
}
}  // namespace
}  // namespace ll
