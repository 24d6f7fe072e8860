/*
 * Tests the table component, each fixture test working in a fresh in-memory database.
 * CreateCustomers defines and creates the Customers table with automatic indexes. AddCustomer and
 * Names append rows and read them back in the current index, range or filter order. The tests
 * cover create, open, append, index choice, locate and lookup, filters, ranges, bookmarks,
 * read-only and encrypted tables, blob streams, index-build progress and restructuring, checking
 * both the results and the exact error texts. Most error checks call inside try, FAIL if nothing
 * was thrown, and compare what() in the catch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

// Every test works in its own memory database, so tables never leak between tests.
std::string FreshDatabaseName() {
  // Shared by all tests in the process, so calls return "MemTest1", "MemTest2" and so on, never
  // the same name twice.
  static std::atomic<int> n{0};
  return "MemTest" + std::to_string(++n);
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormats();
    db_.SetDatabaseName(FreshDatabaseName());
    // Set before Open: the in-memory flag is part of the connection.
    db_.SetInMemory(true);
    db_.Open();
  }

  // Customers(Name string 64, City string 32, Balance currency, Index autoinc) with automatic
  // indexes and "CustomerIndex" on Name.
  void CreateCustomers(TTarnTable& t) {
    t.SetDatabaseName(db_.DatabaseName());
    t.SetTableName("Customers");
    t.FieldDefs().Add("Name", TFieldType::ftString, 64);
    t.FieldDefs().Add("City", TFieldType::ftString, 32);
    t.FieldDefs().Add("Balance", TFieldType::ftCurrency);
    t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
    t.IndexDefs().Add("CustomerIndex", "Name");
    // With automatic indexes on, the created table also carries the "@Index" and "@@Name" indexes
    // seen in AutomaticIndexesAndIndexFieldNames.
    t.SetAutoIndexes(true);
    // Only creates the table; callers still have to Open it.
    t.CreateTable();
  }

  void AddCustomer(TTarnTable& t, const std::string& name, const std::string& city,
                   double balance) {
    t.Append();
    t.FieldByName("Name")->SetAsString(name);
    // An empty city is not assigned at all, so the field keeps no value.
    if (!city.empty()) t.FieldByName("City")->SetAsString(city);
    t.FieldByName("Balance")->SetAsFloat(balance);
    t.Post();
  }

  // Walks from First to Eof in the current order and leaves the cursor at the end.
  std::vector<std::string> Names(TTarnTable& t) {
    std::vector<std::string> names;
    t.First();
    while (!t.Eof()) {
      names.push_back(t.FieldByName("Name")->AsString());
      t.Next();
    }
    return names;
  }

  TTarnDatabase db_;
};

TEST_F(TableTest, CreateOpenAppendAndBrowse) {
  TTarnTable t;
  CreateCustomers(t);
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.RecordCount(), 0);
  // On an empty table RecNo is 0, and Bof and Eof are both true.
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  AddCustomer(t, "Smith", "Perth", 10);
  AddCustomer(t, "Adams", "Sydney", 20.5);
  AddCustomer(t, "Jones", "", 0);
  EXPECT_EQ(t.RecordCount(), 3);
  // First index: the id column, insertion order.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Smith", "Adams", "Jones"}));
  t.SetIndexName("CustomerIndex");
  // CustomerIndex sorts by Name.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"Adams", "Jones", "Smith"}));
  // The autoinc field stays last in the definitions.
  EXPECT_EQ(t.FieldDefs()[t.FieldDefs().Count() - 1].Name, "Index");
  EXPECT_EQ(t.FieldDefs()[t.FieldDefs().Count() - 1].DataType, TFieldType::ftAutoInc);
}

TEST_F(TableTest, AutomaticIndexesAndIndexFieldNames) {
  TTarnTable t;
  CreateCustomers(t);
  // Set before Open, so the index is chosen from the field list when the table opens.
  t.SetIndexFieldNames("Name");
  t.Open();
  std::vector<std::string> names = t.GetIndexNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "@Index"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "@@Name"), names.end());
  EXPECT_TRUE(t.AutoIndexes());
  AddCustomer(t, "b", "", 0);
  AddCustomer(t, "B", "", 0);
  AddCustomer(t, "a", "", 0);
  // Four names that differ only in case, added in the order b, B, a, A.
  AddCustomer(t, "A", "", 0);
  // The case-sensitive "@Name" index (or "CustomerIndex", which comes first), never "@@Name":
  // upper case sorts apart from lower case.
  std::vector<std::string> order = Names(t);
  EXPECT_EQ(t.IndexFieldCount(), 1);
  EXPECT_EQ(t.IndexFields(0)->FieldName(), "Name");
  // Choosing by index name clears IndexFieldNames, as the next check shows.
  t.SetIndexName("@@Name");
  std::vector<std::string> ci = Names(t);
  EXPECT_NE(order, ci);
  EXPECT_EQ(t.IndexFieldNames(), "");
  // The field list is matched ignoring case, gives the same order as before, and clears IndexName.
  t.SetIndexFieldNames("name");
  EXPECT_EQ(Names(t), order);
  EXPECT_EQ(t.IndexName(), "");
  try {
    // No index covers City then Balance, so the set fails.
    t.SetIndexFieldNames("City;Balance");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Index for fields \"City;Balance\" does not exist.");
  }
  // The failed set leaves no field list selected.
  EXPECT_EQ(t.IndexFieldNames(), "");
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "B", "a", "A"}));  // back in id order
}

TEST_F(TableTest, OpeningWithAnUnknownIndexFails) {
  TTarnTable t;
  CreateCustomers(t);
  // An unknown index name is accepted here and only rejected at Open.
  t.SetIndexName("Nope");
  try {
    t.Open();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTarnDataSet.InternalOpen - Invalid index name 'Nope'");
  }
  // A failed open leaves the table inactive.
  EXPECT_FALSE(t.Active());
  // A field list with no matching index is likewise rejected only at Open.
  t.SetIndexFieldNames("City;Name");
  try {
    t.Open();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTarnDataSet.InternalOpen - Invalid index field names 'City;Name'");
  }
  TTarnTable missing;
  missing.SetDatabaseName(db_.DatabaseName());
  missing.SetTableName("Missing");
  try {
    missing.Open();
    FAIL();
  } catch (const Exception& e) {
    // This prefix spells TTarnDataset with a lower-case s, unlike the InternalOpen texts; the
    // compare is exact.
    EXPECT_STREQ(e.what(), "TTarnDataset.OpenTable - table \"Missing\" does not exist.");
  }
}

TEST_F(TableTest, KeyViolationNamesTableAndIndexInQuotes) {
  TTarnTable t;
  t.SetDatabaseName(db_.DatabaseName());
  // The quote in the table name is doubled in the message: In"voice becomes "In""voice".
  t.SetTableName("In\"voice");
  // The last argument makes Number required, which the empty Append further down relies on.
  t.FieldDefs().Add("Number", TFieldType::ftInteger, 0, true);
  t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
  t.IndexDefs().Add("InvoiceIndex", "Number", ixUnique);
  t.CreateTable();
  t.Open();
  t.Append();
  t.FieldByName("Number")->SetAsInteger(1);
  t.Post();
  t.Append();
  t.FieldByName("Number")->SetAsInteger(1);
  std::string text;
  int answered = 0;
  // The handler sees the key violation once and answers daAbort, which makes Post throw EAbort.
  t.OnPostError = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
    text = e.what();
    ++answered;
    action = daAbort;
  };
  EXPECT_THROW(t.Post(), EAbort);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(text,
            "TTarnDataSet.InternalAddRecord - key violation.\r\nTable name = \"In\"\"voice\".\r\n"
            "Unique index name = \"InvoiceIndex\".");
  // After the abort the record is still being inserted with Number 1, so changing it to 2 lets the
  // second Post succeed.
  EXPECT_EQ(t.State(), dsInsert);  // the user's values stay
  EXPECT_EQ(t.FieldByName("Number")->AsInteger(), 1);
  t.FieldByName("Number")->SetAsInteger(2);
  t.Post();
  EXPECT_EQ(t.RecordCount(), 2);
  // On edit the first piece names InternalPost.
  t.Edit();
  t.FieldByName("Number")->SetAsInteger(1);
  // With no handler the key violation reaches the caller as EDatabaseError.
  t.OnPostError = nullptr;
  try {
    t.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    // A prefix check, because the rest names the table and the index.
    EXPECT_EQ(std::string(e.what()).rfind("TTarnDataSet.InternalPost - key violation.\r\n", 0), 0u)
        << e.what();
  }
  // The failed edit stays in edit state until Cancel.
  EXPECT_EQ(t.State(), dsEdit);
  t.Cancel();
  // A required field left empty.
  t.Append();
  try {
    // Number was never set, so the required-field check fails before any key check.
    t.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'Number' must have a value");
  }
  t.Cancel();
}

TEST_F(TableTest, LocateWithOptionsAndNullKeys) {
  TTarnTable t;
  CreateCustomers(t);
  t.SetIndexName("CustomerIndex");
  t.Open();
  AddCustomer(t, "Jones", "Perth", 1);
  AddCustomer(t, "Smith", "Perth", 2);
  AddCustomer(t, "Smithers", "Sydney", 3);
  t.First();
  // Options 0 means exact and case-sensitive, so "sm" matches nothing.
  EXPECT_FALSE(t.Locate("Name", TVariant("sm"), 0));
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Jones");  // the cursor stays
  // In CustomerIndex order (Jones, Smith, Smithers) a case-insensitive partial "sm" first reaches
  // Smith.
  EXPECT_TRUE(t.Locate("Name", TVariant("sm"), loCaseInsensitive | loPartialKey));
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Smith");
  // Two key fields take one value each; Sydney and 3 find only Smithers.
  EXPECT_TRUE(t.Locate("City;Balance", std::vector<TVariant>{TVariant("Sydney"), TVariant(3)}, 0));
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Smithers");
  // A null key finds no record.
  EXPECT_FALSE(t.Locate("Name", TVariant::Null(), 0));
  // A key list holding a default-constructed value finds nothing, though Perth rows exist.
  EXPECT_FALSE(t.Locate("City;Name", std::vector<TVariant>{TVariant("Perth"), TVariant()}, 0));
  EXPECT_EQ(t.IndexName(), "CustomerIndex");  // Locate does not change the index
  try {
    // A variant of an unsupported type is refused, and its type number appears in the message.
    t.Locate("Name", TVariant::OfUnsupportedType(13), 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TTarnDataset.PrepareAndLocate - Unsupported variant type 13");
  }
  // Lookup returns the City of the matching row without moving the cursor, which stays on Smithers
  // from the Locate above.
  EXPECT_EQ(t.Lookup("Name", TVariant("Jones"), "City").AsString(), "Perth");
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Smithers");
  // With no match Lookup returns null.
  EXPECT_TRUE(t.Lookup("Name", TVariant("Nobody"), "City").IsNull());
}

TEST_F(TableTest, FilterTexts) {
  TTarnTable t;
  t.SetDatabaseName(db_.DatabaseName());
  t.SetTableName("Invoice");
  t.FieldDefs().Add("Number", TFieldType::ftInteger);
  t.FieldDefs().Add("Name", TFieldType::ftString, 20);
  t.FieldDefs().Add("Open", TFieldType::ftBoolean);
  t.FieldDefs().Add("Balance", TFieldType::ftCurrency);
  t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
  t.SetAutoIndexes(true);
  t.CreateTable();
  t.Open();
  struct Row {
    int number;
    const char* name;
    bool open;
    double balance;
  };
  // Row 5 has an empty name, so its Name is never assigned.
  for (Row r : {Row{1, "Alpha", true, 10}, Row{2, "alpine", true, 0}, Row{3, "Beta", false, 5},
                Row{4, "Archer", true, -2}, Row{5, "", true, 7}}) {
    t.Append();
    t.FieldByName("Number")->SetAsInteger(r.number);
    if (*r.name) t.FieldByName("Name")->SetAsString(r.name);
    t.FieldByName("Open")->SetAsBoolean(r.open);
    t.FieldByName("Balance")->SetAsFloat(r.balance);
    t.Post();
  }
  // Walks the view as filtered, so the result lists only the numbers that pass.
  auto numbers = [&] {
    std::vector<int> v;
    for (t.First(); !t.Eof(); t.Next()) v.push_back(t.FieldByName("Number")->AsInteger());
    return v;
  };
  struct Case {
    const char* filter;
    TFilterOptions options;
    std::vector<int> expected;
  };
  // Example: "[Name] = 'A*'" treats the trailing * as a partial match, so it gives Alpha and
  // Archer case-sensitively, adds alpine when case is ignored, and matches nothing under
  // foNoPartialCompare. "like '%ph%'" finds only Alpha, and both "= ''" and "is null" find the
  // unnamed row 5.
  const Case cases[] = {
      {"[Open] = true and [Balance] > 0", 0, {1, 5}},
      {"[Name] = 'A*'", 0, {1, 4}},
      {"[Name] = 'A*'", foCaseInsensitive, {1, 2, 4}},
      {"[Name] = 'A*'", foNoPartialCompare, {}},
      {"[Name] = ''", 0, {5}},
      {"[Name] <> ''", 0, {1, 2, 3, 4}},
      {"Name like '%ph%'", 0, {1}},
      {"Name not like 'A%'", 0, {2, 3}},  // a null name matches neither
      {"not (Number >= 2 and Number <= 4)", 0, {1, 5}},
      {"[Number] = 3 or [Balance] < 0", 0, {3, 4}},
      {"Name is null", 0, {5}},
  };
  for (const Case& c : cases) {
    // Each case turns filtering off, sets options and text, and turns it on again, so the new
    // filter takes effect.
    t.SetFiltered(false);
    t.SetFilterOptions(c.options);
    t.SetFilter(c.filter);
    t.SetFiltered(true);
    EXPECT_EQ(numbers(), c.expected) << c.filter;
    // RecordCount counts only the records that pass the filter.
    EXPECT_EQ(t.RecordCount(), static_cast<int>(c.expected.size())) << c.filter;
  }
  t.SetFiltered(false);
  // With filtering off all five rows show again.
  EXPECT_EQ(numbers().size(), 5u);
}

// A filter text paired with the exact message its parse must raise.
struct BadFilterCase {
  const char* filter;
  const char* message;
};

class BadFilters : public TableTest, public ::testing::WithParamInterface<BadFilterCase> {};

TEST_P(BadFilters, RaiseTheParsersTexts) {
  TTarnTable t;
  CreateCustomers(t);
  t.Open();
  AddCustomer(t, "x", "", 0);
  // Setting the text alone does not parse it; the error comes when filtering is switched on.
  t.SetFilter(GetParam().filter);
  try {
    t.SetFiltered(true);
    FAIL() << GetParam().filter;
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

// Each message keeps its exact spacing, such as the two spaces before "found". The last filter
// names an unknown field, so its error comes from the data manager, not the parser.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFilters,
    ::testing::Values(
        BadFilterCase{"  ", "TSearchParser.Parse - Expression is blank."},
        BadFilterCase{"[Name = 'x'", "Closing square bracket \"]\" expected, but not found in \"[Name = 'x'\""},
        BadFilterCase{"[ ] = 1", "Invalid field name \"[ ]\""},
        BadFilterCase{"Name ! 'x'", "Operator expected, but \"! 'x'\"  found"},
        BadFilterCase{"Name = 'x", "Unterminated string 'x"},
        BadFilterCase{"Balance = abc", "Unexpected meet of \"abc\"  found"},
        BadFilterCase{"(Name = 'x'", "Closing bracket \")\" expected, but \"\" found"},
        BadFilterCase{"Name = 'x' Balance", "End of line expected, but \"Balance\" found"},
        BadFilterCase{"Nope = 1", "Error in TTarnDataManager.InternalGetFieldNo - field \"Nope\" not found!"}));

TEST_F(TableTest, AnotherDatasetsPostIsSeenWithoutRefresh) {
  TTarnTable a, b;
  CreateCustomers(a);
  b.SetDatabaseName(db_.DatabaseName());
  b.SetTableName("Customers");
  // b reads the same table as a, but in Name order.
  b.SetIndexName("CustomerIndex");
  a.Open();
  b.Open();
  AddCustomer(a, "Smith", "", 1);
  b.First();
  // b counts a's post without any refresh.
  EXPECT_EQ(b.RecordCount(), 1);
  AddCustomer(a, "Adams", "", 2);
  b.Next();  // at the end: the list is rebuilt under the cursor, which stays on Smith
  EXPECT_EQ(b.RecordCount(), 2);
  b.First();
  // In Name order Adams comes before Smith.
  EXPECT_EQ(b.FieldByName("Name")->AsString(), "Adams");
  a.First();
  // a uses id order, so its first record is Smith.
  a.Delete();  // Smith
  b.Last();
  EXPECT_EQ(b.FieldByName("Name")->AsString(), "Adams");
  // After a's delete, b has only Adams left.
  EXPECT_EQ(b.RecordCount(), 1);
}

TEST_F(TableTest, DeleteMovesToTheNextRecordAndBookmarksSurviveMoves) {
  TTarnTable t;
  CreateCustomers(t);
  t.Open();
  for (const char* n : {"a", "b", "c", "d"}) AddCustomer(t, n, "", 0);
  t.First();
  t.Next();
  TBookmark d;
  {
    t.Last();
    d = t.GetBookmark();
    // A bookmark is 8 bytes.
    EXPECT_EQ(d.size(), 8u);
    t.First();
    t.Next();
  }
  t.Delete();  // b; the last record moves into its slot
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "c");
  // The deleted record's position 2 now holds c.
  EXPECT_EQ(t.RecNo(), 2);
  // The bookmark taken before the delete still finds d.
  t.GotoBookmark(d);
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "d");
  t.Delete();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "c");  // no next: the prior one
  EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "c"}));
  // Once its record is deleted, the bookmark is no longer valid.
  EXPECT_FALSE(t.BookmarkValid(d));
}

TEST_F(TableTest, ReadOnlyTablesRefuseChanges) {
  {
    // Written and destroyed inside the block, so the read-only component below opens the table on
    // its own.
    TTarnTable t;
    CreateCustomers(t);
    t.Open();
    AddCustomer(t, "a", "", 0);
  }
  TTarnTable r;
  r.SetDatabaseName(db_.DatabaseName());
  r.SetTableName("Customers");
  // Set before Open; from then on Edit and Delete both raise and the record count stays 1.
  r.SetReadOnly(true);
  r.Open();
  EXPECT_FALSE(r.CanModify());
  EXPECT_THROW(r.Edit(), EDatabaseError);
  EXPECT_THROW(r.Delete(), EDatabaseError);
  EXPECT_EQ(r.RecordCount(), 1);
}

TEST_F(TableTest, EncryptedTablesNeedTheirPassword) {
  {
    TTarnTable t;
    t.SetDatabaseName(db_.DatabaseName());
    t.SetTableName("Secret");
    t.FieldDefs().Add("Title", TFieldType::ftString, 10);
    t.FieldDefs().Add("Note", TFieldType::ftMemo);
    t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
    t.SetEncrypted(true);
    t.SetPassword("pw");
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("Title")->SetAsString("t");
    // A 1500-character memo is written here and compared whole after reopening.
    t.FieldByName("Note")->SetAsString(std::string(1500, 'x'));
    t.Post();
  }
  TTarnTable t;
  t.SetDatabaseName(db_.DatabaseName());
  t.SetTableName("Secret");
  struct Case {
    const char* password;
    const char* message;
  };
  // An empty password and a wrong one give different messages, and the table stays inactive after
  // each.
  for (Case c : {Case{"", "TTarnDataset.OpenTable - no password specified."},
                 Case{"bad", "TTarnDataset.OpenTable - invalid password."}}) {
    t.SetPassword(c.password);
    try {
      t.Open();
      FAIL() << c.password;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(t.Active());
  }
  t.SetPassword("pw");
  t.Open();
  EXPECT_EQ(t.FieldByName("Note")->AsString(), std::string(1500, 'x'));
  // Blob streams: write through a stream, read it back after the post.
  t.Edit();
  {
    // The write stream lives in its own scope, so it is destroyed before Post; reading after the
    // post gives back only the 5 bytes written.
    auto s = t.CreateBlobStream(t.FieldByName("Note"), bmWrite);
    s->Write("hello", 5);
  }
  t.Post();
  auto r = t.CreateBlobStream(t.FieldByName("Note"), bmRead);
  // The buffer is zeroed, so the 5 bytes read end up as a terminated string.
  char buf[16] = {};
  EXPECT_EQ(r->Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "hello");
  try {
    // A stream opened with bmRead refuses writes.
    r->Write("x", 1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error in TTarnBlobStream.Write - blob stream is read only!");
  }
}

// Records each show and close into a shared log, and keeps the last progress value so Close can
// report it as a whole number, for example 100 as "close 100".
class FakeBuildView : public TBuildIndexesView {
 public:
  explicit FakeBuildView(std::vector<std::string>* log) : log_(log) {}
  void Show(const std::string& caption, const std::string& table) override {
    log_->push_back("show " + caption + " " + table);
  }
  void SetProgress(double percent) override { last_ = percent; }
  void Close() override { log_->push_back("close " + std::to_string(static_cast<int>(last_))); }

 private:
  std::vector<std::string>* log_;
  double last_ = 0;
};

TEST_F(TableTest, IndexBuildsReportToTheHandlerOrTheEnginesWindow) {
  TTarnTable t;
  CreateCustomers(t);
  t.Open();
  for (const char* n : {"c", "a", "b"}) AddCustomer(t, n, "Perth", 0);
  std::vector<std::string> log;
  // With no progress handler, index builds report through views made by this factory.
  SetBuildIndexesViewFactory([&log] { return std::make_unique<FakeBuildView>(&log); });
  bool disabledDuringBuild = false;
  t.AddIndex("ByCity", "City;Name");
  // One view is shown for the build and closed at 100 percent.
  EXPECT_EQ(log, (std::vector<std::string>{"show Building indexes... Customers", "close 100"}));
  EXPECT_FALSE(t.ControlsDisabled());
  log.clear();
  std::vector<std::pair<bool, bool>> calls;
  // Once a handler is set, the build reports to it and the factory view is not used, so the log
  // stays empty.
  t.OnBuildIndexesProgress = [&](TTarnDataset* ds, double, bool start, bool finish) {
    calls.emplace_back(start, finish);
    disabledDuringBuild = disabledDuringBuild || ds->ControlsDisabled();
  };
  t.AddIndex("ByBalance", "Balance");
  EXPECT_TRUE(log.empty());
  ASSERT_GE(calls.size(), 2u);
  // The first call carries the start flag and the last carries the finish flag.
  EXPECT_TRUE(calls.front().first);
  EXPECT_TRUE(calls.back().second);
  // Controls are never seen disabled while the handler runs.
  EXPECT_FALSE(disabledDuringBuild);
  SetBuildIndexesViewFactory(nullptr);
  t.SetIndexName("ByCity");
  // All three rows share the city Perth, so ByCity falls back to Name order.
  EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b", "c"}));
  // Deleting the current index clears the index name and returns to id order: c, a, b.
  t.DeleteIndex("ByCity");
  EXPECT_EQ(t.IndexName(), "");  // back in the first index
  EXPECT_EQ(Names(t), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(TableTest, RangesOverTheCurrentIndex) {
  TTarnTable t;
  CreateCustomers(t);
  t.SetIndexName("CustomerIndex");
  t.Open();
  for (const char* n : {"a", "b", "c", "d", "e"}) AddCustomer(t, n, "", 0);
  // By default both bounds are included, giving b, c and d.
  t.SetRange({TVariant("b")}, {TVariant("d")});
  EXPECT_EQ(Names(t), (std::vector<std::string>{"b", "c", "d"}));
  // With both extra flags true both bounds are excluded, leaving only c.
  t.SetRange({TVariant("b")}, {TVariant("d")}, true, true);
  EXPECT_EQ(Names(t), (std::vector<std::string>{"c"}));
  t.CancelRange();
  // Cancelling the range shows all five rows again.
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST_F(TableTest, RestructureKeepsRecordsAndIds) {
  {
    TTarnTable t;
    CreateCustomers(t);
    t.Open();
    for (const char* n : {"a", "b", "c"}) AddCustomer(t, n, "Perth", 1.5);
    t.First();
    t.Delete();  // ids 2 and 3 remain
  }
  TTarnTable t;
  t.SetDatabaseName(db_.DatabaseName());
  t.SetTableName("Customers");
  t.Open();
  // New currency fields are queued in RestructureFieldDefs and applied by RestructureTable.
  for (const char* f : {"Discount", "Deposit", "Shipping"})
    t.RestructureFieldDefs().Add(f, TFieldType::ftCurrency);
  t.RestructureFieldDefs().Find("City")->Name = "Town";  // renamed in place: same type
  int progressCalls = 0;
  // Every progress call reports the restructure phase; at least two calls are expected.
  t.OnProgress = [&](TTarnDataset*, double, TzqProgressProcess p) {
    EXPECT_EQ(p, ppRestructure);
    ++progressCalls;
  };
  // RestructureTable needs the table closed; the call at the end of the test shows it failing
  // while open.
  t.Close();
  t.RestructureTable();
  EXPECT_GE(progressCalls, 2);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  t.First();
  // The surviving records keep their ids, so the first is 2, not 1.
  EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 2);
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "b");
  // The renamed field keeps its data, while the added fields start null.
  EXPECT_EQ(t.FieldByName("Town")->AsString(), "Perth");
  EXPECT_EQ(t.FieldByName("Balance")->AsCurrency(), Currency::FromDouble(1.5));
  EXPECT_TRUE(t.FieldByName("Discount")->IsNull());
  EXPECT_TRUE(t.FieldByName("Shipping")->IsNull());
  t.Last();
  EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 3);
  AddCustomer(t, "d", "", 0);
  EXPECT_EQ(t.FieldByName("Index")->AsInteger(), 4);  // the id counter survived too
  // The automatic-indexes setting survives the restructure.
  EXPECT_TRUE(t.AutoIndexes());
  try {
    t.RestructureTable();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error in TTarnDataset.InternalRestructureTable - table is opened.");
  }
}

}  // namespace
}  // namespace ll

namespace ll {
namespace {

// A table with no database component of its own gets a private one for its cursor; closing it
// releases the database manager once, and the next open finds a fresh one.
TEST(TableWithoutDatabaseComponent, OpensAndClosesRepeatedly) {
  // No database name is set; the comment above the test describes how the cursor still gets one.
  TTarnTable t;
  t.SetTableName("Scratch");
  t.FieldDefs().Add("Name", TFieldType::ftString, 20);
  t.CreateTable();
  for (int round = 0; round < 3; ++round) {
    t.Open();
    t.Append();
    t.FieldByName("Name")->SetAsString("row" + std::to_string(round));
    t.Post();
    // Each round checks for at least the row it just posted.
    EXPECT_GE(t.RecordCount(), 1);
    t.Close();
  }
}

}  // namespace
}  // namespace ll
