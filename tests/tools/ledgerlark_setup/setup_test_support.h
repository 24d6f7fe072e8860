// Shared by the ledgerlark-setup tests: running the program (and tarnfs) into temporary
// folders, opening what it wrote through the engine, and the business tables as the application
// expects them at each version.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"

namespace ll::setup_test {

namespace fs = std::filesystem;
using enum TFieldType;

// The password every database here is opened with, by OpenDatabase by default and by the tarnfs
// check.
inline constexpr const char* kPassword = "QZWNR5TP";

// --- Running the program ---

struct RunResult {
  // Stays -1 when the program did not exit normally.
  int status = -1;
  std::string out;
  std::string err;
};

// Wraps the text in single quotes for the shell, turning each embedded quote into '\'' so that
// it's becomes 'it'\''s'; the shell then passes every character literally.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates a fresh, uniquely named folder under the system temporary folder and deletes it, with
// everything inside, when destroyed. Errors during removal are ignored.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ll_setup_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX of the pattern in place, which is why the string's own buffer is
    // passed.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs the program through the shell with every argument quoted. stdout and stderr go to files in
// scratch, which are read back; each run overwrites the previous files there.
inline RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const fs::path& scratch) {
  // The options store of the run is the scratch folder's, never the user's own.
  std::string command = "XDG_CONFIG_HOME=" + Quote((scratch / "config").string()) + " " + Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

// LL_SETUP_PROGRAM is the path of the program under test, set when the tests are built.
inline RunResult RunSetup(const std::vector<std::string>& args, const fs::path& scratch) {
  return Run(LL_SETUP_PROGRAM, args, scratch);
}

// --- Reading the database back ---

// A connected database component under a name of its own, so tests never share one.
class OpenDatabase {
 public:
  // Every instance gets a new name from a counter shared by all instances, because Table finds its
  // database by that name; two open databases under one name would clash.
  explicit OpenDatabase(const fs::path& file, const std::string& password = kPassword) {
    static std::atomic<int> counter{0};
    name_ = "SetupCheck" + std::to_string(++counter);
    db_.SetDatabaseName(name_);
    db_.SetDatabaseFileName(file.string());
    db_.SetPassword(password);
    db_.SetReadOnly(true);
    db_.Open();
  }
  // Exceptions from Close are swallowed so a destructor never throws.
  ~OpenDatabase() {
    try {
      db_.Close();
    } catch (...) {
      // Opened read-only: closing writes nothing.
    }
  }
  const std::string& name() const { return name_; }
  TTarnDatabase& db() { return db_; }

 private:
  std::string name_;
  TTarnDatabase db_;
};

// Opens one table read-only through the database's name. The OpenDatabase it was given must stay
// open while the Table is used.
class Table {
 public:
  Table(const OpenDatabase& db, const std::string& name) {
    t_.SetDatabaseName(db.name());
    t_.SetTableName(name);
    t_.SetReadOnly(true);
    t_.Open();
  }
  ~Table() {
    try {
      t_.Close();
    } catch (...) {
      // Opened read-only: closing writes nothing.
    }
  }
  // Gives direct access to the engine table, so tests write t->First() and t->FieldByName(...).
  TTarnTable* operator->() { return &t_; }
  TTarnTable& operator*() { return t_; }

 private:
  TTarnTable t_;
};

// --- The business tables as the application opens them ---

struct ExpectedField {
  const char* table;
  const char* name;
  TFieldType type;
  // Size is checked only as stored: 0 for the types that carry no length here.
  int size;
  bool required;
};

// Version 4.0.2 and later.
inline const ExpectedField kCurrentFields[] = {
    {"Customers", "Name", ftString, 64, false},      {"Customers", "Address", ftString, 32, false},
    {"Customers", "Suburb", ftString, 32, false},    {"Customers", "State", ftString, 5, false},
    {"Customers", "Post", ftString, 12, false},      {"Customers", "Contact", ftString, 64, false},
    {"Customers", "Phone", ftString, 32, false},     {"Customers", "Fax", ftString, 32, false},
    {"Customers", "Email", ftString, 64, false},     {"Customers", "Index", ftAutoInc, 0, false},
    {"Customers", "BillTo", ftString, 64, false},    {"Customers", "BillAddress", ftString, 32, false},
    {"Customers", "BillSuburb", ftString, 32, false}, {"Customers", "BillState", ftString, 5, false},
    {"Customers", "BillPost", ftString, 12, false},  {"Customers", "ABN", ftString, 32, false},
    {"Jobs", "JobNumber", ftFloat, 0, false},        {"Jobs", "Customer", ftInteger, 0, true},
    {"Jobs", "Detail", ftString, 64, false},         {"Jobs", "Address", ftString, 32, false},
    {"Jobs", "Suburb", ftString, 32, false},         {"Jobs", "State", ftString, 5, false},
    {"Jobs", "Post", ftString, 12, false},           {"Jobs", "Index", ftAutoInc, 0, false},
    {"Invoice", "Number", ftInteger, 0, true},       {"Invoice", "Customer", ftInteger, 0, true},
    {"Invoice", "Job", ftInteger, 0, false},         {"Invoice", "InvoiceDate", ftDate, 0, false},
    {"Invoice", "Month", ftString, 10, false},       {"Invoice", "JobType", ftString, 10, false},
    {"Invoice", "Total", ftCurrency, 0, false},      {"Invoice", "Tax", ftCurrency, 0, false},
    {"Invoice", "TotalDue", ftCurrency, 0, false},   {"Invoice", "Paid", ftCurrency, 0, false},
    {"Invoice", "PayDate", ftDate, 0, false},        {"Invoice", "PayType", ftString, 10, false},
    {"Invoice", "PayInfo", ftString, 20, false},     {"Invoice", "Balance", ftCurrency, 0, false},
    {"Invoice", "PrintBatch", ftBoolean, 0, false},  {"Invoice", "Note", ftString, 64, false},
    {"Invoice", "Open", ftBoolean, 0, false},        {"Invoice", "OrderNumber", ftString, 16, false},
    {"Invoice", "DueDate", ftDate, 0, false},        {"Invoice", "IsQuote", ftBoolean, 0, false},
    {"Invoice", "Index", ftAutoInc, 0, false},       {"Invoice", "Discount", ftCurrency, 0, false},
    {"Invoice", "Deposit", ftCurrency, 0, false},    {"Invoice", "Shipping", ftCurrency, 0, false},
    {"Items", "Index", ftAutoInc, 0, false},         {"Items", "Invoice", ftInteger, 0, true},
    {"Items", "Item", ftString, 5, false},           {"Items", "Description", ftMemo, 0, false},
    {"Items", "Quantity", ftFloat, 0, false},        {"Items", "Price", ftCurrency, 0, false},
    {"Items", "Tax", ftBoolean, 0, false},
    {"Services", "Number", ftString, 5, false},      {"Services", "Description", ftString, 512, false},
    {"Services", "Price", ftCurrency, 0, false},     {"Services", "Tax", ftBoolean, 0, false},
    {"Services", "Index", ftAutoInc, 0, false},
    {"Products", "Number", ftString, 5, false},      {"Products", "Description", ftString, 128, false},
    {"Products", "Price", ftCurrency, 0, false},     {"Products", "Tax", ftBoolean, 0, false},
    {"Products", "InStock", ftFloat, 0, false},      {"Products", "Index", ftAutoInc, 0, false},
    {"Schedule", "SchedDate", ftDate, 0, false},     {"Schedule", "Description", ftString, 256, false},
    {"Schedule", "Alarm", ftBoolean, 0, false},      {"Schedule", "Done", ftBoolean, 0, false},
    {"Schedule", "Index", ftAutoInc, 0, false},
    {"Setting", "SettingName", ftString, 25, false}, {"Setting", "SettingValueStr", ftString, 128, false},
    {"Setting", "SetingValueFlt", ftFloat, 0, false}, {"Setting", "Index", ftAutoInc, 0, false},
};

// The tables every schema version is checked for, the only place that drives the per-table loop.
inline const char* const kTables[] = {"Customers", "Jobs",     "Invoice",  "Items",
                               "Services",  "Products", "Schedule", "Setting"};

struct ExpectedIndex {
  const char* table;
  const char* name;
  // Field names separated by ';', in key order, as in "Customer;JobNumber".
  const char* fields;
  bool unique;
};

// The named indexes of 4.0.0 and later, at most one per table in this list.
inline const ExpectedIndex kCurrentIndexes[] = {
    {"Customers", "CustomerIndex", "Name", false},
    {"Jobs", "Job2Customer", "Customer;JobNumber", false},
    {"Invoice", "InvoiceIndex", "Number", true},
    {"Items", "Item2Invoice", "Invoice;Index", false},
    {"Services", "ServiceIndex", "Number", true},
    {"Products", "ProductIndex", "Number", true},
    {"Schedule", "DateIndex", "SchedDate", false},
};

// k351 is 3.5.1, k400 covers 4.0.0 and 4.0.1, and kCurrent covers 4.0.2 onwards.
enum class Layout { k351, k400, kCurrent };

// The fields a database of `layout` holds: what the upgrade adds or changes is not there yet.
inline std::vector<ExpectedField> FieldsOf(Layout layout) {
  // Starts from the current fields and works backwards. k400 drops Invoice's Discount, Deposit and
  // Shipping; k351 also makes Items.Description a 255-character string and names Schedule's date
  // DateTime, typed ftDateTime.
  std::vector<ExpectedField> fields;
  // Each entry is copied, so the edits below never change kCurrentFields.
  for (ExpectedField f : kCurrentFields) {
    std::string table = f.table, name = f.name;
    if (layout != Layout::kCurrent && table == "Invoice" &&
        (name == "Discount" || name == "Deposit" || name == "Shipping"))
      continue;
    if (layout == Layout::k351 && table == "Items" && name == "Description") {
      f.type = ftString;
      f.size = 255;
    }
    if (layout == Layout::k351 && table == "Schedule" && name == "SchedDate") {
      f.name = "DateTime";
      f.type = ftDateTime;
    }
    fields.push_back(f);
  }
  return fields;
}

inline std::vector<ExpectedIndex> IndexesOf(Layout layout) {
  // A 3.5.1 database has no named indexes at all.
  if (layout == Layout::k351) return {};
  return {std::begin(kCurrentIndexes), std::end(kCurrentIndexes)};
}

inline bool IsEngineIndex(const std::string& name) {
  // An empty name is never treated as an engine index.
  return !name.empty() && (name[0] == '@' || name[0] == '$');
}

inline std::string SettingVersion(const OpenDatabase& db, int* rows = nullptr) {
  Table setting(db, "Setting");
  if (rows) *rows = setting->RecordCount();
  if (!setting->Locate("SettingName", TVariant(std::string("Version")), 0)) return "<none>";
  return setting->FieldByName("SettingValueStr")->AsString();
}

inline void ExpectTarnfsCheckOk(const fs::path& file, const fs::path& scratch) {
#ifdef LL_TARNFS_PROGRAM
  // The checker gets the same password and must exit with 0 and print exactly "ok" on one line.
  RunResult r = Run(LL_TARNFS_PROGRAM, {"check", file.string(), "--password", kPassword}, scratch);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok\n");
#else
  (void)file;
  (void)scratch;
#endif
}

}  // namespace ll::setup_test
