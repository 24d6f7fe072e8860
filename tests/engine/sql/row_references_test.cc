// A query run for references to stored records (TExecEnv::rowsByReference) must give exactly
// what the same query gives as rows: the same columns, the same values in the same order
// (null-extended rows of outer joins, duplicates, ties of the order), the same errors, and a
// result table whose record images and blob contents are byte for byte those of the table filled
// from the rows. The stored records hold the values whose decoding and encoding are easiest to get
// wrong: full-length text, amounts at four decimals and at the largest stored size, day one, a
// Boolean stored as all ones, minus zero and NaN, nulls and ties.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_table.h"
#include "engine/index/data_manager.h"
#include "engine/sql/commands.h"
#include "engine/sql/lexer.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/result_table.h"
#include "engine/sql/script_processor.h"
#include "engine/sql/tarn_catalog.h"

namespace ll::sql {
namespace {

namespace fs = std::filesystem;

// Writes records straight into a table's record images, bytes and all.
class RawWriter {
 public:
  RawWriter(const std::string& database, const std::string& table) {
    table_.SetDatabaseName(database);
    table_.SetTableName(table);
    table_.Open();
    dm_ = table_.Cursor().dm;
  }
  ~RawWriter() { table_.Close(); }

  // A new record image: every field null, the next id.
  void Begin() {
    image_ = dm_->Layout().NewRecord(dm_->LastId() + 1);
    blobs_.clear();
    blobData_.clear();
  }
  void Set(const std::string& field, const ll::TFieldValue& v) {
    dm_->Layout().SetValue(image_.data(), Field(field), v);
  }
  // Stored bytes as they are, the field not null.
  void Bytes(const std::string& field, const std::string& bytes) {
    int ef = Field(field);
    std::memcpy(image_.data() + dm_->Layout().Field(ef).offset, bytes.data(), bytes.size());
    dm_->Layout().SetNull(image_.data(), ef, false);
  }
  void Blob(const std::string& field, const std::string& bytes) {
    blobData_.push_back(bytes);  // a blob write refers to its bytes
    blobs_.push_back(ll::TBlobWrite{Field(field), blobData_.back()});
  }
  void End() { dm_->AppendRecord(image_.data(), blobs_); }

 private:
  int Field(const std::string& name) const {
    for (int i = 0; i < dm_->Layout().FieldCount(); ++i)
      if (dm_->Layout().Field(i).name == name) return i;
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  ll::TTarnTable table_;
  ll::TTarnDataManager* dm_ = nullptr;
  std::vector<uint8_t> image_;
  std::vector<ll::TBlobWrite> blobs_;
  std::deque<std::string> blobData_;
};

std::string Le16(int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }
std::string Le32(int32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[size_t(k)] = char((uint32_t(v) >> (8 * k)) & 0xff);
  return s;
}
std::string F64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);  // the images are little-endian, as this machine
  return s;
}

// The outcome of one run: the command's result or its error.
struct Outcome {
  bool failed = false;
  std::string error;
  int native = 0;
  TCommandResult result;
};

bool SameValue(const TTarnValue& a, const TTarnValue& b) {
  return a.type == b.type && a.isNull == b.isNull && a.i == b.i && a.s == b.s &&
         std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
}

std::string Show(const TTarnValue& v) {
  if (v.isNull) return "null/" + std::to_string(int(v.type));
  return std::to_string(int(v.type)) + ":" + std::to_string(v.i) + "/" + std::to_string(v.d) +
         "/'" + v.s + "'";
}

class RowReferences : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (fs::temp_directory_path() /
               ("ll_refs_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    TTarnPlace place;
    place.databaseName = folder_;
    catalog_ = std::make_unique<TTarnCatalog>(place);
    Exec(
        "CREATE TABLE Parent (ID AUTOINC, Name STRING(12), Amount CURRENCY, Flag LOGICAL, "
        "Born DATE, Small SMALLINT, Wd WORD, Big LARGEINT, Fl FLOAT, Tm TIME, Stamp DATETIME, "
        "Note MEMO, Wide WIDESTRING(6), Raw BYTES(4), PRIMARY KEY (ID));"
        "CREATE TABLE Child (CID AUTOINC, Parent INTEGER, Label STRING(8), Qty FLOAT, "
        "Price CURRENCY, Done BOOLEAN, Remark MEMO, Due DATE, PRIMARY KEY (CID));"
        "CREATE TABLE Extra (K INTEGER, Txt STRING(5))");
    {
      RawWriter p(folder_, "Parent");
      // 1: plain values.
      p.Begin();
      p.Set("Name", std::string("Alpha"));
      p.Set("Amount", 12.5);
      p.Set("Flag", int64_t{1});
      p.Set("Born", ll::TDateValue{738000});
      p.Set("Small", int64_t{-5});
      p.Set("Wd", int64_t{65535});
      p.Set("Big", int64_t{1} << 40);
      p.Set("Fl", 0.1);
      p.Set("Tm", ll::TTimeValue{3600000});
      p.Set("Stamp", ll::TDateTimeValue{738000.0 * 86400000 + 1234});
      p.Blob("Note", "a note\nwith two lines");
      p.Set("Wide", std::u16string(u"wide"));
      p.Set("Raw", ll::TBytes{1, 0, 2, 0});
      p.End();
      // 2: a full-length name, an amount of four decimals, a Boolean stored as all ones, day one,
      // NaN.
      p.Begin();
      p.Set("Name", std::string("ABCDEFGHIJKL"));
      p.Set("Amount", 1.2346);
      p.Bytes("Flag", Le16(0xFFFF));
      p.Bytes("Born", Le32(1));
      p.Set("Fl", std::numeric_limits<double>::quiet_NaN());
      p.End();
      // 3: a short name, a minus-zero amount, the second day.
      p.Begin();
      p.Set("Name", std::string("ab"));
      p.Bytes("Amount", F64(-0.0));
      p.Bytes("Born", Le32(2));
      p.Set("Fl", -0.0);
      p.End();
      // 4: nothing but its id; the same name as 1 (ties of the order).
      p.Begin();
      p.End();
      p.Begin();
      p.Set("Name", std::string("Alpha"));
      p.Set("Amount", 99999999.9999);
      p.End();
    }
    {
      RawWriter c(folder_, "Child");
      struct Line {
        int parent;  // 0: null
        const char* label;
        double qty;
        bool done;
        const char* memo;  // nullptr: none
        int due;
      };
      const Line lines[] = {
          {1, "one", 1, true, "first", 738001},   {1, "two", 2, false, nullptr, 0},
          {2, "three", 3, true, "", 738002},      {3, "four", 4, true, "x", 1},
          {9, "orphan", 5, true, "no parent", 1}, {0, "nokey", 6, false, nullptr, 738003},
          {2, "two", 7, true, nullptr, 738001},   {5, "five", 8, true, "last", 738004},
          {1, "one", 1, true, "first", 738001},
      };
      for (const Line& l : lines) {
        c.Begin();
        if (l.parent) c.Set("Parent", int64_t{l.parent});
        c.Set("Label", std::string(l.label));
        c.Set("Qty", l.qty);
        c.Set("Price", l.qty * 1.0005);
        c.Set("Done", int64_t{l.done});
        if (l.memo) c.Blob("Remark", l.memo);
        if (l.due) c.Bytes("Due", Le32(l.due));
        c.End();
      }
    }
    Exec("INSERT INTO Extra (K, Txt) VALUES (1, 'k1');"
         "INSERT INTO Extra (K, Txt) VALUES (1, 'k1b');"
         "INSERT INTO Extra (K, Txt) VALUES (2, 'k2');"
         "INSERT INTO Extra (Txt) VALUES ('nul')");
  }
  void TearDown() override {
    catalog_.reset();
    fs::remove_all(folder_);
  }

  void Exec(const std::string& sql) {
    TSQLScriptProcessor p(*catalog_);
    p.ExecSQL(sql);
  }

  Outcome Run(const std::string& sql, bool byReference) {
    Outcome o;
    TExecEnv env;
    env.catalog = catalog_.get();
    env.fs = &fs_;
    env.rowsByReference = byReference;
    try {
      std::unique_ptr<TTarnSQLCommand> cmd = MakeCommand(TTokenList(Tokens(sql)));
      cmd->Parse();
      o.result = cmd->Execute(env, true);
    } catch (const TarnTblException& e) {
      o.failed = true;
      o.error = e.what();
      o.native = e.NativeError();
    } catch (const std::exception& e) {
      o.failed = true;
      o.error = e.what();
    }
    return o;
  }

  TTokenList Tokens(const std::string& sql) {
    TTarnLexer lexer(nullptr, fs_);
    auto commands = lexer.Tokenize(sql);
    return std::move(commands.front());
  }

  // Every record image and blob of a result table.
  struct TableImage {
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::vector<uint8_t>> blobs;
  };
  TableImage ImageOf(const TTableLocation& where) {
    TableImage out;
    ll::TTarnTable t;
    t.SetDatabaseName("MEMORY");
    t.SetTableName(where.name);
    t.Open();
    ll::TTarnDataManager* dm = t.Cursor().dm;
    const ll::TRecordLayout& layout = dm->Layout();
    for (int n = 0; n < dm->RecordCount(); ++n) {
      const uint8_t* img = dm->Record(n);
      out.records.emplace_back(img, img + layout.RecordSize());
      for (int f = 0; f < layout.FieldCount(); ++f)
        if (ll::IsBlobStoredType(layout.Field(f).type)) out.blobs.push_back(dm->ReadBlob(n, f));
    }
    t.Close();
    return out;
  }

  std::string folder_;
  std::unique_ptr<TTarnCatalog> catalog_;
  TSqlFormatSettings fs_;
};

struct Case {
  const char* sql;
  bool byReference;  // whether the rows can come as references
};

const Case kCases[] = {
    {"SELECT * FROM Child INNER JOIN Parent ON (Parent.ID = Child.Parent) ORDER BY Child.Label",
     true},
    {"SELECT * FROM Child LEFT JOIN Parent ON (Parent.ID = Child.Parent) "
     "ORDER BY Parent.Name DESC, Child.CID",
     true},
    {"SELECT * FROM Child c LEFT JOIN Parent p ON (p.ID = c.Parent) "
     "LEFT JOIN Extra e ON (e.K = c.Parent) WHERE (c.Done = True) ORDER BY c.Due",
     true},
    {"SELECT p.Name, c.Label, p.Amount, p.Name, c.Remark, p.ID FROM Parent p JOIN Child c "
     "ON c.Parent = p.ID",
     true},
    {"SELECT * FROM Parent p RIGHT JOIN Child c ON p.ID = c.Parent ORDER BY c.Qty DESC", true},
    {"SELECT * FROM Parent p FULL JOIN Child c ON p.ID = c.Parent ORDER BY p.Amount", true},
    {"SELECT * FROM Parent ORDER BY Amount", true},
    {"SELECT Name, Born, Flag FROM Parent WHERE Amount > 1 ORDER BY Name, Born", true},
    {"SELECT * FROM Parent p, Child c WHERE p.ID = c.Parent AND c.Qty < 5 ORDER BY c.Label DESC",
     true},
    {"SELECT * FROM Child JOIN Parent USING (Parent)", false},  // no such key pair: an error
    {"SELECT * FROM Parent p JOIN Child c ON p.Name = c.Qty", true},  // keys of no common type
    {"SELECT * FROM Parent p JOIN Child c ON p.ID = c.Parent ORDER BY p.Raw", true},
    // Shapes that still go as rows.
    {"SELECT p.Name || 'x' AS NX FROM Parent p JOIN Child c ON p.ID = c.Parent", false},
    {"SELECT DISTINCT p.Name FROM Parent p JOIN Child c ON p.ID = c.Parent", false},
    {"SELECT TOP 2 * FROM Parent p JOIN Child c ON p.ID = c.Parent ORDER BY c.CID", false},
    {"SELECT p.Name, COUNT(*) AS N FROM Parent p JOIN Child c ON p.ID = c.Parent GROUP BY p.Name",
     false},
    {"SELECT * FROM Parent p JOIN Child c ON p.ID = c.Parent AND c.Qty > 1", false},
    {"SELECT * FROM Parent p JOIN Child c ON p.ID = c.Parent WHERE p.Flag OR c.Done", false},
};

TEST_F(RowReferences, GiveWhatTheRowsGive) {
  int deferredCases = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    Outcome rows = Run(c.sql, false);
    Outcome refs = Run(c.sql, true);
    ASSERT_EQ(rows.failed, refs.failed) << rows.error << refs.error;
    if (rows.failed) {
      EXPECT_EQ(rows.error, refs.error);
      EXPECT_EQ(rows.native, refs.native);
      continue;
    }
    EXPECT_FALSE(rows.result.references);
    EXPECT_EQ(bool(refs.result.references), c.byReference);
    const auto& a = rows.result.cursor.columns;
    const auto& b = refs.result.cursor.columns;
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].name, b[k].name);
      EXPECT_EQ(a[k].type, b[k].type);
      EXPECT_EQ(a[k].size, b[k].size);
    }
    std::vector<TRow> got =
        refs.result.references ? RealiseRows(*refs.result.references) : refs.result.cursor.rows;
    ASSERT_EQ(got.size(), rows.result.cursor.rows.size());
    for (size_t r = 0; r < got.size(); ++r) {
      ASSERT_EQ(got[r].size(), a.size());
      for (size_t k = 0; k < a.size(); ++k)
        EXPECT_TRUE(SameValue(got[r][k], rows.result.cursor.rows[r][k]))
            << "row " << r << " column " << a[k].name << ": " << Show(got[r][k]) << " vs "
            << Show(rows.result.cursor.rows[r][k]);
    }
    // The result tables, filled from the rows and from the references, hold the same bytes.
    TTableLocation fromRows = CreateResultTable(*catalog_, rows.result);
    TTableLocation fromRefs = CreateResultTable(*catalog_, refs.result);
    TableImage x = ImageOf(fromRows), y = ImageOf(fromRefs);
    ASSERT_EQ(x.records.size(), rows.result.cursor.rows.size());
    ASSERT_EQ(x.records.size(), y.records.size());
    for (size_t r = 0; r < x.records.size(); ++r)
      EXPECT_EQ(x.records[r], y.records[r]) << "record " << r;
    EXPECT_EQ(x.blobs, y.blobs);
    // So does the table given the referenced records when it opens, where it can be.
    std::function<void(ll::TTarnDataManager&)> deferred;
    TTableLocation supplied = CreateResultTable(*catalog_, refs.result, &deferred);
    if (deferred) {
      ++deferredCases;
      ll::TTarnTable t;
      t.SetDatabaseName("MEMORY");
      t.SetTableName(supplied.name);
      t.Open();
      deferred(*t.Cursor().dm);
      EXPECT_TRUE(t.Cursor().dm->Storage().Supplied());
      TableImage z = ImageOf(supplied);  // through the same open table
      EXPECT_EQ(x.records, z.records);
      t.Close();
    } else {
      EXPECT_EQ(x.records, ImageOf(supplied).records);
    }
    catalog_->DropTable(fromRows);
    catalog_->DropTable(fromRefs);
    catalog_->DropTable(supplied);
  }
  EXPECT_GT(deferredCases, 0);  // the cases reach the supplied tables too
}

TEST_F(RowReferences, ResultTableIsACopy) {
  const char* sql =
      "SELECT * FROM Child LEFT JOIN Parent ON (Parent.ID = Child.Parent) ORDER BY Child.CID";
  Outcome refs = Run(sql, true);
  ASSERT_FALSE(refs.failed) << refs.error;
  ASSERT_TRUE(refs.result.references);
  TTableLocation table = CreateResultTable(*catalog_, refs.result);
  TableImage before = ImageOf(table);
  refs.result = TCommandResult();  // the statement's tables are let go
  Exec("UPDATE Parent SET Name = 'Changed', Amount = 1; DELETE FROM Child WHERE Label = 'one'");
  TableImage after = ImageOf(table);
  EXPECT_EQ(before.records, after.records);
  EXPECT_EQ(before.blobs, after.blobs);
  EXPECT_EQ(before.records.size(), 9u);
  catalog_->DropTable(table);
}

}  // namespace
}  // namespace ll::sql
