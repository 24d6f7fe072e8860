// ledgerlark-setup run as a program into temporary folders; what it wrote is read back through
// the engine's database and table components and checked against the business tables as the
// application expects them, and the demonstration invoices against their lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/currency.h"
#include "framework/core/date_time.h"
#include "tests/tools/ledgerlark_setup/setup_test_support.h"

namespace ll {
namespace {

using namespace setup_test;
namespace fs = std::filesystem;
using enum TFieldType;

// --- Schema of each version ---

struct VersionCase {
  // The text given to --schema-version; the run for "4.0.3" passes no option, so it checks the
  // default.
  const char* version;
  // Which set of fields and indexes the database of that version must hold, as built by FieldsOf
  // and IndexesOf.
  Layout layout;
};

class SchemaVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SchemaVersion, HoldsTheTablesFieldsIndexesAndVersionOfThatVersion) {
  const VersionCase& c = GetParam();
  TempFolder tmp;
  fs::path dir = tmp.path() / "data";
  std::vector<std::string> args = {dir.string()};
  // Only non-default versions pass the option, so the "4.0.3" case shows that a run without it
  // writes that version.
  if (std::string(c.version) != "4.0.3") args.insert(args.end(), {"--schema-version", c.version});
  RunResult r = RunSetup(args, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  fs::path file = dir / "Database.qdb";
  ASSERT_TRUE(fs::is_regular_file(file));
  // Nothing but the database is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // Opens read-only with kPassword; if the file is not encrypted with that password, this throws
  // and the test fails here.
  OpenDatabase db(file);
  EXPECT_TRUE(db.db().Encrypted());

  std::vector<ExpectedField> fields = FieldsOf(c.layout);
  std::vector<ExpectedIndex> indexes = IndexesOf(c.layout);
  for (const char* tableName : kTables) {
    SCOPED_TRACE(tableName);
    Table table(db, tableName);
    // Exactly the expected fields, each with its type, size and required flag.
    std::map<std::string, const db::TFieldDef*> stored;
    // Keyed by name so each expected field is found directly; the final size check then catches
    // any stored field not in the list.
    for (const db::TFieldDef& d : table->FieldDefs()) stored[d.Name] = &d;
    size_t expectedCount = 0;
    for (const ExpectedField& f : fields) {
      if (std::string(f.table) != tableName) continue;
      ++expectedCount;
      auto it = stored.find(f.name);
      if (it == stored.end()) {
        ADD_FAILURE() << "missing field " << f.name;
        continue;
      }
      EXPECT_EQ(it->second->DataType, f.type) << f.name;
      EXPECT_EQ(it->second->Size, f.size) << f.name;
      EXPECT_EQ(it->second->Required, f.required) << f.name;
    }
    // All expected fields were found, so an equal count means there is no extra field either.
    EXPECT_EQ(stored.size(), expectedCount);

    // Exactly the expected named indexes; the engine's own ones are on every field.
    std::map<std::string, const db::TIndexDef*> named;
    // Names starting with '@' or '$' belong to the engine and are left out, so only indexes the
    // application names are compared.
    for (const db::TIndexDef& d : table->IndexDefs())
      if (!IsEngineIndex(d.Name)) named[d.Name] = &d;
    size_t expectedIndexes = 0;
    for (const ExpectedIndex& x : indexes) {
      if (std::string(x.table) != tableName) continue;
      ++expectedIndexes;
      auto it = named.find(x.name);
      if (it == named.end()) {
        ADD_FAILURE() << "missing index " << x.name;
        continue;
      }
      EXPECT_TRUE(SameText(it->second->Fields, x.fields)) << x.name << ": " << it->second->Fields;
      // Only the unique bit is compared with the expectation.
      EXPECT_EQ((it->second->Options & ixUnique) != 0, x.unique) << x.name;
      // Neither descending nor case-insensitive may be set on any named index.
      EXPECT_EQ(it->second->Options & (ixDescending | ixCaseInsensitive), 0u) << x.name;
    }
    EXPECT_EQ(named.size(), expectedIndexes);
    EXPECT_TRUE(table->AutoIndexes());
    // The data module opens each table through its index.
    for (const ExpectedIndex& x : indexes)
      if (std::string(x.table) == tableName) {
        // Selecting each named index must succeed, as the application does when it opens the
        // table.
        EXPECT_NO_THROW(table->SetIndexName(x.name));
      }

    // Setting is the only table the run fills; its single row is checked through SettingVersion
    // below.
    if (std::string(tableName) != "Setting") {
      EXPECT_EQ(table->RecordCount(), 0);
    }
  }
  int rows = 0;
  EXPECT_EQ(SettingVersion(db, &rows), c.version);
  // Exactly one Setting row, the version, and nothing more.
  EXPECT_EQ(rows, 1);
  // Runs the external checker on the file when LL_TARNFS_PROGRAM is defined, and does nothing
  // otherwise.
  ExpectTarnfsCheckOk(file, tmp.path());
}

// "3.0" is older than every known version and still gets the 3.5.1 layout; "5.0" is newer than all
// and gets the current one.
INSTANTIATE_TEST_SUITE_P(
    Versions, SchemaVersion,
    ::testing::Values(VersionCase{"3.5.1", Layout::k351}, VersionCase{"4.0.0", Layout::k400},
                      VersionCase{"4.0.1", Layout::k400}, VersionCase{"4.0.2", Layout::kCurrent},
                      VersionCase{"4.0.3", Layout::kCurrent},
                      // Unknown texts take the layout of the newest version not after them.
                      VersionCase{"3.0", Layout::k351}, VersionCase{"5.0", Layout::kCurrent}),
    [](const auto& info) {
      // Test names may not contain dots, so "3.5.1" becomes "v3_5_1".
      std::string n = info.param.version;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return "v" + n;
    });

TEST(SetupDatabase, WithoutThePasswordItDoesNotOpen) {
  TempFolder tmp;
  ASSERT_EQ(RunSetup({tmp.path().string()}, tmp.path()).status, 0);
  // Any password other than kPassword must make opening throw.
  EXPECT_ANY_THROW(OpenDatabase db(tmp.path() / "Database.qdb", "WRONGPWD"));
}

// --- Demonstration data ---

struct LineRead {
  // Price and quantity as the engine returns them; a null quantity makes the line amount zero in
  // Recompute.
  double price;
  double quantity;
  bool quantityNull;
  bool taxable;
};

// The amounts recomputed here from the stored lines, written out on their own: line amount to
// the ten-thousandth, tax rounded per line to the cent with halves to even.
struct Recomputed {
  // total is the net without tax, even for inclusive prices.
  Currency total, tax, totalDue;
};

// Rebuilds the invoice amounts from the stored lines. Inclusive at 10%, a taxable line of 10 has a
// net of 9.0909, which rounds to 9.09, so its tax is 0.91; total is 10-0.91 = 9.09 and totalDue is
// 10. Exclusive at 12.5%, a line of 100 gives tax 12.50, total 100 and totalDue 112.50.
Recomputed Recompute(const std::vector<LineRead>& lines, double rate, bool inclusive) {
  Currency net, tax;
  for (const LineRead& l : lines) {
    // A line without a quantity counts as zero rather than as the price.
    Currency sub = l.quantityNull ? Currency() : Currency::FromDouble(l.price * l.quantity);
    net += sub;
    // Untaxed lines still add to the net, but add no tax.
    if (!l.taxable) continue;
    if (inclusive) {
      Currency lineNet = Currency::FromDouble(sub.ToDouble() * 100 / (100 + rate)).RoundTo(2);
      tax += sub - lineNet;
    } else {
      tax += Currency::FromDouble(sub.ToDouble() * rate / 100).RoundTo(2);
    }
  }
  // Inclusive line amounts already hold their tax, so it is taken back out of the net; exclusive
  // ones are net already.
  if (inclusive) net -= tax;
  return {net, tax, net + tax};
}

struct DemoCase {
  const char* name;
  std::vector<std::string> extraArgs;
  double rate;
  bool inclusive;
  // Selects which Invoice fields exist, so the Shipping check runs only on the current layout.
  Layout layout;
};

class DemoData : public ::testing::TestWithParam<DemoCase> {};

// Fixes the day the demo is generated for, so dates and the generated data do not depend on when
// the test runs.
constexpr const char* kToday = "2026-03-15";

TEST_P(DemoData, IsABelievableBusinessWhoseInvoicesAgreeWithTheirLines) {
  const DemoCase& c = GetParam();
  TempFolder tmp;
  std::vector<std::string> args = {tmp.path().string(), "--demo", "--today", kToday};
  args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
  RunResult r = RunSetup(args, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path file = tmp.path() / "Database.qdb";
  OpenDatabase db(file);
  // Must stay the same day as kToday, since the date checks compare against it.
  const TDateTime today = EncodeDate(2026, 3, 15);

  std::set<int> customerIndexes;
  {
    Table t(db, "Customers");
    // The demo customer count varies within this range; it is not a fixed number.
    EXPECT_GE(t->RecordCount(), 35);
    EXPECT_LE(t->RecordCount(), 45);
    for (t->First(); !t->Eof(); t->Next()) {
      customerIndexes.insert(t->FieldByName("Index")->AsInteger());
      EXPECT_FALSE(t->FieldByName("Name")->AsString().empty());
      EXPECT_FALSE(t->FieldByName("BillTo")->AsString().empty());
    }
  }
  std::map<int, int> jobCustomer;  // job Index -> customer Index
  {
    Table t(db, "Jobs");
    std::set<int> customersWithJobs;
    for (t->First(); !t->Eof(); t->Next()) {
      int customer = t->FieldByName("Customer")->AsInteger();
      EXPECT_TRUE(customerIndexes.count(customer)) << customer;
      customersWithJobs.insert(customer);
      jobCustomer[t->FieldByName("Index")->AsInteger()] = customer;
    }
    // Equal sets mean every customer has at least one job and every job belongs to a known
    // customer.
    EXPECT_EQ(customersWithJobs, customerIndexes);  // every customer has work with us
  }
  std::set<std::string> codes;
  int catalogue = 0;
  // Service and product codes go into one set, so a code used in both tables would make the size
  // check below fail.
  for (const char* name : {"Services", "Products"}) {
    Table t(db, name);
    catalogue += t->RecordCount();
    for (t->First(); !t->Eof(); t->Next()) codes.insert(t->FieldByName("Number")->AsString());
  }
  EXPECT_GE(catalogue, 55);
  EXPECT_LE(catalogue, 65);
  EXPECT_EQ(codes.size(), static_cast<size_t>(catalogue));

  std::map<int, std::vector<LineRead>> lines;
  {
    Table t(db, "Items");
    for (t->First(); !t->Eof(); t->Next()) {
      // Each line's item code must come from the services or products catalogue.
      EXPECT_TRUE(codes.count(t->FieldByName("Item")->AsString()));
      EXPECT_FALSE(t->FieldByName("Description")->AsString().empty());
      // Line amounts are whole cents, so tax is never worked out on a fraction of a cent.
      Currency sub = Currency::FromDouble(t->FieldByName("Price")->AsFloat() *
                                          t->FieldByName("Quantity")->AsFloat());
      // Price times quantity must land on a whole cent; a four-place amount such as 8.3325 would
      // fail.
      EXPECT_EQ(sub, sub.RoundTo(2));
      // Grouped by the line's Invoice field, which is matched against the invoice's Number below.
      lines[t->FieldByName("Invoice")->AsInteger()].push_back(
          {t->FieldByName("Price")->AsFloat(), t->FieldByName("Quantity")->AsFloat(),
           t->FieldByName("Quantity")->IsNull(), t->FieldByName("Tax")->AsBoolean()});
    }
  }

  int invoices = 0, quotes = 0, paid = 0, partlyPaid = 0, unpaid = 0;
  std::set<int> numbers;
  // Declared outside a block, since the Locate-free walk below and the final counts use it to the
  // end of the test.
  Table t(db, "Invoice");
  for (t->First(); !t->Eof(); t->Next()) {
    int number = t->FieldByName("Number")->AsInteger();
    SCOPED_TRACE("invoice " + std::to_string(number));
    numbers.insert(number);
    EXPECT_TRUE(customerIndexes.count(t->FieldByName("Customer")->AsInteger()));
    if (!t->FieldByName("Job")->IsNull()) {
      int job = t->FieldByName("Job")->AsInteger();
      ASSERT_TRUE(jobCustomer.count(job));
      EXPECT_EQ(jobCustomer[job], t->FieldByName("Customer")->AsInteger());
    }
    TDateTime date = t->FieldByName("InvoiceDate")->AsDateTime();
    EXPECT_LE(date, today);
    // Invoices go back at most 549 days from today.
    EXPECT_GE(date, today - 549);
    // An invoice number with no lines stops the test, since Recompute would have nothing to work
    // from.
    ASSERT_TRUE(lines.count(number)) << "an invoice without lines";

    // The rate and inclusive flag the demo was told to use must reproduce every stored total, tax
    // and totalDue.
    Recomputed want = Recompute(lines[number], c.rate, c.inclusive);
    Currency totalDue = t->FieldByName("TotalDue")->AsCurrency();
    EXPECT_GT(totalDue, Currency());
    EXPECT_EQ(t->FieldByName("Total")->AsCurrency(), want.total);
    EXPECT_EQ(t->FieldByName("Tax")->AsCurrency(), want.tax);
    EXPECT_EQ(totalDue, want.totalDue);
    // At a zero rate, inclusive or not, no line may carry tax.
    if (c.rate == 0) {
      EXPECT_EQ(want.tax, Currency());
    }

    Currency balance = t->FieldByName("Balance")->AsCurrency();
    bool quote = t->FieldByName("IsQuote")->AsBoolean();
    // Every record is either a quote or an invoice; the two counts are compared with the program's
    // summary at the end.
    quote ? ++quotes : ++invoices;
    // With no payment the balance is the whole amount due and there is no pay date; quotes are
    // never counted as unpaid.
    if (t->FieldByName("Paid")->IsNull()) {
      EXPECT_EQ(balance, totalDue);
      EXPECT_TRUE(t->FieldByName("PayDate")->IsNull());
      if (!quote) ++unpaid;
    } else {
      // A payment rounds the balance it leaves to the cent.
      EXPECT_FALSE(quote);
      Currency p = t->FieldByName("Paid")->AsCurrency();
      EXPECT_GT(p, Currency());
      EXPECT_LE(p, totalDue);
      // For example, a totalDue of 35.615 with 10 paid leaves a stored balance of 25.62, not
      // 25.615.
      EXPECT_EQ(balance, (totalDue - p).RoundTo(2));
      TDateTime payDate = t->FieldByName("PayDate")->AsDateTime();
      EXPECT_GE(payDate, date);
      EXPECT_LE(payDate, today);
      EXPECT_FALSE(t->FieldByName("PayType")->AsString().empty());
      // A payment that leaves a zero balance counts as fully paid; anything else counts as partly
      // paid.
      balance == Currency() ? ++paid : ++partlyPaid;
    }
    // Only a payment to a zero balance closes an invoice.
    EXPECT_EQ(t->FieldByName("Open")->AsBoolean(), balance != Currency());
    // Shipping exists only in the current layout, and the demo leaves it empty.
    if (c.layout == Layout::kCurrent) {
      EXPECT_TRUE(t->FieldByName("Shipping")->IsNull());
    }
  }
  // The demo always writes 300 records to Invoice, quotes included.
  EXPECT_EQ(invoices + quotes, 300);
  EXPECT_GT(quotes, 10);
  EXPECT_GT(paid, 50);
  EXPECT_GT(partlyPaid, 3);
  EXPECT_GT(unpaid, 3);
  // Every line belongs to an invoice.
  for (const auto& [number, ls] : lines) EXPECT_TRUE(numbers.count(number)) << number;

  // Reminders: some due today (alarm on, not done), others overdue, done or ahead.
  Table s(db, "Schedule");
  // In 3.5.1 the schedule date field is still named DateTime, as FieldsOf renames it.
  const char* dateField = c.layout == Layout::k351 ? "DateTime" : "SchedDate";
  int dueToday = 0, listed = 0, future = 0;
  for (s->First(); !s->Eof(); s->Next()) {
    // DateOf drops the time of day so an entry later today still equals today.
    TDateTime day = DateOf(s->FieldByName(dateField)->AsDateTime());
    // A reminder is due when its alarm is on and it is not done.
    bool due = s->FieldByName("Alarm")->AsBoolean() && !s->FieldByName("Done")->AsBoolean();
    if (due && day == today) ++dueToday;
    // listed counts due reminders for today and earlier; being larger than dueToday means at least
    // one is overdue.
    if (due && day <= today) ++listed;
    if (day > today) ++future;
  }
  EXPECT_GE(dueToday, 2);
  EXPECT_GT(listed, dueToday);
  EXPECT_GT(future, 3);

  // The program's summary on stdout must match the counts read back, for example "290 invoices, 10
  // quotations".
  EXPECT_NE(r.out.find(std::to_string(invoices) + " invoices, " + std::to_string(quotes) +
                       " quotations"),
            std::string::npos)
      << r.out;
  ExpectTarnfsCheckOk(file, tmp.path());
}

// With no tax options the demo uses 10% inclusive, which the cases without those flags expect;
// ZeroRate changes only the rate.
INSTANTIATE_TEST_SUITE_P(
    TaxAndVersions, DemoData,
    ::testing::Values(DemoCase{"InclusiveTen", {}, 10, true, Layout::kCurrent},
                      DemoCase{"ExclusiveTwelveAndAHalf",
                               {"--tax-exclusive", "--tax-rate", "12.5"}, 12.5, false,
                               Layout::kCurrent},
                      DemoCase{"ZeroRate", {"--tax-rate", "0"}, 0, true, Layout::kCurrent},
                      DemoCase{"Version351", {"--schema-version", "3.5.1"}, 10, true, Layout::k351},
                      DemoCase{"Version400", {"--schema-version", "4.0.0"}, 10, true, Layout::k400}),
    [](const auto& info) { return std::string(info.param.name); });

// The invoices and lines of a demonstration database as text, for comparing two of them.
std::string DumpInvoices(const fs::path& file) {
  // Reads every field of every record through AsString, joined with "|" and one line per record,
  // in the order the table returns them.
  OpenDatabase db(file);
  std::string dump;
  for (const char* name : {"Invoice", "Items", "Customers"}) {
    Table t(db, name);
    for (t->First(); !t->Eof(); t->Next()) {
      for (int i = 0; i < t->FieldCount(); ++i) dump += t->Fields(i)->AsString() + "|";
      dump += "\n";
    }
  }
  return dump;
}

// The generator is deterministic for a given --today: two runs for the same day must match byte
// for byte in the dump, and the next day must differ.
TEST(SetupDemo, TheSameDayAndSeedGiveTheSameDataAndAnotherDayMovesIt) {
  TempFolder tmp;
  fs::path a = tmp.path() / "a", b = tmp.path() / "b", later = tmp.path() / "later";
  ASSERT_EQ(RunSetup({a.string(), "--demo", "--today", kToday}, tmp.path()).status, 0);
  ASSERT_EQ(RunSetup({b.string(), "--demo", "--today", kToday}, tmp.path()).status, 0);
  ASSERT_EQ(RunSetup({later.string(), "--demo", "--today", "2026-03-16"}, tmp.path()).status, 0);
  std::string dumpA = DumpInvoices(a / "Database.qdb");
  EXPECT_EQ(dumpA, DumpInvoices(b / "Database.qdb"));
  EXPECT_NE(dumpA, DumpInvoices(later / "Database.qdb"));
}

// --- Replacing a database, and usage ---

TEST(SetupReplace, AnExistingDatabaseIsKeptWithoutForceAndReplacedWithIt) {
  TempFolder tmp;
  fs::path dir = tmp.path() / "data";
  // A 4.0.0 database, so the forced run below can be seen to replace it with the default 4.0.3.
  ASSERT_EQ(RunSetup({dir.string(), "--schema-version", "4.0.0"}, tmp.path()).status, 0);
  fs::path file = dir / "Database.qdb";
  std::string before = ReadAll(file);

  // Refusal is status 1, names --force on stderr, writes nothing to stdout and leaves the old
  // file's bytes unchanged.
  RunResult refused = RunSetup({dir.string(), "--demo"}, tmp.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(ReadAll(file), before);

  RunResult forced = RunSetup({dir.string(), "--force"}, tmp.path());
  ASSERT_EQ(forced.status, 0) << forced.err;
  OpenDatabase db(file);
  // The default version shows the file really was rewritten, not kept.
  EXPECT_EQ(SettingVersion(db), "4.0.3");
  // Still one file: the replacement leaves no temporary beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(SetupReplace, TheDatabaseNameIsMatchedWithoutRegardToCase) {
  TempFolder tmp;
  {
    // The stream is a temporary destroyed inside the block, so the file is closed before the
    // program runs.
    std::ofstream(tmp.path() / "DATABASE.QDB") << "somebody's data";
  }
  RunResult refused = RunSetup({tmp.path().string()}, tmp.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(ReadAll(tmp.path() / "DATABASE.QDB"), "somebody's data");
  // Refusing must not create a second, differently cased database either.
  EXPECT_FALSE(fs::exists(tmp.path() / "Database.qdb"));

  // Replaced under the name it already had, so no second database appears beside it.
  ASSERT_EQ(RunSetup({tmp.path().string(), "--force"}, tmp.path()).status, 0);
  // With --force, the existing name DATABASE.QDB is written over and no Database.qdb appears.
  EXPECT_FALSE(fs::exists(tmp.path() / "Database.qdb"));
  OpenDatabase db(tmp.path() / "DATABASE.QDB");
  EXPECT_EQ(SettingVersion(db), "4.0.3");
}

TEST(SetupReplace, TheNewDatabaseKeepsThePermissionsOfTheOneItReplaces) {
  TempFolder tmp;
  ASSERT_EQ(RunSetup({tmp.path().string()}, tmp.path()).status, 0);
  fs::path file = tmp.path() / "Database.qdb";
  // Read and write for the owner only, which the replacement must keep.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(RunSetup({tmp.path().string(), "--force"}, tmp.path()).status, 0);
  // Masked with perms::all so that only the permission bits are compared.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SetupTemporary, FilesOfKilledRunsAreRemovedThoseOfLiveRunsAndLinksAreNot) {
  TempFolder tmp;
  // A process that is gone: a child that has exited and been waited for.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The temporary name the program uses: the database name, ".setup-", the writer's pid and
  // ".tmp".
  auto temporary = [&](long pid) {
    return tmp.path() / ("Database.qdb.setup-" + std::to_string(pid) + ".tmp");
  };
  // The journal beside a temporary has the same name with "_journal" added.
  auto journal = [&](long pid) { return fs::path(temporary(pid).string() + "_journal"); };
  std::ofstream(temporary(gone)) << "left by a killed run";
  std::ofstream(journal(gone)) << "its page journal";
  // The test's own pid is alive, so these two files stand for a run still in progress and must
  // survive.
  std::ofstream(temporary(::getpid())) << "being written";
  std::ofstream(journal(::getpid())) << "its page journal";
  RunResult r = RunSetup({tmp.path().string()}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The dead pid's temporary and its journal must both be gone after the run.
  EXPECT_FALSE(fs::exists(temporary(gone)));
  EXPECT_FALSE(fs::exists(journal(gone)));
  EXPECT_TRUE(fs::exists(temporary(::getpid())));
  EXPECT_TRUE(fs::exists(journal(::getpid())));
  EXPECT_TRUE(fs::exists(tmp.path() / "Database.qdb"));
}

// Help succeeds with status 0 and names every option and the DIR argument.
TEST(SetupUsage, HelpDescribesTheOptions) {
  TempFolder tmp;
  RunResult r = RunSetup({"--help"}, tmp.path());
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--demo", "--schema-version", "--force", "DIR"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// One invalid command line; its name becomes the test name.
struct BadUsage {
  const char* name;
  std::vector<std::string> args;  // "DIR" stands for the temporary folder's "data"
};

class SetupBadUsage : public ::testing::TestWithParam<BadUsage> {};

// Usage errors exit with 2, distinct from the 1 used when the program refuses to overwrite or
// finds a file in place of a folder.
TEST_P(SetupBadUsage, FailsWithAReasonAndWritesNothing) {
  TempFolder tmp;
  fs::path dir = tmp.path() / "data";
  std::vector<std::string> args;
  // Replaces the "DIR" placeholder with the real folder, leaving every other argument as written.
  for (const std::string& a : GetParam().args) args.push_back(a == "DIR" ? dir.string() : a);
  RunResult r = RunSetup(args, tmp.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(r.out, "");
  // Nothing is created: the folder gets no database at all.
  EXPECT_FALSE(fs::exists(dir / "Database.qdb"));
}

// The cases cover options missing their value, values that fail to parse, out-of-range values, and
// options that may not be combined, such as --demo with --invoices, --jobs without the bulk
// options, or fewer jobs than customers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupBadUsage,
    ::testing::Values(BadUsage{"NoFolder", {"--demo"}},
                      BadUsage{"TwoFolders", {"DIR", "other"}},
                      BadUsage{"UnknownOption", {"DIR", "--demos"}},
                      BadUsage{"VersionWithoutValue", {"DIR", "--schema-version"}},
                      BadUsage{"EmptyVersion", {"DIR", "--schema-version", ""}},
                      BadUsage{"RateNotANumber", {"DIR", "--demo", "--tax-rate", "ten"}},
                      BadUsage{"RateOutOfRange", {"DIR", "--demo", "--tax-rate", "150"}},
                      BadUsage{"ImpossibleDay", {"DIR", "--demo", "--today", "2026-02-30"}},
                      BadUsage{"DayWithTrailingText", {"DIR", "--today", "2026-02-03x"}},
                      BadUsage{"DemoAndBulk", {"DIR", "--demo", "--invoices", "10"}},
                      BadUsage{"NoInvoices", {"DIR", "--invoices", "0"}},
                      BadUsage{"CustomersNotANumber", {"DIR", "--customers", "many"}},
                      BadUsage{"InvoicesWithoutValue", {"DIR", "--invoices"}},
                      BadUsage{"JobsWithoutBulk", {"DIR", "--jobs", "10"}},
                      BadUsage{"FewerJobsThanCustomers", {"DIR", "--customers", "10", "--jobs", "9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain file given as the folder is a run-time failure with status 1, and its contents are left
// alone.
TEST(SetupUsage, AFileWhereTheFolderShouldBeIsAnError) {
  TempFolder tmp;
  fs::path notAFolder = tmp.path() / "plain";
  std::ofstream(notAFolder) << "x";
  RunResult r = RunSetup({notAFolder.string()}, tmp.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(ReadAll(notAFolder), "x");
}

// --- Where the database goes ---

// Runs the program from `cwd`, as a user types it there.
RunResult RunSetupIn(const std::vector<std::string>& args, const fs::path& cwd,
                     const fs::path& scratch) {
  // Changes into cwd first, so relative forms such as "." and "./a/./b/" resolve against it.
  // Unlike Run, it does not set XDG_CONFIG_HOME.
  std::string command = "cd " + Quote(cwd.string()) + " && " + Quote(LL_SETUP_PROGRAM);
  for (const std::string& a : args) command += " " + Quote(a);
  fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  int raw = std::system(command.c_str());
  RunResult r;
  // A run killed by a signal reports -1 rather than an exit code.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

struct PathCase {
  const char* name;
  // "ABS" is replaced by an absolute path inside the test, so that case does not depend on cwd.
  const char* given;     // "ABS" stands for the absolute path of the working folder's "abs"
  const char* expected;  // the database file, relative to the working folder
};

class SetupPaths : public ::testing::TestWithParam<PathCase> {};

// "./" once wrote /Database.qdb into the root and "." failed: every form of a folder must put
// the database into that folder and nowhere else.
TEST_P(SetupPaths, TheDatabaseLandsInTheFolderAskedFor) {
  // Each case works inside its own "work" folder under a fresh temporary folder.
  const PathCase& c = GetParam();
  TempFolder tmp;
  fs::path work = tmp.path() / "work";
  fs::create_directories(work);
  std::error_code ec;
  // Records whether /Database.qdb already exists and when it was written; a missing file sets ec.
  auto rootBefore = fs::last_write_time("/Database.qdb", ec);
  bool rootHadOne = !ec;
  // Only "ABS" is replaced; the other forms reach the program exactly as written.
  std::string given = std::string(c.given) == "ABS" ? (work / "abs").string() : c.given;
  RunResult r = RunSetupIn({given}, work, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path file = work / c.expected;
  EXPECT_TRUE(fs::is_regular_file(file)) << file;
  // The program's output must name the database it wrote, for example "a/b/Database.qdb" for the
  // a/b case.
  EXPECT_NE(r.out.find(c.expected == std::string("Database.qdb") ? "Database.qdb" : c.expected),
            std::string::npos) << r.out;
  // Nothing else was written: the database and its folders only.
  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(work); it != fs::recursive_directory_iterator();
       ++it)
    if (it->is_regular_file()) ++files;
  // Exactly one regular file under work, so any directories the run created hold only the
  // database.
  EXPECT_EQ(files, 1u);
  // A /Database.qdb that was already there must be untouched; one that was absent must still be
  // absent.
  if (rootHadOne) {
    EXPECT_EQ(fs::last_write_time("/Database.qdb", ec), rootBefore);
  } else {
    EXPECT_FALSE(fs::exists("/Database.qdb"));
  }
  OpenDatabase db(file);
  EXPECT_EQ(SettingVersion(db), "4.0.3");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SetupPaths,
    ::testing::Values(PathCase{"Dot", ".", "Database.qdb"},
                      PathCase{"DotSlash", "./", "Database.qdb"},
                      PathCase{"DotSlashDot", "./.", "Database.qdb"},
                      PathCase{"SubWithSlash", "sub/", "sub/Database.qdb"},
                      PathCase{"Relative", "a/b", "a/b/Database.qdb"},
                      PathCase{"RelativeThroughDot", "./a/./b/", "a/b/Database.qdb"},
                      PathCase{"Absolute", "ABS", "abs/Database.qdb"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Generated books in bulk ---

TEST(SetupBulk, AJobCountIsSpreadEvenlyOverTheCustomers) {
  // 101 jobs over 40 customers is 2 each with 21 left over, so 21 customers get 3 and 19 get 2.
  TempFolder tmp;
  RunResult r = RunSetup({tmp.path().string(), "--customers", "40", "--jobs", "101", "--today",
                          kToday},
                         tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  OpenDatabase db(tmp.path() / "Database.qdb");
  std::map<int, int> perCustomer;
  {
    Table t(db, "Jobs");
    EXPECT_EQ(t->RecordCount(), 101);
    for (t->First(); !t->Eof(); t->Next()) ++perCustomer[t->FieldByName("Customer")->AsInteger()];
  }
  // 40 distinct customers in Jobs means none was left without a job.
  EXPECT_EQ(perCustomer.size(), 40u);
  for (const auto& [customer, jobs] : perCustomer) {
    EXPECT_GE(jobs, 2) << customer;
    EXPECT_LE(jobs, 3) << customer;
  }
  // Every invoice's job is one of its customer's.
  std::map<int, int> jobCustomer;
  {
    Table t(db, "Jobs");
    for (t->First(); !t->Eof(); t->Next())
      jobCustomer[t->FieldByName("Index")->AsInteger()] = t->FieldByName("Customer")->AsInteger();
  }
  Table t(db, "Invoice");
  // With only --customers and --jobs given, the run writes 400 invoices.
  EXPECT_EQ(t->RecordCount(), 400);
  for (t->First(); !t->Eof(); t->Next()) {
    // Invoices without a job are skipped; the rest must name a job of their own customer.
    if (t->FieldByName("Job")->IsNull()) continue;
    EXPECT_EQ(jobCustomer[t->FieldByName("Job")->AsInteger()], t->FieldByName("Customer")->AsInteger());
  }
}

TEST(SetupBulk, BooksOfTheAskedSizeWhoseInvoicesAgreeWithTheirLines) {
  TempFolder tmp;
  // Sizes given on the command line; the counts below are checked against them.
  const int kInvoices = 2000, kCustomers = 150;
  RunResult r = RunSetup({tmp.path().string(), "--invoices", std::to_string(kInvoices),
                          "--customers", std::to_string(kCustomers), "--today", kToday},
                         tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  fs::path file = tmp.path() / "Database.qdb";
  OpenDatabase db(file);
  const TDateTime today = EncodeDate(2026, 3, 15);

  std::set<int> customers;
  {
    Table t(db, "Customers");
    EXPECT_EQ(t->RecordCount(), kCustomers);
    for (t->First(); !t->Eof(); t->Next()) {
      customers.insert(t->FieldByName("Index")->AsInteger());
      EXPECT_FALSE(t->FieldByName("Name")->AsString().empty());
    }
  }
  std::map<int, int> jobCustomer;
  {
    Table t(db, "Jobs");
    // One to three per customer: about two.
    EXPECT_GE(t->RecordCount(), kCustomers * 17 / 10);
    EXPECT_LE(t->RecordCount(), kCustomers * 23 / 10);
    for (t->First(); !t->Eof(); t->Next()) {
      int customer = t->FieldByName("Customer")->AsInteger();
      EXPECT_TRUE(customers.count(customer));
      jobCustomer[t->FieldByName("Index")->AsInteger()] = customer;
    }
  }
  std::map<int, std::vector<LineRead>> lines;
  {
    Table t(db, "Items");
    // About three lines per invoice: between 2000*27/10 = 5400 and 2000*33/10 = 6600.
    EXPECT_GE(t->RecordCount(), kInvoices * 27 / 10);
    EXPECT_LE(t->RecordCount(), kInvoices * 33 / 10);
    for (t->First(); !t->Eof(); t->Next()) {
      EXPECT_FALSE(t->FieldByName("Description")->AsString().empty());
      lines[t->FieldByName("Invoice")->AsInteger()].push_back(
          {t->FieldByName("Price")->AsFloat(), t->FieldByName("Quantity")->AsFloat(),
           t->FieldByName("Quantity")->IsNull(), t->FieldByName("Tax")->AsBoolean()});
    }
  }
  // Mismatches are counted, so a single expectation at the end covers all 2000 invoices.
  int quotes = 0, paid = 0, mismatches = 0;
  std::set<int> numbers;
  Table t(db, "Invoice");
  EXPECT_EQ(t->RecordCount(), kInvoices);
  for (t->First(); !t->Eof(); t->Next()) {
    int number = t->FieldByName("Number")->AsInteger();
    // insert reports false on a repeated number, so every invoice number must be unique.
    EXPECT_TRUE(numbers.insert(number).second) << number;
    EXPECT_TRUE(customers.count(t->FieldByName("Customer")->AsInteger()));
    if (!t->FieldByName("Job")->IsNull()) {
      EXPECT_EQ(jobCustomer[t->FieldByName("Job")->AsInteger()],
                t->FieldByName("Customer")->AsInteger());
    }
    TDateTime date = t->FieldByName("InvoiceDate")->AsDateTime();
    EXPECT_LE(date, today);
    ASSERT_TRUE(lines.count(number)) << "invoice " << number << " has no lines";
    // The bulk run passes no tax options, so 10% inclusive is assumed here.
    Recomputed want = Recompute(lines[number], 10, true);
    Currency totalDue = t->FieldByName("TotalDue")->AsCurrency();
    if (t->FieldByName("Total")->AsCurrency() != want.total ||
        t->FieldByName("Tax")->AsCurrency() != want.tax || totalDue != want.totalDue)
      ++mismatches;
    Currency balance = t->FieldByName("Balance")->AsCurrency();
    if (t->FieldByName("IsQuote")->AsBoolean()) ++quotes;
    if (t->FieldByName("Paid")->IsNull()) {
      EXPECT_EQ(balance, totalDue);
    } else {
      ++paid;
      EXPECT_EQ(balance, (totalDue - t->FieldByName("Paid")->AsCurrency()).RoundTo(2));
      EXPECT_GE(t->FieldByName("PayDate")->AsDateTime(), date);
    }
    EXPECT_EQ(t->FieldByName("Open")->AsBoolean(), balance != Currency());
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(static_cast<int>(numbers.size()), kInvoices);
  // More than 200 quotes and more than 1000 paid invoices among the 2000.
  EXPECT_GT(quotes, kInvoices / 10);
  EXPECT_GT(paid, kInvoices / 2);
  for (const auto& [number, ls] : lines) EXPECT_TRUE(numbers.count(number)) << number;
  // The indexes were sorted at the end of the load: a lookup by number finds the invoice.
  EXPECT_TRUE(t->Locate("Number", {TVariant(1000 + kInvoices / 2)}, 0));
  EXPECT_EQ(t->FieldByName("Number")->AsInteger(), 1000 + kInvoices / 2);
  // The summary on stdout must report the customer count asked for.
  EXPECT_NE(r.out.find(std::to_string(kCustomers) + " customers"), std::string::npos) << r.out;
  ExpectTarnfsCheckOk(file, tmp.path());
}

}  // namespace
}  // namespace ll
