// Data definition and blob parameters run through TTarnQuery over the engine's own tables, in a
// folder database and in a container file: every statement's effect is checked through a
// TTarnTable (field and index definitions, records, ids, blob contents) and again after the
// database was closed and reopened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/dataset/tarn_blob_stream.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/dataset/tarn_tbl_exception.h"
#include "engine/index/data_manager.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/sql_engine.h"
#include "framework/db/field.h"

namespace ll::sql {
namespace {

namespace fs = std::filesystem;
using FT = ll::TFieldType;

enum class Store { kFolder, kContainer };

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::kFolder ? "Folder" : "Container";
}

// Bytes a text field could never hold: NUL, quotes, a line break, high bytes, and the text a
// blob parameter is tokenised to.
std::string AwkwardBytes(size_t size, unsigned seed) {
  // The head holds the awkward bytes and ends with text shaped like the marker a blob parameter
  // becomes, so stored data is checked for being left untouched by the tokeniser.
  static const char kHead[] = "\0'\"\r\n\xff\xfe$Blob$Marker$DATA;--";
  // sizeof kHead - 1 drops only the literal's terminating NUL. The length-taking constructor keeps
  // the leading NUL, where a plain const char* constructor would stop at it and give an empty
  // head.
  std::string head(kHead, sizeof kHead - 1);
  // A fixed seed gives the same bytes on every call, so tests compare a blob against a second call
  // such as AwkwardBytes(3000, 3) instead of keeping the first one.
  std::mt19937 rng(seed);
  std::string out = head;
  while (out.size() < size) out.push_back(static_cast<char>(rng() & 0xff));
  // Also truncates when size is below the head's length: AwkwardBytes(5, s) is the first five head
  // bytes whatever the seed, and AwkwardBytes(0, s) is empty.
  out.resize(size);
  return out;
}

// Fixture behind every test here, run once per Store value. SetUp opens the engine's database in a
// fresh temporary directory along with the MEMORY database, and the helpers run statements and
// read the results back through fresh table components.
class DdlOverTables : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    // The SQL engine is installed before any query is built, since every statement below goes
    // through TTarnQuery.
    InstallSqlEngine();
    // The directory name joins the process id and a hash of the current test's name, so tests of
    // one run get separate directories.
    dir_ = fs::temp_directory_path() /
           ("ll_ddl_" + std::to_string(::getpid()) + "_" +
            std::to_string(std::hash<std::string>{}(
                ::testing::UnitTest::GetInstance()->current_test_info()->name())));
    // Clears anything left by an earlier run that came to the same name, so each test starts with
    // an empty db folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "db");
    // A folder store takes the db directory itself as its database name. A container store takes a
    // logical name plus one password-protected file inside that directory, and every helper
    // addresses the database through dbName_.
    if (GetParam() == Store::kFolder) {
      dbName_ = (dir_ / "db").string();
      database_.SetDatabaseName(dbName_);
    } else {
      dbName_ = "DdlDatabase";
      database_.SetDatabaseName(dbName_);
      database_.SetDatabaseFileName((dir_ / "db" / "Database.qdb").string());
      database_.SetPassword("secret");
    }
    // Opening comes after the name, the file name and the password have all been set.
    database_.Open();
    // The memory database holds result tables; the application keeps it connected too.
    memory_.SetDatabaseName("MEMORY");
    memory_.Open();
  }
  void TearDown() override {
    // The memory database closes before the engine's database, the reverse of the order SetUp
    // opened them in.
    memory_.Close();
    database_.Close();
    // Removal follows both Close calls, so the database's files are released before the directory
    // is deleted.
    fs::remove_all(dir_);
  }

  // Guards the checks that look at files on disk, which only the folder store lays out per table.
  bool InFolder() const { return GetParam() == Store::kFolder; }

  // Closes every table of the database and connects it again from its files.
  void Reopen() {
    // Checks made "after reopening" depend on this: with the database closed and opened again,
    // values come from the stored files and not from state held in memory.
    database_.Close();
    database_.Open();
  }

  // Each statement gets a fresh query bound to dbName_. The optional bind callback runs after the
  // text is set, so parameters parsed from the text already exist for ParamByName. The return
  // value is the query's RowsAffected.
  int Exec(const std::string& sql, const std::function<void(TTarnQuery&)>& bind = {}) {
    TTarnQuery q;
    q.SetDatabaseName(dbName_);
    q.SQL().SetText(sql);
    if (bind) bind(q);
    q.ExecSQL();
    return q.RowsAffected();
  }

  // Runs `sql` expecting a native error; returns its message ("" and a failure otherwise).
  std::string NativeError(const std::string& sql, int code) {
    // The engine's native-error class is caught first, then the dataset layer's class. Each must
    // carry the expected code, and any other std::exception counts as a failure.
    try {
      Exec(sql);
    } catch (const ll::sql::TarnTblException& e) {
      EXPECT_EQ(e.NativeError(), code) << sql << "\n" << e.what();
      return e.what();
    } catch (const ll::TarnTblException& e) {
      EXPECT_EQ(e.NativeError(), code) << sql << "\n" << e.what();
      return e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << sql << ": not a native error: " << e.what();
      return "";
    }
    // Reached only when Exec returned normally, which means the statement was not refused.
    ADD_FAILURE() << sql << ": no error";
    return "";
  }

  // The component is configured but not opened, so callers can still set an index, exclusive or
  // in-memory mode, or call Exists. An empty password means none is set.
  std::unique_ptr<TTarnTable> Table(const std::string& name, const std::string& password = "") {
    auto t = std::make_unique<TTarnTable>();
    t->SetDatabaseName(dbName_);
    t->SetTableName(name);
    if (!password.empty()) t->SetPassword(password);
    return t;
  }

  // "id:Name" per record in id order, through a table component.
  std::vector<std::string> Rows(const std::string& table, const std::string& field,
                                const std::string& password = "", const std::string& index = "") {
    // With an index name the records come in that index's order, not id order: the index tests
    // read "3:Cy", "1:Ann" through a descending index. Every table read this way needs an ID
    // field.
    auto t = Table(table, password);
    if (!index.empty()) t->SetIndexName(index);
    t->Open();
    std::vector<std::string> out;
    for (t->First(); !t->Eof(); t->Next()) {
      TField* f = t->FieldByName(field);
      // A null field shows as "null", so an added field without values reads "1:null" rather than
      // an empty string.
      out.push_back(t->FieldByName("ID")->AsString() + ":" + (f->IsNull() ? "null" : f->AsString()));
    }
    return out;
  }

  static bool Find(TTarnTable& t, const std::string& field, const TVariant& value) {
    // Looks up one field's value and moves the table onto the first match. The result says whether
    // a record was found, which callers assert before reading fields.
    return t.Locate(field, std::vector<TVariant>{value}, 0);
  }

  static std::string BlobOf(TTarnTable& t, const std::string& field) {
    // Reads the current record's blob whole, sized by the stream. An empty or null blob gives an
    // empty string without calling Read.
    auto s = t.CreateBlobStream(t.FieldByName(field), bmRead);
    std::string out(static_cast<size_t>(s->Size()), '\0');
    if (!out.empty()) EXPECT_EQ(s->Read(out.data(), out.size()), out.size());
    return out;
  }

  // Whether any file of the database holds `bytes` as they are.
  bool FilesHold(const std::string& bytes) const {
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "db")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (all.find(bytes) != std::string::npos) return true;
    }
    return false;
  }

  // Per-test directory. Its db subfolder holds the database's files in both stores.
  fs::path dir_;
  // Folder path or logical container name. Every query and table component is bound to this name.
  std::string dbName_;
  TTarnDatabase database_;
  // Held open for the whole test: result tables live in this database, so it is connected just as
  // the application keeps it.
  TTarnDatabase memory_;
};

// ---- CREATE TABLE

struct TypeCase {
  const char* name;
  const char* declared;
  FT type;
  // Declared sizes: STRING(20) gives 20, and CHAR and VARCHAR2 give ftString with their own
  // lengths.
  int size;  // checked when not negative
  // True exactly for the NOT NULL declarations.
  bool required;
};

// The first entry is the AUTOINC id. The type test relies on its position because it expects that
// field listed last.
const TypeCase kTypes[] = {
    {"ID", "AUTOINC", FT::ftAutoInc, -1, false},
    {"I", "INTEGER NOT NULL", FT::ftInteger, -1, true},
    {"S", "STRING(20) NULL", FT::ftString, 20, false},
    {"C", "CHAR(5)", FT::ftString, 5, false},
    {"V", "VARCHAR(7) NOT NULL", FT::ftString, 7, true},
    {"V2", "VARCHAR2(9)", FT::ftString, 9, false},
    {"W", "WIDESTRING(10)", FT::ftWideString, 10, false},
    {"D", "DATE", FT::ftDate, -1, false},
    {"T", "TIME", FT::ftTime, -1, false},
    {"DT", "DATETIME", FT::ftDateTime, -1, false},
    {"Cur", "CURRENCY", FT::ftCurrency, -1, false},
    {"L", "LOGICAL", FT::ftBoolean, -1, false},
    {"B", "BOOLEAN", FT::ftBoolean, -1, false},
    {"M", "MEMO", FT::ftMemo, -1, false},
    {"FM", "FMTMEMO", FT::ftFmtMemo, -1, false},
    {"G", "GRAPHIC", FT::ftGraphic, -1, false},
    {"Bl", "BLOB", FT::ftBlob, -1, false},
    {"Sm", "SMALLINT", FT::ftSmallint, -1, false},
    {"Wd", "WORD", FT::ftWord, -1, false},
    {"F", "FLOAT", FT::ftFloat, -1, false},
    {"Bc", "BCD", FT::ftBCD, -1, false},
    {"Bt", "BYTES(16)", FT::ftBytes, 16, false},
    {"Lg", "LARGEINT", FT::ftLargeint, -1, false},
};

TEST_P(DdlOverTables, CreateTableGivesEveryTypeItsFieldDefinition) {
  // Builds "CREATE TABLE Everything (ID AUTOINC, I INTEGER NOT NULL, ...)". The address test &c ==
  // kTypes puts no comma before the first column.
  std::string sql = "CREATE TABLE Everything (";
  for (const TypeCase& c : kTypes)
    sql += std::string(&c == kTypes ? "" : ", ") + c.name + " " + c.declared;
  Exec(sql + ")");
  // Pass 0 checks the table as created. Pass 1 runs after the Reopen at the end of pass 0, so the
  // definitions must also come back from the stored files.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as created" : "after reopening");
    auto t = Table("Everything");
    t->Open();
    // Stored fields in table order; the id column, whatever its place, is reported last.
    std::vector<const TypeCase*> expected;
    for (const TypeCase& c : kTypes)
      if (c.type != FT::ftAutoInc) expected.push_back(&c);
    // Only the id entry moves: the other 22 keep their declared order, and the id follows them.
    expected.push_back(&kTypes[0]);
    // Asserted, because the loop below indexes expected by the component's field count.
    ASSERT_EQ(t->FieldDefs().Count(), static_cast<int>(expected.size()));
    for (int k = 0; k < t->FieldDefs().Count(); ++k) {
      const TypeCase& c = *expected[size_t(k)];
      const auto& d = t->FieldDefs()[k];
      SCOPED_TRACE(c.declared);
      EXPECT_EQ(d.Name, c.name);
      EXPECT_EQ(d.DataType, c.type);
      // Sizes are checked only for types declared with a length; -1 skips the check.
      if (c.size >= 0) EXPECT_EQ(d.Size, c.size);
      EXPECT_EQ(d.Required, c.required);
    }
    t->Close();
    Reopen();
  }
  // The table takes values of every kind and gives ids from 1.
  EXPECT_EQ(Exec("INSERT INTO Everything (I, V, S, Cur, L, F, Lg, M) VALUES "
                 "(7, 'v', 'text', 12.3456, TRUE, 2.5, 9000000000, 'memo text')"),
            1);
  auto t = Table("Everything");
  t->Open();
  // Exactly one record, and ID 1 shows that numbering starts at 1.
  ASSERT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(t->FieldByName("S")->AsString(), "text");
  EXPECT_DOUBLE_EQ(t->FieldByName("Cur")->AsFloat(), 12.3456);
  EXPECT_TRUE(t->FieldByName("L")->AsBoolean());
  // Read as a string so the full 64-bit value is compared exactly.
  EXPECT_EQ(t->FieldByName("Lg")->AsString(), "9000000000");
  EXPECT_EQ(t->FieldByName("M")->AsString(), "memo text");
  // D was not named in the INSERT, so it stays null.
  EXPECT_TRUE(t->FieldByName("D")->IsNull());
}

TEST_P(DdlOverTables, RequiredFieldsRefuseAnInsertWithoutThem) {
  Exec("CREATE TABLE Req (ID AUTOINC, Name STRING(10) NOT NULL, Note STRING(10))");
  // Name is NOT NULL and the INSERT leaves it out, so the statement must throw. The empty Rows
  // afterwards shows no record was stored.
  EXPECT_THROW(Exec("INSERT INTO Req (Note) VALUES ('x')"), std::exception);
  EXPECT_TRUE(Rows("Req", "Name").empty());
}

TEST_P(DdlOverTables, TableOptionsReachTheStoredTable) {
  // One statement sets encryption, blob compression, a 1024-byte blob block, the id counter, a
  // primary key on Code, and turns off automatic indexes. Each of these is read back below from
  // the opened table.
  Exec("CREATE TABLE Opt (ID AUTOINC, Code STRING(8), Pic BLOB, PASSWORD 'pw', "
       "BLOBCOMPRESSIONLEVEL FASTEST, BLOBBLOCKSIZE 1024, LASTAUTOINC 100, PRIMARY KEY (Code), "
       "NOAUTOINDEXES)");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as created" : "after reopening");
    auto locked = Table("Opt");
    // Without the password the table must not open, in both passes.
    EXPECT_THROW(locked->Open(), std::exception) << "an encrypted table needs its password";
    auto t = Table("Opt", "pw");
    t->Open();
    // Storage settings are read through the table's cursor, not through the SQL layer.
    TTableStorage& storage = t->Cursor().dm->Storage();
    EXPECT_TRUE(storage.Encrypted());
    EXPECT_EQ(storage.BlobCompression(), TCompressionLevel::clFastest);
    EXPECT_EQ(storage.BlobBlockSize(), 1024);
    EXPECT_FALSE(t->AutoIndexes());
    const ll::db::TIndexDef* primary = nullptr;
    // Any definition with the ixPrimary bit counts. If several had it, the last would be kept.
    for (const auto& d : t->IndexDefs())
      if (d.Options & ixPrimary) primary = &d;
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->Fields, "Code");
    EXPECT_TRUE(primary->Options & ixUnique);
    t->Close();
    Reopen();
  }
  // The password follows the table name, before the column list.
  Exec("INSERT INTO Opt PASSWORD 'pw' (Code) VALUES ('A')");
  Exec("INSERT INTO Opt PASSWORD 'pw' (Code) VALUES ('B')");
  // LASTAUTOINC 100 makes the next ids 101 and 102, not 1 and 2.
  EXPECT_EQ(Rows("Opt", "Code", "pw"), (std::vector<std::string>{"101:A", "102:B"}));
  // The primary key refuses a second record with the same code.
  EXPECT_THROW(Exec("INSERT INTO Opt PASSWORD 'pw' (Code) VALUES ('A')"), std::exception);
  // The refused duplicate left the record count at two.
  EXPECT_EQ(Rows("Opt", "Code", "pw").size(), 2u);
}

TEST_P(DdlOverTables, AutoIndexesIndexEveryPlainFieldAndStringsAlsoIgnoringCase) {
  // Pic is a BLOB, and the expected list below holds no index for it. Name gets both "@Name" and
  // "@@Name", one of them for the case-ignoring order the test's name speaks of.
  Exec("CREATE TABLE Auto (ID AUTOINC, Name STRING(10), Qty INTEGER, Pic BLOB, AUTOINDEXES)");
  Exec("CREATE TABLE Plain (ID AUTOINC, Name STRING(10), Qty INTEGER)");
  // Index names are read after a reopen, so they come from the stored definitions.
  Reopen();
  auto names = [&](const std::string& table) {
    auto t = Table(table);
    t->Open();
    std::vector<std::string> out = t->GetIndexNames();
    // Sorted so the check does not depend on the order GetIndexNames returns.
    std::sort(out.begin(), out.end());
    EXPECT_EQ(t->AutoIndexes(), table == "Auto");
    return out;
  };
  EXPECT_EQ(names("Auto"), (std::vector<std::string>{"@@Name", "@ID", "@Name", "@Qty"}));
  // Without AUTOINDEXES the only automatic index is the one on the id.
  EXPECT_EQ(names("Plain"), (std::vector<std::string>{"@ID"}));
}

// ---- failures and their native errors

struct ErrorCase {
  // Statement run against table Base; the code it must report; the full message or "" to skip the
  // text check.
  const char* sql;
  int code;
  const char* message;  // the whole text, "" to check the code only
};

TEST_P(DdlOverTables, DefinitionErrorsNameTheirNativeCodeAndChangeNothing) {
  // Base gets two records, 1:one and 2:two, which every case below must leave intact.
  Exec("CREATE TABLE Base (ID AUTOINC, Name STRING(10), Qty INTEGER)");
  Exec("INSERT INTO Base (Name, Qty) VALUES ('one', 1)");
  Exec("INSERT INTO Base (Name, Qty) VALUES ('two', 2)");
  // "DROP Name, DROP Nope" fails on its second part, and the check after each case shows that Name
  // was not dropped either. "ADD Qty" fails because Qty already exists.
  const ErrorCase cases[] = {
      {"CREATE TABLE Base (X INTEGER)", 2117,
       "Cannot create table. Table 'Base' already exists - Native error: 02117"},
      {"CREATE TABLE New1 (X FANCY)", 2007,
       "Unknown field type 'FANCY' at line 1, column 22 - Native error: 02007"},
      {"DROP TABLE Missing", 2033, "Error dropping table: 'Missing' - Native error: 02033"},
      {"ALTER TABLE Base RENAME X", 2040,
       "ADD, DROP or MODIFY keyword expected, but 'RENAME' found at line 1, column 18 - Native "
       "error: 02040"},
      {"ALTER TABLE Base NEW PASSWORD 'x', Qty INTEGER", 2041, ""},
      {"ALTER TABLE Base MODIFY Qty 5", 2045,
       "New data type or NULL or NOT NULL keyword expected, but '5' found at line 1, column 29 - "
       "Native error: 02045"},
      {"ALTER TABLE Base NEW 'x'", 2046,
       "'PASSWORD' keyword expected (for NEW PASSWORD), but 'x' found at line 1, column 22 - "
       "Native error: 02046"},
      {"ALTER TABLE Base DROP Nope", 2047, "Error dropping column(s): 'Nope' - Native error: 02047"},
      {"ALTER TABLE Base DROP Name, DROP Nope", 2047, ""},
      {"ALTER TABLE Base MODIFY Qty FANCY", 2007, ""},
      {"CREATE TABLE New1 (X INTEGER, PRIMARY KEY (Y))", 1067,
       "Cannot add index. Field 'Y' not found - Native error: 01067"},
      {"ALTER TABLE Base ADD Qty STRING(5)", 2014, ""},
      {"ALTER TABLE Base MODIFY Nope INTEGER", 2048, "Field 'Nope' not found - Native error: 02048"},
  };
  for (const ErrorCase& c : cases) {
    std::string got = NativeError(c.sql, c.code);
    // An empty message string means only the code is compared.
    if (*c.message) EXPECT_EQ(got, c.message) << c.sql;
    // Nothing of the failing statement was carried out.
    EXPECT_EQ(Rows("Base", "Name"), (std::vector<std::string>{"1:one", "2:two"})) << c.sql;
    auto t = Table("Base");
    t->Open();
    EXPECT_EQ(t->FieldDefs().Count(), 3) << c.sql;
    EXPECT_EQ(t->FieldByName("Qty")->DataType(), FT::ftInteger) << c.sql;
  }
  // New1 appears in two refused statements, and neither left a table behind.
  EXPECT_FALSE(Table("New1")->Exists());
  // Two fields of one name ignoring case make no table.
  EXPECT_THROW(Exec("CREATE TABLE New2 (A INTEGER, a STRING(5))"), std::exception);
  EXPECT_FALSE(Table("New2")->Exists());
}

// A caller sees one exception class for native errors, whichever layer raised them, and a named
// query puts its name in front of the text.
TEST_P(DdlOverTables, NativeErrorsOfANamedQueryCarryItsName) {
  // The component name set here is the prefix expected in the message, followed by ": ".
  TTarnQuery q;
  q.SetName("qryTemp");
  q.SetDatabaseName(dbName_);
  q.SQL().SetText("DROP TABLE Missing");
  // Only ll::TarnTblException is accepted. Any other std::exception fails the test, so this checks
  // which class a native error thrown by the SQL layer reaches the caller as.
  try {
    q.ExecSQL();
    FAIL() << "no error";
  } catch (const ll::TarnTblException& e) {
    EXPECT_EQ(e.NativeError(), 2033);
    EXPECT_STREQ(e.what(), "qryTemp: Error dropping table: 'Missing' - Native error: 02033");
  } catch (const std::exception& e) {
    FAIL() << "not the engine's native error class: " << e.what();
  }
}

// A table the engine refuses to create is reported as a failed creation of that table, and no
// part of it is left behind.
TEST_P(DdlOverTables, AFailedCreationIsNativeError2014AndLeavesNoTable) {
  // A block size of 0 is refused by the engine when it creates the table, and the statement
  // reports code 2014 under the table's name.
  std::string got = NativeError("CREATE TABLE Bad (X INTEGER, BLOBBLOCKSIZE 0)", 2014);
  EXPECT_EQ(got, "Error creating table: 'Bad' - Native error: 02014");
  EXPECT_FALSE(Table("Bad")->Exists());
}

TEST_P(DdlOverTables, AFailedCreationLeavesNoTable) {
  // The same refused creation again, now checking that the name can be reused afterwards.
  EXPECT_THROW(Exec("CREATE TABLE Bad (X INTEGER, BLOBBLOCKSIZE 0)"), std::exception);
  EXPECT_FALSE(Table("Bad")->Exists());
  // The name stays free.
  Exec("CREATE TABLE Bad (X INTEGER)");
  EXPECT_TRUE(Table("Bad")->Exists());
}

// ---- ALTER TABLE: a restructure that keeps records and ids

struct AlterCase {
  // A restructure statement run on the Acc table built by Fill.
  const char* sql;
  const char* field;           // a field to look at afterwards
  FT type;                     // its type (ftUnknown: the field is gone)
  int size;                    // its size, when not negative
  bool required;
  // Only compared when type is not ftUnknown. Ids are always 1 and 3, because Fill deleted record
  // 2.
  std::vector<std::string> values;  // "id:value" of `field` per record, when the field exists
};

class AlterOverTables : public DdlOverTables {
 protected:
  // Three records, the middle one deleted, so the ids that stay are 1 and 3.
  void Fill() {
    // Amount is CURRENCY, so the ALTER cases below can convert 10.5 and 30.25 to FLOAT, INTEGER
    // and STRING.
    Exec("CREATE TABLE Acc (ID AUTOINC, Name STRING(20), Amount CURRENCY, Note MEMO, Pic BLOB)");
    for (const char* row : {"('Ann', 10.5, 'first')", "('Bob', 20, 'second')",
                            "('Cy', 30.25, 'third')"})
      Exec(std::string("INSERT INTO Acc (Name, Amount, Note) VALUES ") + row);
    // Only Cy's record gets a blob: 3000 awkward bytes from seed 3. The parameter's value is set
    // and then it is typed as ftBlob.
    Exec("UPDATE Acc SET Pic = :P WHERE Name = 'Cy'", [](TTarnQuery& q) {
      q.ParamByName("P").SetValue(TVariant(AwkwardBytes(3000, 3)));
      q.ParamByName("P").DataType = FT::ftBlob;
    });
    // Exactly one row, Bob's, is removed, leaving a gap at id 2 that the restructure must not
    // close.
    EXPECT_EQ(Exec("DELETE FROM Acc WHERE Name = 'Bob'"), 1);
  }
  // The common check after a change: ids 1 and 3 with their names, Cy's memo, and Cy's blob byte
  // for byte. A password is passed for tables that have one.
  void ExpectKept(const std::string& why, const std::string& password = "") {
    SCOPED_TRACE(why);
    EXPECT_EQ(Rows("Acc", "Name", password), (std::vector<std::string>{"1:Ann", "3:Cy"}));
    auto t = Table("Acc", password);
    t->Open();
    ASSERT_TRUE(Find(*t, "Name", TVariant("Cy")));
    EXPECT_EQ(t->FieldByName("Note")->AsString(), "third");
    EXPECT_EQ(BlobOf(*t, "Pic"), AwkwardBytes(3000, 3));
  }
};

TEST_P(AlterOverTables, AlterKeepsEveryRecordAndId) {
  // MODIFY Amount INTEGER expects 10 and 30 from 10.5 and 30.25. STRING(10) keeps their text, and
  // MODIFY Name NOT NULL keeps length 20.
  const AlterCase cases[] = {
      {"ALTER TABLE Acc ADD Discount CURRENCY, ADD Due DATE", "Discount", FT::ftCurrency, -1, false,
       {"1:null", "3:null"}},
      {"ALTER TABLE Acc DROP Amount", "Amount", FT::ftUnknown, -1, false, {}},
      {"ALTER TABLE Acc MODIFY Amount FLOAT", "Amount", FT::ftFloat, -1, false,
       {"1:10.5", "3:30.25"}},
      {"ALTER TABLE Acc MODIFY Name STRING(40)", "Name", FT::ftString, 40, false,
       {"1:Ann", "3:Cy"}},
      {"ALTER TABLE Acc MODIFY Name NOT NULL", "Name", FT::ftString, 20, true, {"1:Ann", "3:Cy"}},
      {"ALTER TABLE Acc MODIFY Amount INTEGER NULL", "Amount", FT::ftInteger, -1, false,
       {"1:10", "3:30"}},
      {"ALTER TABLE Acc MODIFY Amount STRING(10)", "Amount", FT::ftString, 10, false,
       {"1:10.5", "3:30.25"}},
      {"ALTER TABLE Acc MODIFY Name MEMO", "Name", FT::ftMemo, -1, false, {"1:Ann", "3:Cy"}},
      {"ALTER TABLE Acc ADD Extra STRING(5) DROP Note", "Extra", FT::ftString, 5, false,
       {"1:null", "3:null"}},
  };
  for (const AlterCase& c : cases) {
    SCOPED_TRACE(c.sql);
    // Each case starts from a freshly filled Acc. On the first iteration there is no table to
    // drop.
    if (Table("Acc")->Exists()) Exec("DROP TABLE Acc");
    Fill();
    Exec(c.sql);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as altered" : "after reopening");
      EXPECT_EQ(Rows("Acc", "Name"), (std::vector<std::string>{"1:Ann", "3:Cy"}));
      auto t = Table("Acc");
      t->Open();
      // IndexOf gives -1 for a field that is gone, which is what the drop case expects.
      int k = t->FieldDefs().IndexOf(c.field);
      if (c.type == FT::ftUnknown) {
        EXPECT_EQ(k, -1);
      } else {
        ASSERT_GE(k, 0);
        EXPECT_EQ(t->FieldDefs()[k].DataType, c.type);
        if (c.size >= 0) EXPECT_EQ(t->FieldDefs()[k].Size, c.size);
        EXPECT_EQ(t->FieldDefs()[k].Required, c.required);
        // Compared with the values read through the table component, as "id:value" strings.
        EXPECT_EQ(Rows("Acc", c.field), c.values);
      }
      // Record 3 must still hold its blob after the restructure, which shows the blob data moved
      // with the record.
      ASSERT_TRUE(Find(*t, "ID", TVariant(3)));
      EXPECT_EQ(BlobOf(*t, "Pic"), AwkwardBytes(3000, 3));
      t->Close();
      Reopen();
    }
  }
}

// After a restructure the next record must not take an id some record already had: other
// tables may still refer to it.
TEST_P(AlterOverTables, AlterKeepsTheLastIdValue) {
  Fill();
  // After this, the highest remaining id is 1, but 3 was already given out.
  Exec("DELETE FROM Acc WHERE Name = 'Cy'");  // id 3, the last one given
  Exec("ALTER TABLE Acc ADD Extra INTEGER");
  // The new record must get 4: the counter kept through the ALTER, not one past the highest id
  // left.
  Exec("INSERT INTO Acc (Name) VALUES ('Dee')");
  EXPECT_EQ(Rows("Acc", "Name"), (std::vector<std::string>{"1:Ann", "4:Dee"}));
}

TEST_P(AlterOverTables, AlterLastAutoIncSetsTheNextId) {
  Fill();
  // Sets the counter above the highest id, 3. The next insert after reopening gets 51.
  Exec("ALTER TABLE Acc LASTAUTOINC 50");
  Reopen();
  ExpectKept("records after LASTAUTOINC");
  Exec("INSERT INTO Acc (Name) VALUES ('Dee')");
  EXPECT_EQ(Rows("Acc", "Name"), (std::vector<std::string>{"1:Ann", "3:Cy", "51:Dee"}));
}

struct OptionCase {
  const char* sql;
  TCompressionLevel compression;
  int blockSize;
};

TEST_P(AlterOverTables, AlterSetsBlobOptionsAndKeepsTheBlobs) {
  // The first case sets no block size and expects 512. The second sets no compression and expects
  // clNone. The third sets both.
  const OptionCase cases[] = {
      {"ALTER TABLE Acc BLOBCOMPRESSIONLEVEL FASTEST", TCompressionLevel::clFastest, 512},
      {"ALTER TABLE Acc BLOBBLOCKSIZE 128", TCompressionLevel::clNone, 128},
      {"ALTER TABLE Acc BLOBBLOCKSIZE 128, BLOBCOMPRESSIONLEVEL FASTEST", TCompressionLevel::clFastest,
       128},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.sql);
    // Each option case starts from a fresh Acc, so one case's settings never carry into the next.
    if (Table("Acc")->Exists()) Exec("DROP TABLE Acc");
    Fill();
    Exec(c.sql);
    // Reopened before checking, so the settings and the blob come back from the stored table.
    Reopen();
    ExpectKept("after the new blob options");
    auto t = Table("Acc");
    t->Open();
    EXPECT_EQ(t->Cursor().dm->Storage().BlobCompression(), c.compression);
    EXPECT_EQ(t->Cursor().dm->Storage().BlobBlockSize(), c.blockSize);
  }
}

// Options given together all apply.
TEST_P(AlterOverTables, AlterTakesSeveralBlobOptionsInAnyOrder) {
  Fill();
  // Compression is given before block size here, the reverse of the third case of the test above.
  Exec("ALTER TABLE Acc BLOBCOMPRESSIONLEVEL FASTEST, BLOBBLOCKSIZE 128");
  auto t = Table("Acc");
  t->Open();
  EXPECT_EQ(t->Cursor().dm->Storage().BlobCompression(), TCompressionLevel::clFastest);
  EXPECT_EQ(t->Cursor().dm->Storage().BlobBlockSize(), 128);
  t->Close();
  ExpectKept("after both options");
}

TEST_P(AlterOverTables, AlterKeepsIndexesWithTheirOptions) {
  Fill();
  // DESC and NOCASE on Name must survive two restructures: an ADD, and a MODIFY of the indexed
  // field itself.
  Exec("CREATE INDEX ByName ON Acc (Name DESC NOCASE)");
  Exec("CREATE UNIQUE INDEX ByAmount ON Acc (Amount)");
  Exec("ALTER TABLE Acc ADD Extra INTEGER");
  Exec("ALTER TABLE Acc MODIFY Name STRING(30)");
  Reopen();
  auto t = Table("Acc");
  t->Open();
  const ll::db::TIndexDef* byName = t->IndexDefs().Find("ByName");
  const ll::db::TIndexDef* byAmount = t->IndexDefs().Find("ByAmount");
  ASSERT_NE(byName, nullptr);
  ASSERT_NE(byAmount, nullptr);
  EXPECT_EQ(byName->DescFields, "Name");
  EXPECT_EQ(byName->CaseInsFields, "Name");
  EXPECT_TRUE(byAmount->Options & ixUnique);
  t->Close();
  // Through the descending ByName index, Cy (3) comes before Ann (1).
  EXPECT_EQ(Rows("Acc", "Name", "", "ByName"), (std::vector<std::string>{"3:Cy", "1:Ann"}));
  // 10.5 is Ann's amount, so the unique ByAmount index, rebuilt by the restructures, must still
  // refuse it.
  EXPECT_THROW(Exec("INSERT INTO Acc (Name, Amount) VALUES ('Zed', 10.5)"), std::exception);
}

TEST_P(AlterOverTables, DroppingAnIndexedFieldDropsItsIndexAndKeepsTheRecords) {
  Fill();
  Exec("CREATE INDEX ByAmount ON Acc (Amount)");
  Exec("CREATE INDEX ByName ON Acc (Name)");
  // Amount is dropped while two indexes exist. Only the index built on Amount goes with it.
  Exec("ALTER TABLE Acc DROP Amount");
  Reopen();
  ExpectKept("after dropping an indexed field");
  auto t = Table("Acc");
  t->Open();
  EXPECT_EQ(t->IndexDefs().Find("ByAmount"), nullptr);
  EXPECT_NE(t->IndexDefs().Find("ByName"), nullptr);
}

TEST_P(AlterOverTables, AFailedRestructureLeavesTheTableAsItWas) {
  Fill();
  // Dropping every field leaves no table to build.
  for (const char* sql : {"ALTER TABLE Acc DROP ID, DROP Name, DROP Amount, DROP Note, DROP Pic",
                          "ALTER TABLE Acc ADD Name STRING(5)", "ALTER TABLE Acc MODIFY Name INTEGER"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Exec(sql), std::exception);
    ExpectKept("after the failure");
    Reopen();
    ExpectKept("after the failure and reopening");
    auto t = Table("Acc");
    t->Open();
    EXPECT_EQ(t->FieldDefs().Count(), 5);
  }
}

// A required field added to a table with records has no value in them: the change is refused
// rather than leaving records that break the rule.
TEST_P(AlterOverTables, ARequiredFieldCannotBeAddedEmptyToExistingRecords) {
  Fill();
  // Ann and Cy would have no value for Must, so the whole ALTER is refused.
  EXPECT_THROW(Exec("ALTER TABLE Acc ADD Must INTEGER NOT NULL"), std::exception);
  ExpectKept("after the refusal");
  auto t = Table("Acc");
  t->Open();
  EXPECT_EQ(t->FieldDefs().IndexOf("Must"), -1);
}

TEST_P(AlterOverTables, ARequiredFieldCanBeAddedToAnEmptyTable) {
  Exec("CREATE TABLE Empty1 (ID AUTOINC, Name STRING(5))");
  // The same ALTER is allowed on a table with no records.
  Exec("ALTER TABLE Empty1 ADD Must INTEGER NOT NULL");
  Reopen();
  auto t = Table("Empty1");
  t->Open();
  int k = t->FieldDefs().IndexOf("Must");
  ASSERT_GE(k, 0);
  EXPECT_TRUE(t->FieldDefs()[k].Required);
  t->Close();
  // The new field is enforced on inserts: one without Must throws, and one with Must = 4 is stored
  // as id 1.
  EXPECT_THROW(Exec("INSERT INTO Empty1 (Name) VALUES ('x')"), std::exception);
  Exec("INSERT INTO Empty1 (Name, Must) VALUES ('x', 4)");
  EXPECT_EQ(Rows("Empty1", "Must"), (std::vector<std::string>{"1:4"}));
}

TEST_P(AlterOverTables, NewPasswordProtectsTheTableWithTheNewWord) {
  Fill();
  Exec("ALTER TABLE Acc NEW PASSWORD 'first'");
  Reopen();
  // After NEW PASSWORD, reading without a password throws, and ExpectKept reads everything with
  // "first".
  EXPECT_THROW(Rows("Acc", "Name"), std::exception);
  ExpectKept("with the new password", "first");
}

TEST_P(DdlOverTables, NewPasswordReplacesTheOldOne) {
  Exec("CREATE TABLE Sec (ID AUTOINC, Name STRING(10), Pic BLOB, PASSWORD 'old')");
  Exec("INSERT INTO Sec PASSWORD 'old' (Name) VALUES ('kept')");
  // The old password opens the table for the ALTER, and NEW PASSWORD replaces it.
  Exec("ALTER TABLE Sec PASSWORD 'old' NEW PASSWORD 'new'");
  Reopen();
  EXPECT_THROW(Rows("Sec", "Name", "old"), std::exception);
  EXPECT_EQ(Rows("Sec", "Name", "new"), (std::vector<std::string>{"1:kept"}));
  // Without a password given, the table is not protected any more.
  Exec("CREATE TABLE Open1 (ID AUTOINC, Name STRING(10))");
  Exec("INSERT INTO Open1 (Name) VALUES ('plain')");
  // A table created without a password gets one through NEW PASSWORD alone.
  Exec("ALTER TABLE Open1 NEW PASSWORD 'now'");
  Reopen();
  EXPECT_THROW(Rows("Open1", "Name"), std::exception);
  EXPECT_EQ(Rows("Open1", "Name", "now"), (std::vector<std::string>{"1:plain"}));
}

// An ALTER that does not change the protection or the blob settings keeps them.
TEST_P(DdlOverTables, AlterKeepsProtectionAndBlobSettings) {
  // Encryption, compression and a 2048-byte block are set at creation. The ALTER below gives only
  // the password and adds a field.
  Exec("CREATE TABLE Sec (ID AUTOINC, Name STRING(10), Pic BLOB, PASSWORD 'pw', "
       "BLOBCOMPRESSIONLEVEL FASTEST, BLOBBLOCKSIZE 2048)");
  std::string blob = AwkwardBytes(5000, 9);
  // A 5000-byte blob from seed 9 is bound as a parameter and must survive the restructure
  // unchanged.
  Exec("INSERT INTO Sec PASSWORD 'pw' (Name, Pic) VALUES ('kept', :P)", [&](TTarnQuery& q) {
    q.ParamByName("P").SetValue(TVariant(blob));
    q.ParamByName("P").DataType = FT::ftBlob;
  });
  Exec("ALTER TABLE Sec PASSWORD 'pw' ADD Extra INTEGER");
  Reopen();
  EXPECT_THROW(Rows("Sec", "Name"), std::exception) << "the table lost its password";
  auto t = Table("Sec", "pw");
  t->Open();
  TTableStorage& storage = t->Cursor().dm->Storage();
  EXPECT_TRUE(storage.Encrypted());
  EXPECT_EQ(storage.BlobCompression(), TCompressionLevel::clFastest);
  EXPECT_EQ(storage.BlobBlockSize(), 2048);
  EXPECT_EQ(BlobOf(*t, "Pic"), blob);
}

// ---- CREATE INDEX / DROP INDEX

struct IndexCase {
  // One CREATE INDEX statement, with the definition it must store and the record order it must
  // give.
  const char* sql;
  const char* name;
  TIndexOptions options;  // primary and unique bits
  const char* fields;
  const char* descFields;
  const char* caseInsFields;
  // For example, ByQty orders by Qty with ties kept in id order: 2:Alice(1), 1:bob(2), 3:carol(2),
  // 4:Dave(4).
  std::vector<std::string> order;  // "id:Name" through the index
};

TEST_P(DdlOverTables, CreateIndexStoresItsFieldsAndOptions) {
  Exec("CREATE TABLE Idx (ID AUTOINC, Name STRING(10), Qty INTEGER)");
  // Ids 1 to 4 are bob/2, Alice/1, carol/2 and Dave/4. The mixed case of the names makes NOCASE
  // order differ from byte order.
  for (const char* row : {"('bob', 2)", "('Alice', 1)", "('carol', 2)", "('Dave', 4)"})
    Exec(std::string("INSERT INTO Idx (Name, Qty) VALUES ") + row);
  // ByQtyName sorts Qty 4 first, then among Qty 2 carol before bob by name descending ignoring
  // case, then Alice. The last case checks lower-case keywords and a quoted name containing a
  // space.
  const IndexCase cases[] = {
      {"CREATE INDEX ByQty ON Idx (Qty)", "ByQty", 0, "Qty", "", "", {"2:Alice", "1:bob", "3:carol", "4:Dave"}},
      {"CREATE INDEX ByQtyDesc ON Idx (Qty DESC)", "ByQtyDesc", 0, "Qty", "Qty", "",
       {"4:Dave", "1:bob", "3:carol", "2:Alice"}},
      {"CREATE UNIQUE INDEX ByName ON Idx (Name ASC NOCASE)", "ByName", ixUnique, "Name", "", "Name",
       {"2:Alice", "1:bob", "3:carol", "4:Dave"}},
      {"CREATE INDEX ByQtyName ON Idx (Qty DESC, Name DESC NOCASE)", "ByQtyName", 0, "Qty;Name",
       "Qty;Name", "Name", {"4:Dave", "3:carol", "1:bob", "2:Alice"}},
      {"CREATE INDEX ByIdDesc ON Idx (ID DESC)", "ByIdDesc", 0, "ID", "ID", "",
       {"4:Dave", "3:carol", "2:Alice", "1:bob"}},
      {"create index \"Quoted Name\" on Idx (Name nocase)", "Quoted Name", 0, "Name", "", "Name",
       {"2:Alice", "1:bob", "3:carol", "4:Dave"}},
  };
  // All six indexes are created before any check, so each one is read back alongside the others.
  for (const IndexCase& c : cases) Exec(c.sql);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as created" : "after reopening");
    for (const IndexCase& c : cases) {
      SCOPED_TRACE(c.sql);
      auto t = Table("Idx");
      t->Open();
      const ll::db::TIndexDef* d = t->IndexDefs().Find(c.name);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->Options & (ixPrimary | ixUnique), c.options);
      EXPECT_EQ(d->Fields, c.fields);
      EXPECT_EQ(d->DescFields, c.descFields);
      EXPECT_EQ(d->CaseInsFields, c.caseInsFields);
      t->Close();
      EXPECT_EQ(Rows("Idx", "Name", "", c.name), c.order);
    }
    Reopen();
  }
  // The unique NOCASE index refuses a name that differs only in case, and SQL reads through it.
  EXPECT_THROW(Exec("INSERT INTO Idx (Name, Qty) VALUES ('ALICE', 9)"), std::exception);
  EXPECT_EQ(Rows("Idx", "Name").size(), 4u);
}

TEST_P(DdlOverTables, AnIndexOnAMissingFieldIsRefusedAndNotLeftBehind) {
  Exec("CREATE TABLE Dup (ID AUTOINC, Qty INTEGER)");
  Exec("INSERT INTO Dup (Qty) VALUES (1)");
  // Neither a field missing from a two-field key nor a missing table may leave an index or a
  // record change behind, as read after a reopen.
  EXPECT_THROW(Exec("CREATE INDEX ByNope ON Dup (Qty, Nope)"), std::exception);
  EXPECT_THROW(Exec("CREATE INDEX ByQty ON Missing (Qty)"), std::exception);
  Reopen();
  auto t = Table("Dup");
  t->Open();
  EXPECT_EQ(t->IndexDefs().Find("ByNope"), nullptr);
  EXPECT_EQ(t->RecordCount(), 1);
}

// A unique index over records that already share a key would not be unique; a later
// restructure could then not copy the records into the rebuilt table.
TEST_P(DdlOverTables, AUniqueIndexOverDuplicateKeysIsRefused) {
  Exec("CREATE TABLE Dup (ID AUTOINC, Qty INTEGER, Name STRING(10))");
  Exec("INSERT INTO Dup (Qty, Name) VALUES (1, 'a')");
  Exec("INSERT INTO Dup (Qty, Name) VALUES (1, 'A')");
  // Qty 1 appears twice, and 'a' and 'A' match when case is ignored, so both unique indexes are
  // refused.
  EXPECT_THROW(Exec("CREATE UNIQUE INDEX ByQty ON Dup (Qty)"), std::exception);
  EXPECT_THROW(Exec("CREATE UNIQUE INDEX ByName ON Dup (Name NOCASE)"), std::exception);
  Reopen();
  auto t = Table("Dup");
  t->Open();
  EXPECT_EQ(t->IndexDefs().Find("ByQty"), nullptr);
  EXPECT_EQ(t->IndexDefs().Find("ByName"), nullptr);
  EXPECT_EQ(t->RecordCount(), 2);
}

TEST_P(DdlOverTables, DropIndexRemovesTheNamedIndexOfItsTable) {
  Exec("CREATE TABLE One (ID AUTOINC, Qty INTEGER)");
  Exec("CREATE TABLE Two (ID AUTOINC, Qty INTEGER)");
  Exec("CREATE INDEX ByQty ON One (Qty)");
  Exec("CREATE INDEX ByQty ON Two (Qty)");
  Exec("INSERT INTO One (Qty) VALUES (5)");
  // DROP INDEX takes the index name qualified by its table. Only One's ByQty goes; Two's index of
  // the same name stays.
  Exec("DROP INDEX One.ByQty");
  Reopen();
  auto one = Table("One");
  one->Open();
  EXPECT_EQ(one->IndexDefs().Find("ByQty"), nullptr);
  EXPECT_EQ(one->RecordCount(), 1);
  auto two = Table("Two");
  two->Open();
  EXPECT_NE(two->IndexDefs().Find("ByQty"), nullptr) << "another table's index of that name stays";
  two->Close();
  // Dropping it again, or without naming the table, fails.
  EXPECT_THROW(Exec("DROP INDEX One.ByQty"), std::exception);
  // An index name without a table is refused with native code 1008.
  NativeError("DROP INDEX ByQty", 1008);
  // An index of a protected table is dropped with the table's password.
  Exec("CREATE TABLE Sec (ID AUTOINC, Qty INTEGER, PASSWORD 'pw')");
  // On a protected table, the password follows the table name in CREATE INDEX and follows the
  // index in DROP INDEX.
  Exec("CREATE INDEX ByQty ON Sec PASSWORD 'pw' (Qty)");
  Exec("DROP INDEX Sec.ByQty PASSWORD 'pw'");
  auto sec = Table("Sec", "pw");
  sec->Open();
  EXPECT_EQ(sec->IndexDefs().Find("ByQty"), nullptr);
}

TEST_P(DdlOverTables, AScriptRunsDefinitionsAndDataInOrder) {
  // Statements separated by semicolons run in order. The UPDATE sets Qty to ID times 10, so b gets
  // 10 and a gets 20, and ByName lists 2:20 before 1:10.
  Exec("CREATE TABLE Script (ID AUTOINC, Name STRING(10));\n"
       "INSERT INTO Script (Name) VALUES ('b');\n"
       "INSERT INTO Script (Name) VALUES ('a');\n"
       "CREATE INDEX ByName ON Script (Name);\n"
       "ALTER TABLE Script ADD Qty INTEGER;\n"
       "UPDATE Script SET Qty = ID * 10");
  Reopen();
  EXPECT_EQ(Rows("Script", "Qty", "", "ByName"), (std::vector<std::string>{"2:20", "1:10"}));
  // A failing statement stops the script; the ones before it stay done.
  EXPECT_THROW(Exec("DROP INDEX Script.ByName; CREATE TABLE Script (X INTEGER); DROP TABLE Script"),
               std::exception);
  auto t = Table("Script");
  t->Open();
  EXPECT_EQ(t->IndexDefs().Find("ByName"), nullptr);
  EXPECT_EQ(t->RecordCount(), 2);
}

// The application keeps its tables open while it runs statements.
TEST_P(DdlOverTables, DefinitionsOnATableHeldOpenElsewhere) {
  Exec("CREATE TABLE Held (ID AUTOINC, Name STRING(10), Qty INTEGER)");
  Exec("INSERT INTO Held (Name, Qty) VALUES ('one', 1)");
  auto held = Table("Held");
  held->Open();
  // A restructure or a drop needs the table to itself, and changes nothing when refused.
  EXPECT_THROW(Exec("ALTER TABLE Held ADD Extra INTEGER"), std::exception);
  EXPECT_THROW(Exec("DROP TABLE Held"), std::exception);
  EXPECT_TRUE(held->Active());
  EXPECT_EQ(held->FieldDefs().IndexOf("Extra"), -1);
  EXPECT_EQ(held->FieldByName("Name")->AsString(), "one");
  // Data statements go through while it is held, and the holder sees them.
  Exec("INSERT INTO Held (Name, Qty) VALUES ('two', 2)");
  // Refresh makes the holder see the record the query inserted while it held the table.
  held->Refresh();
  EXPECT_EQ(held->RecordCount(), 2);
  held->Close();
  EXPECT_EQ(Rows("Held", "Name"), (std::vector<std::string>{"1:one", "2:two"}));
  // Once the holder is closed, the same ALTER and DROP go through.
  Exec("ALTER TABLE Held ADD Extra INTEGER");
  Exec("DROP TABLE Held");
  EXPECT_FALSE(Table("Held")->Exists());
}

TEST_P(DdlOverTables, AProtectedTableIsNotAlteredWithoutItsPassword) {
  Exec("CREATE TABLE Sec (ID AUTOINC, Name STRING(10), PASSWORD 'pw')");
  Exec("INSERT INTO Sec PASSWORD 'pw' (Name) VALUES ('kept')");
  // No password, a wrong password, and NEW PASSWORD without the old one must all be refused. After
  // each, the table still needs "pw", still has only its record 'kept', and has no field X.
  for (const char* sql : {"ALTER TABLE Sec ADD X INTEGER", "ALTER TABLE Sec PASSWORD 'bad' ADD X INTEGER",
                          "ALTER TABLE Sec NEW PASSWORD 'mine'"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Exec(sql), std::exception);
    Reopen();
    EXPECT_THROW(Rows("Sec", "Name"), std::exception);
    EXPECT_EQ(Rows("Sec", "Name", "pw"), (std::vector<std::string>{"1:kept"}));
    auto t = Table("Sec", "pw");
    t->Open();
    EXPECT_EQ(t->FieldDefs().IndexOf("X"), -1);
  }
}

// ---- definitions read back through a table component opened afresh

enum class Holder { kNobody, kShared, kExclusive };

// Setup runs first, then the table is held open as stated while the statement runs. After that,
// fields and indexes are read through fresh components, and a final insert shows where the id
// counter stands.
struct ReadBackCase {
  const char* label;
  const char* setup;     // a script making table T
  Holder holder;         // how another component holds T open while `sql` runs
  const char* sql;
  const char* password;  // T's password afterwards
  const char* fields;    // "name:type" in the component's order
  const char* indexes;   // "name(fields)" sorted, automatic ones included
  std::vector<std::string> rows;  // "id:Name" in id order after one more INSERT of 'new'
};

// "name:type,..." of a table's field definitions.
std::string FieldList(TTarnTable& t) {
  std::string out;
  for (int k = 0; k < t.FieldDefs().Count(); ++k) {
    FT type = t.FieldDefs()[k].DataType;
    const char* name = type == FT::ftString    ? "String"
                       : type == FT::ftInteger ? "Integer"
                       : type == FT::ftAutoInc ? "AutoInc"
                                               : "other";
    out += (k ? "," : "") + t.FieldDefs()[k].Name + ":" + name;
  }
  return out;
}

// Reads the index definitions through the table's cursor. The automatic @ID index is included, and
// the list is sorted so creation order does not matter.
std::string IndexList(TTarnTable& t) {
  std::vector<std::string> names;
  for (const auto& d : t.Cursor().dm->IndexDefs()) names.push_back(d.name + "(" + d.fields + ")");
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

TEST_P(DdlOverTables, DefinitionsReadBackThroughAFreshTable) {
  // The primary key is listed as PRIMARY(Name), and LASTAUTOINC 7 makes the first insert 8. In the
  // last case the table is rebuilt under the new password and its counter set to 50, so the insert
  // gets 51.
  const ReadBackCase cases[] = {
      {"created with a key and an id counter", "", Holder::kNobody,
       "CREATE TABLE T (ID AUTOINC, Name STRING(10), Qty INTEGER, PRIMARY KEY (Name), "
       "LASTAUTOINC 7)",
       "", "Name:String,Qty:Integer,ID:AutoInc", "@ID(ID),PRIMARY(Name)", {"8:new"}},
      {"index added while the table is held", "CREATE TABLE T (ID AUTOINC, Name STRING(10));"
       "INSERT INTO T (Name) VALUES ('b'); INSERT INTO T (Name) VALUES ('a')",
       Holder::kShared, "CREATE INDEX ByName ON T (Name DESC)", "", "Name:String,ID:AutoInc",
       "@ID(ID),ByName(Name)", {"1:b", "2:a", "3:new"}},
      {"index dropped while the table is held", "CREATE TABLE T (ID AUTOINC, Name STRING(10));"
       "CREATE INDEX ByName ON T (Name); INSERT INTO T (Name) VALUES ('b')",
       Holder::kShared, "DROP INDEX T.ByName", "", "Name:String,ID:AutoInc", "@ID(ID)",
       {"1:b", "2:new"}},
      {"a field dropped with its index", "CREATE TABLE T (ID AUTOINC, Name STRING(10), Qty INTEGER);"
       "CREATE INDEX ByQty ON T (Qty); CREATE INDEX ByName ON T (Name);"
       "INSERT INTO T (Name, Qty) VALUES ('b', 2)",
       Holder::kNobody, "ALTER TABLE T DROP Qty", "", "Name:String,ID:AutoInc",
       "@ID(ID),ByName(Name)", {"1:b", "2:new"}},
      // The id counter is set with the new password, after the table was rebuilt under it.
      {"a protected table given a new password and id counter",
       "CREATE TABLE T (ID AUTOINC, Name STRING(10), PASSWORD 'old');"
       "INSERT INTO T PASSWORD 'old' (Name) VALUES ('b')",
       Holder::kNobody, "ALTER TABLE T PASSWORD 'old' NEW PASSWORD 'new', LASTAUTOINC 50", "new",
       "Name:String,ID:AutoInc", "@ID(ID)", {"1:b", "51:new"}},
  };
  for (const ReadBackCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The first case has an empty setup: its statement creates T itself.
    if (*c.setup) Exec(c.setup);
    auto holder = Table("T");
    // The holder opens T only when the case holds it. It is closed once the statement has run, so
    // the reads below open T afresh.
    if (c.holder != Holder::kNobody) holder->Open();
    Exec(c.sql);
    holder->Close();
    // The password clause, if any, used for the final INSERT and DROP.
    std::string with = *c.password ? std::string(" PASSWORD '") + c.password + "'" : "";
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as changed" : "after reopening");
      auto t = Table("T", c.password);
      t->Open();
      EXPECT_EQ(FieldList(*t), c.fields);
      EXPECT_EQ(IndexList(*t), c.indexes);
      t->Close();
      Reopen();
    }
    Exec("INSERT INTO T" + with + " (Name) VALUES ('new')");
    EXPECT_EQ(Rows("T", "Name", c.password), c.rows);
    // T is dropped so that the next case builds its own.
    Exec("DROP TABLE T" + with);
  }
}

// ---- refusals: a table held elsewhere, missing tables and indexes

struct RefusalCase {
  // A statement that must be refused, how table Held is held meanwhile, and the exact text
  // expected.
  const char* sql;
  Holder holder;        // how another component holds table Held open meanwhile
  const char* message;  // the whole text of the refusal
};

// Every refusal keeps its text, and neither the held table nor the others change: fields,
// indexes and records are as before, seen through a table component opened afresh.
TEST_P(DdlOverTables, RefusedDefinitionsSayWhyAndChangeNothing) {
  // Held has three fields, the ByName index and one record. Sec is protected, holds the ByQty
  // index and one record. Other is the source for SELECT INTO.
  Exec("CREATE TABLE Held (ID AUTOINC, Name STRING(10), Qty INTEGER)");
  Exec("CREATE INDEX ByName ON Held (Name)");
  Exec("INSERT INTO Held (Name, Qty) VALUES ('one', 1)");
  Exec("CREATE TABLE Sec (ID AUTOINC, Qty INTEGER, PASSWORD 'pw')");
  Exec("CREATE INDEX ByQty ON Sec PASSWORD 'pw' (Qty)");
  // A record to check a password against.
  Exec("INSERT INTO Sec PASSWORD 'pw' (Qty) VALUES (5)");
  Exec("CREATE TABLE Other (ID AUTOINC, Name STRING(10))");
  const char* kHeldBusyRestructure = "TTarnDataSet.InternalRestructureTable - Table is busy, table Held";
  const char* kHeldDrop = "Error dropping table: 'Held' - Native error: 02033";
  const char* kHeldExclusive = "TTarnDataSet.InternalOpen - Table is opened exclusively, table Held";
  const char* kMissing = "TTarnDataset.OpenTable - table \"Missing\" does not exist.";
  const char* kNoPassword = "TTarnDataset.OpenTable - no password specified.";
  // A held table turns ALTER into "busy", and DROP or SELECT INTO an existing Held into code 2033.
  // Exclusive holding refuses every opening, missing tables and indexes get their own texts, and
  // Sec without its password gets "no password specified".
  const RefusalCase cases[] = {
      {"ALTER TABLE Held ADD Extra INTEGER", Holder::kShared, kHeldBusyRestructure},
      {"DROP TABLE Held", Holder::kShared, kHeldDrop},
      {"SELECT Name INTO Held FROM Other", Holder::kShared, kHeldDrop},
      {"ALTER TABLE Held ADD Extra INTEGER", Holder::kExclusive, kHeldExclusive},
      {"CREATE INDEX ByQty ON Held (Qty)", Holder::kExclusive, kHeldExclusive},
      {"DROP INDEX Held.ByName", Holder::kExclusive, kHeldExclusive},
      {"DROP TABLE Held", Holder::kExclusive, kHeldDrop},
      {"ALTER TABLE Missing ADD Extra INTEGER", Holder::kNobody, kMissing},
      {"CREATE INDEX ByQty ON Missing (Qty)", Holder::kNobody, kMissing},
      {"DROP INDEX Missing.ByQty", Holder::kNobody, kMissing},
      {"DROP INDEX Held.Nope", Holder::kNobody,
       "Error in TTarnDataManager.DeleteIndex - index \"Nope\" doesn't exist!"},
      {"CREATE INDEX ByName ON Held (Qty)", Holder::kNobody,
       "Error in TTarnDataManager.InternalAddIndex - index \"ByName\" already exists!"},
      {"CREATE INDEX ByQty2 ON Sec (Qty)", Holder::kNobody, kNoPassword},
      {"CREATE INDEX ByQty2 ON Sec PASSWORD 'bad' (Qty)", Holder::kNobody,
       "TTarnDataset.OpenTable - invalid password."},
      {"DROP INDEX Sec.ByQty", Holder::kNobody, kNoPassword},
      {"ALTER TABLE Sec ADD Extra INTEGER", Holder::kNobody, kNoPassword},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.sql);
    auto holder = Table("Held");
    if (c.holder != Holder::kNobody) {
      // Exclusive mode is set before Open, and only for the kExclusive cases.
      holder->SetExclusive(c.holder == Holder::kExclusive);
      holder->Open();
    }
    std::string got;
    try {
      Exec(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      got = e.what();
    }
    // Compared in full: the text of any exception, not only native errors.
    EXPECT_EQ(got, c.message);
    // A refusal must not close or move the holder: it stays active on the record 'one'.
    if (c.holder != Holder::kNobody) {
      EXPECT_TRUE(holder->Active());
      EXPECT_EQ(holder->FieldByName("Name")->AsString(), "one");
      holder->Close();
    }
    // Held's three fields, its two indexes and its record, and Sec's two fields and two indexes,
    // are checked after every case, so a change left by any case fails at that case.
    auto t = Table("Held");
    t->Open();
    EXPECT_EQ(t->FieldDefs().Count(), 3);
    EXPECT_EQ(t->FieldDefs().IndexOf("Extra"), -1);
    std::vector<std::string> indexes = t->GetIndexNames();
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<std::string>{"@ID", "ByName"}));
    t->Close();
    EXPECT_EQ(Rows("Held", "Name"), (std::vector<std::string>{"1:one"}));
    auto sec = Table("Sec", "pw");
    sec->Open();
    indexes = sec->GetIndexNames();
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<std::string>{"@ID", "ByQty"}));
    EXPECT_EQ(sec->FieldDefs().Count(), 2);
  }
  EXPECT_FALSE(Table("Missing")->Exists());
}

// ---- statements of an in-memory query: the tables' memory copies

// A query switched to InMemory reads and writes the memory copy of each table, the copy an
// in-memory table component works on, and leaves the database's files alone until a save.
TEST_P(DdlOverTables, AnInMemoryQueryWorksOnTheMemoryCopies) {
  Exec("CREATE TABLE M (ID AUTOINC, Name STRING(10))");
  Exec("INSERT INTO M (Name) VALUES ('disk')");
  // Each query made here works on the tables' memory copies instead of the database files.
  auto query = [&] {
    auto q = std::make_unique<TTarnQuery>();
    q->SetDatabaseName(dbName_);
    q->SetInMemory(true);
    return q;
  };
  auto copy = Table("M");
  // The in-memory component appends 'copy' as id 2 to M's memory copy. The file copy holds only
  // 'disk'.
  copy->SetInMemory(true);
  copy->Open();
  copy->Append();
  copy->FieldByName("Name")->SetAsString("copy");
  copy->Post();
  {
    auto q = query();
    // Inserted into the memory copy as id 3. The CREATE INDEX and the UPDATE below work on that
    // copy too.
    q->SQL().SetText("INSERT INTO M (Name) VALUES ('sql')");
    q->ExecSQL();
    q->SQL().SetText("CREATE INDEX ByName ON M (Name)");
    q->ExecSQL();
    // || joins strings. Two rows, 'copy' and 'sql', match the condition, and both become 'copy+'
    // and 'sql+'.
    q->SQL().SetText("UPDATE M SET Name = Name || '+' WHERE Name <> 'disk'");
    q->ExecSQL();
    EXPECT_EQ(q->RowsAffected(), 2);
    // A live result reads the copy too.
    q->SQL().SetText("SELECT Name FROM M WHERE ID > 0");
    // A result opened with the query still in memory mode lists the memory copy in id order: disk,
    // copy+, sql+.
    q->Open();
    std::vector<std::string> names;
    for (q->First(); !q->Eof(); q->Next()) names.push_back(q->FieldByName("Name")->AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"disk", "copy+", "sql+"}));
  }
  copy->Close();
  // The memory copy outlives the component's Close: opened again, it still has three records and
  // the ByName index created by SQL.
  copy->Open();
  copy->SetIndexName("ByName");
  std::vector<std::string> names;
  for (copy->First(); !copy->Eof(); copy->Next())
    names.push_back(copy->FieldByName("Name")->AsString());
  // In ByName's byte order, "copy+" sorts before "disk", and "disk" before "sql+".
  EXPECT_EQ(names, (std::vector<std::string>{"copy+", "disk", "sql+"}));
  copy->Close();
  // The files hold what they held; while a table is open from them its copy is refused.
  EXPECT_EQ(Rows("M", "Name"), (std::vector<std::string>{"1:disk"}));
  auto files = Table("M");
  files->Open();
  EXPECT_EQ(files->IndexDefs().Find("ByName"), nullptr);
  files->Close();
  auto disk = Table("M");
  // With M open from its files, both an in-memory insert and an in-memory index creation must fail
  // with exactly the kBothInMemoryModes text.
  disk->Open();
  for (const char* sql : {"INSERT INTO M (Name) VALUES ('x')", "CREATE INDEX ByName2 ON M (Name)"}) {
    SCOPED_TRACE(sql);
    auto q = query();
    q->SQL().SetText(sql);
    try {
      q->ExecSQL();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), kBothInMemoryModes);
    }
  }
}

// ---- DROP TABLE

TEST_P(DdlOverTables, DropTableRemovesTheTableAndFreesItsName) {
  Exec("CREATE TABLE Gone (ID AUTOINC, Name STRING(10), Pic BLOB)");
  Exec("INSERT INTO Gone (Name) VALUES ('old')");
  Exec("DROP TABLE Gone");
  // The name is free both at once and after a reopen.
  EXPECT_FALSE(Table("Gone")->Exists());
  Reopen();
  EXPECT_FALSE(Table("Gone")->Exists());
  // In the folder store, no file in the db folder may still carry the dropped table's name as its
  // stem.
  if (InFolder()) {
    for (const auto& entry : fs::directory_iterator(dir_ / "db"))
      EXPECT_NE(entry.path().stem().string(), "Gone") << entry.path();
  }
  // A table created again under the freed name starts with a new layout and its ids from 1.
  Exec("CREATE TABLE Gone (ID AUTOINC, Qty INTEGER)");
  Exec("INSERT INTO Gone (Qty) VALUES (3)");
  EXPECT_EQ(Rows("Gone", "Qty"), (std::vector<std::string>{"1:3"}));
  // A protected table.
  Exec("CREATE TABLE Sec (ID AUTOINC, Qty INTEGER, PASSWORD 'pw')");
  // A protected table is dropped with its password after the name.
  Exec("DROP TABLE Sec PASSWORD 'pw'");
  EXPECT_FALSE(Table("Sec")->Exists());
}

// ---- blob and memo parameters

struct BlobTableCase {
  // One blob table layout: its creation options, and the password its statements and components
  // need.
  const char* label;
  const char* options;   // table options after the fields
  const char* password;  // for statements and the table component
  // True only for the plain layout. Compressed or encrypted tables must not hold the repeated text
  // as written.
  bool plainOnDisk;      // whether blob bytes are stored as they are
};

// Block sizes of 64 and 100 make the 150000-byte blob span many blocks.
const BlobTableCase kBlobTables[] = {
    {"plain", "", "", true},
    {"compressed", ", BLOBCOMPRESSIONLEVEL FASTEST, BLOBBLOCKSIZE 64", "", false},
    {"encrypted and compressed", ", PASSWORD 'pw', BLOBCOMPRESSIONLEVEL FASTEST", "pw", false},
    {"encrypted", ", PASSWORD 'pw', BLOBBLOCKSIZE 100", "pw", false},
};

// Sets a parameter, adding it when the text does not name it.
void BindBlob(TTarnQuery& q, const std::string& name, const std::string& bytes, FT type) {
  // FindParam gives null when the statement text does not name the parameter, and the parameter is
  // then added. The second INSERT below relies on this for "DATA", whose text names only :DATA2.
  TParam* p = q.Params().FindParam(name);
  if (!p) p = &q.Params().Add(name);
  p->SetValue(TVariant(bytes));
  p->DataType = type;
}

TEST_P(DdlOverTables, BlobAndMemoParametersReachTheBlobFiles) {
  // Quotes, a semicolon, CR LF line breaks and a "--" line in a memo parameter must arrive as
  // given, not parsed as SQL.
  const std::string note = "Line one with 'quotes' and \"double\" ones;\r\n-- not a comment\r\n";
  const std::string small = AwkwardBytes(200, 1);
  // Random bytes (which deflate stores as they are) followed by a run of repeated text, which it
  // cannot leave as it is.
  std::string large = AwkwardBytes(100000, 2);
  while (large.size() < 150000) large += "Invoice line 0042, twelve hours of work; ";
  // 64 bytes from inside the repeated run. The folder check searches the files for them.
  const std::string repeated = large.substr(120000, 64);
  // Data for the second row. It must not be replaced by the extra "DATA" parameter whose name
  // starts "DATA2".
  const std::string replaced = AwkwardBytes(7000, 4);
  for (const BlobTableCase& c : kBlobTables) {
    SCOPED_TRACE(c.label);
    std::string pw = *c.password ? std::string(" PASSWORD '") + c.password + "'" : "";
    // The same columns for each layout: the options are appended after the fields, and the table
    // is dropped at the end of each iteration.
    Exec(std::string("CREATE TABLE Docs (ID AUTOINC, Name STRING(10), Note MEMO, "
         "Data BLOB, Pic GRAPHIC") + c.options + ")");
    EXPECT_EQ(Exec("INSERT INTO Docs" + pw + " (Name, Note, Data, Pic) VALUES ('a', :NOTE, :DATA, :PIC)",
                   [&](TTarnQuery& q) {
                     BindBlob(q, "NOTE", note, FT::ftMemo);
                     BindBlob(q, "DATA", small, FT::ftBlob);
                     BindBlob(q, "PIC", large, FT::ftGraphic);
                   }),
              1);
    // A literal that looks like a marker stays text; a blob parameter's name that begins
    // another's does not take the other's data.
    Exec("INSERT INTO Docs" + pw + " (Name, Note, Data) VALUES ('b', '$Blob$Marker$DATA', :DATA2)",
         [&](TTarnQuery& q) {
           BindBlob(q, "DATA", small, FT::ftBlob);
           BindBlob(q, "DATA2", replaced, FT::ftBlob);
         });
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as inserted" : "after reopening");
      auto t = Table("Docs", c.password);
      t->Open();
      ASSERT_TRUE(Find(*t, "Name", TVariant("a")));
      EXPECT_EQ(BlobOf(*t, "Note"), note);
      EXPECT_EQ(t->FieldByName("Note")->AsString(), note);
      // Compared with == inside EXPECT_TRUE, so a failure does not print the binary contents.
      EXPECT_TRUE(BlobOf(*t, "Data") == small);
      EXPECT_TRUE(BlobOf(*t, "Pic") == large);
      ASSERT_TRUE(Find(*t, "Name", TVariant("b")));
      EXPECT_EQ(t->FieldByName("Note")->AsString(), "$Blob$Marker$DATA");
      EXPECT_TRUE(BlobOf(*t, "Data") == replaced);
      EXPECT_TRUE(t->FieldByName("Pic")->IsNull());
      t->Close();
      Reopen();
    }
    // Only the folder store keeps a table's files apart to search. For encrypted layouts, a slice
    // of the random part must not appear either.
    if (InFolder()) {
      EXPECT_EQ(FilesHold(repeated), c.plainOnDisk);
      if (*c.password) EXPECT_FALSE(FilesHold(large.substr(1000, 64))) << "stored unencrypted";
    }
    // UPDATE ... SET with a blob parameter, on every row the condition picks.
    EXPECT_EQ(Exec("UPDATE Docs" + pw + " SET Data = :NEW, Note = :TEXT WHERE Name <> 'zzz'",
                   [&](TTarnQuery& q) {
                     BindBlob(q, "NEW", large, FT::ftBlob);
                     BindBlob(q, "TEXT", "updated", FT::ftMemo);
                   }),
              2);
    // A blob parameter without a value empties the field.
    Exec("UPDATE Docs" + pw + " SET Pic = :NONE WHERE Name = 'a'", [&](TTarnQuery& q) {
      q.ParamByName("NONE").DataType = FT::ftBlob;
    });
    Reopen();
    auto t = Table("Docs", c.password);
    t->Open();
    // Checked on every record after a reopen: Data replaced, Note updated, Pic null.
    for (t->First(); !t->Eof(); t->Next()) {
      SCOPED_TRACE(t->FieldByName("Name")->AsString());
      EXPECT_TRUE(BlobOf(*t, "Data") == large);
      EXPECT_EQ(t->FieldByName("Note")->AsString(), "updated");
      EXPECT_TRUE(t->FieldByName("Pic")->IsNull());
    }
    t->Close();
    Exec("DROP TABLE Docs" + pw);
  }
}

TEST_P(DdlOverTables, BlobParametersReadBackThroughAQuery) {
  // A 4096-byte blob from seed 7 is inserted through a parameter and read back through a query's
  // result instead of a table component.
  Exec("CREATE TABLE Docs (ID AUTOINC, Name STRING(10), Data BLOB)");
  const std::string bytes = AwkwardBytes(4096, 7);
  Exec("INSERT INTO Docs (Name, Data) VALUES ('a', :DATA)",
       [&](TTarnQuery& q) { BindBlob(q, "DATA", bytes, FT::ftBlob); });
  TTarnQuery q;
  q.SetDatabaseName(dbName_);
  q.SQL().SetText("SELECT Name, Data FROM Docs WHERE Name = 'a'");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  // The blob stream comes from the query's own result field. Its size sets how many bytes are
  // read.
  auto s = q.CreateBlobStream(q.FieldByName("Data"), bmRead);
  std::string got(static_cast<size_t>(s->Size()), '\0');
  s->Read(got.data(), got.size());
  EXPECT_TRUE(got == bytes);
}

// Each suite runs once per store, named Folder and Container through StoreName.
INSTANTIATE_TEST_SUITE_P(Stores, DdlOverTables, ::testing::Values(Store::kFolder, Store::kContainer),
                         StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, AlterOverTables, ::testing::Values(Store::kFolder, Store::kContainer),
                         StoreName);

}  // namespace
}  // namespace ll::sql
