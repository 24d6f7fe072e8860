/*
 * Tests the dataset contract on the in-memory dataset from the test helpers. It covers the order
 * of events for each operation, OnPostError answers, aborts, state rules, string sizes, calculated
 * and lookup fields, data links, bookmarks, Locate and Lookup, default and persistent fields, and
 * opening deferred while loading. ContractTest prepares a three-definition table named tblItems,
 * left closed. AddRow appends and posts one record through the fields, and Trace hooks every event
 * into log_. Most tests open ds_, add rows with AddRow, then check the events, state or values
 * that follow.
 */
#include "framework/db/dataset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/db/data_source.h"
#include "field_properties.h"
#include "memory_dataset.h"

namespace ll {
namespace {

using testing::MemoryDataSet;
using testing::Properties;

// Items(Price currency, Quantity float, Name string 10) with a calculated SubTotal.
class ContractTest : public ::testing::Test {
 protected:
  // Only definitions are added, and ds_ stays closed. The name tblItems shows up later in error
  // messages and in default field component names such as "tblItemsPrice".
  void SetUp() override {
    ds_.SetName("tblItems");
    ds_.FieldDefs().Add("Price", TFieldType::ftCurrency);
    ds_.FieldDefs().Add("Quantity", TFieldType::ftFloat);
    ds_.FieldDefs().Add("Name", TFieldType::ftString, 10);
  }

  // The dataset must be open. The cursor stays on the posted record, so calculated fields read
  // right after reflect it, and a name longer than the Name field's size of 10 is cut.
  void AddRow(double price, double qty, const std::string& name) {
    ds_.Append();
    ds_.FieldByName("Price")->SetAsFloat(price);
    ds_.FieldByName("Quantity")->SetAsFloat(qty);
    ds_.FieldByName("Name")->SetAsString(name);
    ds_.Post();
  }

  // Records every event by name.
  void Trace() {
    // rec returns a handler that pushes the given event name. The names are string literals, so
    // the captured pointers stay valid for the dataset's life.
    auto rec = [this](const char* name) { return [this, name](TDataSet*) { log_.push_back(name); }; };
    ds_.BeforeOpen = rec("BeforeOpen");
    ds_.AfterOpen = rec("AfterOpen");
    ds_.BeforeClose = rec("BeforeClose");
    ds_.AfterClose = rec("AfterClose");
    ds_.BeforeInsert = rec("BeforeInsert");
    ds_.AfterInsert = rec("AfterInsert");
    ds_.BeforeEdit = rec("BeforeEdit");
    ds_.AfterEdit = rec("AfterEdit");
    ds_.BeforePost = rec("BeforePost");
    ds_.AfterPost = rec("AfterPost");
    ds_.BeforeCancel = rec("BeforeCancel");
    ds_.AfterCancel = rec("AfterCancel");
    ds_.BeforeDelete = rec("BeforeDelete");
    ds_.AfterDelete = rec("AfterDelete");
    ds_.BeforeScroll = rec("BeforeScroll");
    ds_.AfterScroll = rec("AfterScroll");
    ds_.OnNewRecord = rec("OnNewRecord");
  }

  MemoryDataSet ds_;
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

// Operations are recorded on a dataset that is already open, so only the events of the operation
// itself land in the log.
TEST_F(ContractTest, EventOrderOfEachOperation) {
  struct Case {
    const char* name;
    std::function<void(MemoryDataSet&)> op;
    Log expected;
  };
  // Append wraps the move to the new record in scroll events, with OnNewRecord between
  // BeforeScroll and AfterInsert. Delete raises BeforeDelete before BeforeScroll, and AfterDelete
  // before AfterScroll.
  const Case cases[] = {
      {"Append", [](MemoryDataSet& d) { d.Append(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"Edit", [](MemoryDataSet& d) { d.Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {"Edit+Post",
       [](MemoryDataSet& d) {
         d.Edit();
         d.FieldByName("Name")->SetAsString("x");
         d.Post();
       },
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
      {"Edit+Cancel",
       [](MemoryDataSet& d) {
         d.Edit();
         d.Cancel();
       },
       {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
      {"Delete", [](MemoryDataSet& d) { d.Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"Next", [](MemoryDataSet& d) { d.Next(); }, {"BeforeScroll", "AfterScroll"}},
      {"Close", [](MemoryDataSet& d) { d.Close(); }, {"BeforeClose", "AfterClose"}},
      // A changed edit is posted before the cursor moves; an unchanged one is cancelled.
      {"Edit+Next",
       [](MemoryDataSet& d) {
         d.Edit();
         d.FieldByName("Name")->SetAsString("y");
         d.Next();
       },
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
      {"Append+Next unchanged",
       [](MemoryDataSet& d) {
         d.Append();
         d.Next();
       },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
        "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}},
  };
  // Each case gets a fresh dataset with two posted records, "a" and "b", and the cursor on "a", so
  // Next and Delete always have a record to move to.
  for (const Case& c : cases) {
    MemoryDataSet ds;
    ds.FieldDefs().Add("Name", TFieldType::ftString, 10);
    ds.Open();
    ds.Append();
    ds.FieldByName("Name")->SetAsString("a");
    ds.Post();
    ds.Append();
    ds.FieldByName("Name")->SetAsString("b");
    ds.Post();
    ds.First();
    // The log is cleared and the handlers are set only after the setup, so the appends and posts
    // above leave no entries. BeforeOpen and AfterOpen are not hooked because the dataset is
    // already open.
    log_.clear();
    auto rec = [this](const char* name) { return [this, name](TDataSet*) { log_.push_back(name); }; };
    ds.BeforeClose = rec("BeforeClose");
    ds.AfterClose = rec("AfterClose");
    ds.BeforeInsert = rec("BeforeInsert");
    ds.AfterInsert = rec("AfterInsert");
    ds.BeforeEdit = rec("BeforeEdit");
    ds.AfterEdit = rec("AfterEdit");
    ds.BeforePost = rec("BeforePost");
    ds.AfterPost = rec("AfterPost");
    ds.BeforeCancel = rec("BeforeCancel");
    ds.AfterCancel = rec("AfterCancel");
    ds.BeforeDelete = rec("BeforeDelete");
    ds.AfterDelete = rec("AfterDelete");
    ds.BeforeScroll = rec("BeforeScroll");
    ds.AfterScroll = rec("AfterScroll");
    ds.OnNewRecord = rec("OnNewRecord");
    c.op(ds);
    EXPECT_EQ(log_, c.expected) << c.name;
  }
}

// Open raises no BeforeScroll. AfterScroll follows AfterOpen only when there is a first record to
// land on.
TEST_F(ContractTest, OpenRaisesOpenEventsAndScrollsToTheFirstRecord) {
  Trace();
  ds_.Open();
  EXPECT_EQ(log_, (Log{"BeforeOpen", "AfterOpen"}));  // empty: no scroll
  AddRow(1, 1, "a");
  ds_.Close();
  log_.clear();
  ds_.Open();
  EXPECT_EQ(log_, (Log{"BeforeOpen", "AfterOpen", "AfterScroll"}));
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "a");
}

// One answer that the OnPostError handler gives, with what Post must then throw, how many attempts
// the dataset makes and the state it ends in.
struct PostErrorCase {
  TDataAction answer;
  bool expectAbort;       // ll::EAbort instead of the database error
  int expectedAttempts;
  TDataSetState expectedState;
};

class PostErrorAnswers : public ContractTest, public ::testing::WithParamInterface<PostErrorCase> {};

// postHook throws only on the first attempt. daFail lets the database error through, and daAbort
// swaps it for EAbort. Both leave the record in dsInsert with the typed "n" kept. daRetry runs the
// post again, which then succeeds on attempt 2 and returns to dsBrowse.
TEST_P(PostErrorAnswers, FailAbortAndRetry) {
  const PostErrorCase& c = GetParam();
  ds_.Open();
  ds_.postHook = [this] {
    if (ds_.postAttempts == 1) throw EDatabaseError("key violation");
  };
  int errorEvents = 0;
  ds_.OnPostError = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
    ++errorEvents;
    EXPECT_STREQ(e.what(), "key violation");
    action = c.answer;
  };
  bool afterPost = false;
  ds_.AfterPost = [&](TDataSet*) { afterPost = true; };
  ds_.Append();
  ds_.FieldByName("Name")->SetAsString("n");
  if (c.answer == daRetry) {
    EXPECT_NO_THROW(ds_.Post());
    EXPECT_TRUE(afterPost);
  } else if (c.expectAbort) {
    EXPECT_THROW(ds_.Post(), EAbort);
    EXPECT_FALSE(afterPost);
  } else {
    EXPECT_THROW(ds_.Post(), EDatabaseError);
    EXPECT_FALSE(afterPost);
  }
  EXPECT_EQ(errorEvents, 1);
  EXPECT_EQ(ds_.postAttempts, c.expectedAttempts);
  EXPECT_EQ(ds_.State(), c.expectedState);
  if (c.expectedState == dsInsert) EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "n");
}

INSTANTIATE_TEST_SUITE_P(Table, PostErrorAnswers,
                         ::testing::Values(PostErrorCase{daFail, false, 1, dsInsert},
                                           PostErrorCase{daAbort, true, 1, dsInsert},
                                           PostErrorCase{daRetry, false, 2, dsBrowse}));

// Only EDatabaseError reaches OnPostError. Any other exception passes straight through, and the
// record stays in insert state.
TEST_F(ContractTest, OtherFailuresPassThePostErrorEventBy) {
  ds_.Open();
  ds_.postHook = [] { throw Exception("disk full"); };
  bool called = false;
  ds_.OnPostError = [&](TDataSet*, EDatabaseError&, TDataAction&) { called = true; };
  ds_.Append();
  EXPECT_THROW(ds_.Post(), Exception);
  EXPECT_FALSE(called);
  EXPECT_EQ(ds_.State(), dsInsert);
}

// An EAbort thrown from a Before event stops the operation. The record is not deleted, and after a
// failed Post the edit stays open with its change until Cancel restores the stored value.
TEST_F(ContractTest, AbortInABeforeEventLeavesEverythingAsItWas) {
  ds_.Open();
  AddRow(2, 3, "keep");
  ds_.BeforeDelete = [](TDataSet*) { throw EAbort(); };
  EXPECT_THROW(ds_.Delete(), EAbort);
  EXPECT_EQ(ds_.RecordCount(), 1);
  ds_.BeforePost = [](TDataSet*) { throw EAbort(); };
  ds_.Edit();
  ds_.FieldByName("Name")->SetAsString("changed");
  EXPECT_THROW(ds_.Post(), EAbort);
  EXPECT_EQ(ds_.State(), dsEdit);
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "changed");
  ds_.Cancel();
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "keep");
}

// The message names the dataset. Post in browse state also throws, and FieldByName throws for an
// unknown name where FindField would return nullptr.
TEST_F(ContractTest, WritingNeedsEditOrInsertState) {
  ds_.Open();
  AddRow(1, 1, "a");
  try {
    ds_.FieldByName("Name")->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "tblItems: Dataset not in edit or insert mode");
  }
  EXPECT_THROW(ds_.Post(), EDatabaseError);
  EXPECT_THROW(ds_.FieldByName("Missing"), EDatabaseError);
}

// Edit with no record to edit goes to insert state instead.
TEST_F(ContractTest, EditOnAnEmptyDatasetAppends) {
  ds_.Open();
  ds_.Edit();
  EXPECT_EQ(ds_.State(), dsInsert);
}

// The Name field is 10 characters wide, so "abcdefghijklmn" keeps only its first ten.
TEST_F(ContractTest, StringsAreCutToTheFieldSize) {
  ds_.Open();
  AddRow(1, 1, "abcdefghijklmn");
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "abcdefghij");
}

// The dataset makes no default fields once any persistent field is attached, so the data fields
// are declared here beside the calculated one. 3.333 × 2.5 = 8.3325, which Currency holds as
// 83325, in units of a ten-thousandth. Editing Quantity to 3 gives 10 × 3 = 30 at once, and Cancel
// brings back the stored 10.
TEST_F(ContractTest, CalculatedFieldsFollowEveryRecordAndEveryChange) {
  TCurrencyField subTotal(nullptr);
  subTotal.SetFieldName("SubTotal");
  subTotal.SetFieldKind(fkCalculated);
  // Persistent fields: the data fields must exist as objects too.
  TCurrencyField price(nullptr);
  price.SetFieldName("Price");
  TFloatField qty(nullptr);
  qty.SetFieldName("Quantity");
  TStringField name(nullptr);
  name.SetFieldName("Name");
  name.SetSize(10);
  for (TField* f : std::vector<TField*>{&price, &qty, &name, &subTotal}) f->SetDataSet(&ds_);
  int calls = 0;
  ds_.OnCalcFields = [&](TDataSet*) {
    ++calls;
    subTotal.SetAsCurrency(price.AsCurrency() * qty.AsFloat());
  };
  ds_.Open();
  AddRow(3.333, 2.5, "a");
  EXPECT_EQ(subTotal.AsCurrency().Raw(), 83325);  // 8.3325 keeps four places
  AddRow(10, 1, "b");
  ds_.First();
  EXPECT_EQ(subTotal.AsCurrency(), Currency::FromDouble(8.3325));
  ds_.Next();
  EXPECT_EQ(subTotal.AsCurrency(), Currency(10));
  ds_.Edit();
  qty.SetAsFloat(3);
  EXPECT_EQ(subTotal.AsCurrency(), Currency(30));  // recalculated on the change
  ds_.Cancel();
  EXPECT_EQ(subTotal.AsCurrency(), Currency(10));
  EXPECT_GT(calls, 0);
  ds_.Close();
}

// Calculation runs exactly while some field is calculated: a field made calculated while the
// dataset is open is calculated from the next record on, and one freed leaves none.
TEST_F(ContractTest, CalculationFollowsTheKindsOfTheFields) {
  // No field is calculated at first, so moving calls OnCalcFields zero times. Making Name
  // calculated gives one call at the next move (First), and turning it back to data stops the
  // calls. After the close, a persistent calculated Total gives a call at Open. Freeing it leaves
  // no calculated field, so Next adds none.
  int calls = 0;
  ds_.OnCalcFields = [&](TDataSet*) { ++calls; };
  ds_.Open();
  AddRow(1, 2, "a");
  AddRow(3, 4, "b");
  ds_.First();
  ds_.Next();
  EXPECT_EQ(calls, 0);
  TField* name = ds_.FieldByName("Name");
  name->SetFieldKind(fkCalculated);
  ds_.First();
  EXPECT_EQ(calls, 1);
  name->SetFieldKind(fkData);
  ds_.Next();
  EXPECT_EQ(calls, 1);
  ds_.Close();
  auto* total = new TCurrencyField(&ds_);
  total->SetFieldName("Total");
  total->SetFieldKind(fkCalculated);
  auto* price = new TCurrencyField(&ds_);
  price->SetFieldName("Price");
  for (TField* f : {price, total}) f->SetDataSet(&ds_);
  ds_.Open();
  EXPECT_EQ(calls, 2);
  delete total;
  ds_.Next();
  EXPECT_EQ(calls, 2);
  ds_.Close();
}

// Customer 2 finds "Adams". Customer 7 matches nothing, and an invoice posted with no customer has
// an empty key, so both give a null value. The appends left customers on its second record, and it
// is still there after the lookups.
TEST_F(ContractTest, LookupFieldsReadTheOtherDataset) {
  MemoryDataSet customers;
  customers.FieldDefs().Add("Index", TFieldType::ftInteger);
  customers.FieldDefs().Add("Name", TFieldType::ftString, 20);
  customers.Open();
  for (auto [idx, n] : std::vector<std::pair<int, const char*>>{{1, "Smith"}, {2, "Adams"}}) {
    customers.Append();
    customers.FieldByName("Index")->SetAsInteger(idx);
    customers.FieldByName("Name")->SetAsString(n);
    customers.Post();
  }
  MemoryDataSet invoices;
  invoices.FieldDefs().Add("Customer", TFieldType::ftInteger);
  TIntegerField customer(nullptr);
  customer.SetFieldName("Customer");
  TStringField customerName(nullptr);
  customerName.SetFieldName("CustomerName");
  customerName.SetFieldKind(fkLookup);
  customerName.SetLookupDataSet(&customers);
  customerName.SetKeyFields("Customer");
  customerName.SetLookupKeyFields("Index");
  customerName.SetLookupResultField("Name");
  customer.SetDataSet(&invoices);
  customerName.SetDataSet(&invoices);
  invoices.Open();
  for (int c : {2, 7}) {
    invoices.Append();
    customer.SetAsInteger(c);
    invoices.Post();
  }
  invoices.Append();
  invoices.Post();  // no customer
  invoices.First();
  EXPECT_EQ(customerName.AsString(), "Adams");
  invoices.Next();
  EXPECT_TRUE(customerName.IsNull());  // no such customer
  invoices.Next();
  EXPECT_TRUE(customerName.IsNull());  // empty key
  EXPECT_EQ(customers.RecNo(), 2);     // the lookup dataset did not move visibly
  invoices.Close();
}

// Records each notification as a word. "field X" is used when the change names a field, and
// "record" when it names none.
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> events;

 protected:
  void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
  void EditingChanged() override { events.push_back(Editing() ? "editing" : "browsing"); }
  void DataSetChanged() override { events.push_back("changed"); }
  void DataSetScrolled(int d) override { events.push_back("scrolled"); }
  void RecordChanged(TField* f) override { events.push_back(f ? "field " + f->FieldName() : "record"); }
  void UpdateData() override { events.push_back("update"); }
};

// First gives "changed" and Next gives "scrolled". Edit gives "editing" then "record", and setting
// Name gives "field Name". Post asks controls for their data ("update") before going back to
// "browsing" and a "changed". Close gives "inactive".
TEST_F(ContractTest, DataLinksHearStateMovesAndChanges) {
  TDataSource source;
  source.SetDataSet(&ds_);
  RecordingLink link;
  link.SetDataSource(&source);
  ds_.Open();
  AddRow(1, 1, "a");
  AddRow(2, 2, "b");
  link.events.clear();
  ds_.First();
  ds_.Next();
  ds_.Edit();
  ds_.FieldByName("Name")->SetAsString("c");
  ds_.Post();
  ds_.Close();
  EXPECT_EQ(link.events, (std::vector<std::string>{"changed", "scrolled", "editing", "record",
                                                   "field Name", "update", "browsing", "changed",
                                                   "inactive"}));
}

// DisableControls nests, so two calls need two EnableControls. Notifications sent meanwhile are
// dropped, not queued, and the final enable sends a single "changed".
TEST_F(ContractTest, DisabledControlsHearNothingUntilEnabled) {
  TDataSource source;
  source.SetDataSet(&ds_);
  RecordingLink link;
  link.SetDataSource(&source);
  ds_.Open();
  AddRow(1, 1, "a");
  AddRow(2, 2, "b");
  link.events.clear();
  ds_.DisableControls();
  ds_.DisableControls();
  ds_.First();
  ds_.Edit();
  ds_.FieldByName("Name")->SetAsString("z");
  ds_.Post();
  ds_.Next();
  ds_.EnableControls();
  EXPECT_TRUE(link.events.empty());
  ds_.EnableControls();
  EXPECT_EQ(link.events, (std::vector<std::string>{"changed"}));
  EXPECT_FALSE(ds_.ControlsDisabled());
}

// The link finds its field by name when the dataset opens and loses it at close. It hears the
// record change from Edit and changes to its own field, but not changes to Price.
TEST_F(ContractTest, FieldDataLinkFollowsItsField) {
  TDataSource source;
  source.SetDataSet(&ds_);
  TFieldDataLink link;
  int changes = 0;
  link.OnDataChange = [&] { ++changes; };
  link.SetFieldName("Name");
  link.SetDataSource(&source);
  ds_.Open();
  EXPECT_EQ(link.Field(), ds_.FieldByName("Name"));
  AddRow(1, 1, "a");
  changes = 0;
  ds_.Edit();
  ds_.FieldByName("Price")->SetAsFloat(5);  // another field: no change for this link
  EXPECT_EQ(changes, 1);                     // only the edit's record change
  ds_.FieldByName("Name")->SetAsString("b");
  EXPECT_EQ(changes, 2);
  ds_.Close();
  EXPECT_EQ(link.Field(), nullptr);
}

// A bookmark stops being valid once its record is deleted, and GotoBookmark then throws.
TEST_F(ContractTest, BookmarksReturnToTheirRecord) {
  ds_.Open();
  AddRow(1, 1, "a");
  AddRow(2, 2, "b");
  AddRow(3, 3, "c");
  ds_.First();
  ds_.Next();
  TBookmark b = ds_.GetBookmark();
  ds_.Last();
  EXPECT_TRUE(ds_.BookmarkValid(b));
  ds_.GotoBookmark(b);
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "b");
  ds_.Delete();
  EXPECT_FALSE(ds_.BookmarkValid(b));
  EXPECT_THROW(ds_.GotoBookmark(b), EDatabaseError);
}

// Options of 0 ask for an exact, case-sensitive match, so "sm" fails and the cursor stays on
// "Smith". A null key matches nothing. Several fields are named with ";" and matched in order
// against the vector of values, so Price 1 and Quantity 1.0 find the first record. Lookup returns
// Price of the matching record without moving.
TEST_F(ContractTest, DefaultLocateScansWithItsOptions) {
  ds_.Open();
  AddRow(1, 1, "Smith");
  AddRow(2, 2, "Adams");
  ds_.First();
  EXPECT_FALSE(ds_.Locate("Name", TVariant("sm"), 0));
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "Smith");
  EXPECT_TRUE(ds_.Locate("Name", TVariant("ad"), loCaseInsensitive | loPartialKey));
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "Adams");
  EXPECT_FALSE(ds_.Locate("Name", TVariant::Null(), 0));
  EXPECT_TRUE(ds_.Locate("Price;Quantity", std::vector<TVariant>{TVariant(1), TVariant(1.0)}, 0));
  EXPECT_EQ(ds_.Lookup("Name", TVariant("Adams"), "Price").AsCurrency(), Currency(2));
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "Smith");  // Lookup does not move
}

// Only a successful Locate scrolls. BeforeScroll still sees the old record and AfterScroll the
// found one, while the failed search for "zz" raises no event at all.
TEST_F(ContractTest, LocateScrollsWithEventsAroundTheMove) {
  ds_.Open();
  AddRow(1, 1, "a");
  AddRow(2, 2, "b");
  ds_.First();
  std::vector<std::string> seen;
  ds_.BeforeScroll = [&](TDataSet* d) { seen.push_back("before " + d->FieldByName("Name")->AsString()); };
  ds_.AfterScroll = [&](TDataSet* d) { seen.push_back("after " + d->FieldByName("Name")->AsString()); };
  EXPECT_TRUE(ds_.Locate("Name", TVariant("b"), 0));
  EXPECT_FALSE(ds_.Locate("Name", TVariant("zz"), 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"before a", "after b"}));
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "b");
}

// Default fields belong to one open: they leave the field list and the dataset's components at
// close, and the next open gives fields as new as the first, whatever was set on the old ones.
TEST_F(ContractTest, DefaultFieldsAreNewAtEveryOpen) {
  // Default fields are components of the dataset, named with the dataset name and the field name,
  // as in "tblItemsPrice".
  ds_.Open();
  std::vector<std::string> first;
  for (int i = 0; i < ds_.FieldCount(); ++i) first.push_back(Properties(*ds_.Fields(i)));
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(ds_.ComponentCount(), 3);
  EXPECT_EQ(ds_.FindComponent("tblItemsPrice"), ds_.FieldByName("Price"));
  for (int i = 0; i < ds_.FieldCount(); ++i) {
    TField* f = ds_.Fields(i);
    f->SetDisplayLabel("label");
    f->SetDisplayFormat("0.00");
    f->SetEditFormat("0");
    f->SetReadOnly(true);
    f->SetVisible(false);
    f->SetDisplayWidth(3);
    f->SetRequired(true);
    f->SetSize(2);
    f->SetName("renamed" + std::to_string(i));
    f->SetFieldName("Other" + std::to_string(i));
    f->SetFieldKind(fkCalculated);
    f->SetKeyFields("Name");
    f->SetLookupKeyFields("Name");
    f->SetLookupResultField("Name");
    f->SetLookupDataSet(&ds_);
    f->Tag = 7;
    f->OnChange = [](TField*) {};
    f->OnValidate = [](TField*) {};
    f->OnGetText = [](TField*, std::string&, bool) {};
    f->OnSetText = [](TField*, const std::string&) {};
  }
  // Close frees the default fields, so their names, including the "renamed0" given above, are
  // gone.
  ds_.Close();
  EXPECT_EQ(ds_.FieldCount(), 0);
  EXPECT_EQ(ds_.ComponentCount(), 0);
  EXPECT_EQ(ds_.FindField("Price"), nullptr);
  EXPECT_EQ(ds_.FindComponent("renamed0"), nullptr);

  // Every property matches the first open, and the fields are again the dataset's components in
  // field order.
  ds_.Open();
  ASSERT_EQ(ds_.FieldCount(), 3);
  EXPECT_EQ(ds_.ComponentCount(), 3);
  for (int i = 0; i < ds_.FieldCount(); ++i) {
    EXPECT_EQ(Properties(*ds_.Fields(i)), first[i]);
    EXPECT_EQ(ds_.Components(i), ds_.Fields(i));
  }
  // And they work: a new record through them reads back, with no handler of before running.
  AddRow(2.5, 3, "abcdefghijklmn");
  EXPECT_EQ(ds_.FieldByName("Price")->AsFloat(), 2.5);
  EXPECT_EQ(ds_.FieldByName("Name")->AsString(), "abcdefghij");
  EXPECT_EQ(ds_.FieldByName("Name")->DisplayText(), "abcdefghij");
}

// The definitions may change between opens (another table, another result): the default
// fields follow them in kind, size, number and component name.
TEST_F(ContractTest, DefaultFieldsFollowChangedDefinitions) {
  // A field's component name follows the dataset name current at Open. FieldNo is the 1-based
  // position of the field's definition, so "When" is 2 and then "Count" is 3. With an empty
  // dataset name, the component name is empty.
  ds_.Open();
  ds_.Close();
  ds_.FieldDefs().Clear();
  ds_.FieldDefs().Add("Price", TFieldType::ftString, 4);
  ds_.FieldDefs().Add("When", TFieldType::ftDate);
  ds_.SetName("qryOther");
  ds_.Open();
  ASSERT_EQ(ds_.FieldCount(), 2);
  EXPECT_EQ(ds_.Fields(0)->DataType(), TFieldType::ftString);
  EXPECT_EQ(ds_.Fields(0)->Size(), 4);
  EXPECT_EQ(ds_.Fields(0)->Name(), "qryOtherPrice");
  EXPECT_EQ(ds_.Fields(1)->DataType(), TFieldType::ftDate);
  EXPECT_EQ(ds_.Fields(1)->FieldNo(), 2);
  EXPECT_EQ(ds_.ComponentCount(), 2);
  ds_.Close();
  ds_.SetName("");
  ds_.FieldDefs().Add("Count", TFieldType::ftInteger);
  ds_.Open();
  ASSERT_EQ(ds_.FieldCount(), 3);
  EXPECT_EQ(ds_.Fields(0)->Name(), "");
  EXPECT_EQ(ds_.Fields(2)->FieldName(), "Count");
  EXPECT_EQ(ds_.Fields(2)->FieldNo(), 3);
}

// Persistent fields bind to the definition of their name, whatever their order; one naming no
// definition fails the open.
TEST_F(ContractTest, PersistentFieldsBindByName) {
  // Names match definitions without regard to case, so "NAME" binds to definition 3 and "price" to
  // definition 1. The calculated Total has no definition and gets FieldNo 0. Only the three
  // persistent fields exist, and none is made for Quantity. A persistent data field naming no
  // definition makes Open throw and leaves the dataset closed.
  TStringField name(&ds_);
  name.SetFieldName("NAME");
  name.SetDataSet(&ds_);
  TCurrencyField total(&ds_);
  total.SetFieldName("Total");
  total.SetFieldKind(fkCalculated);
  total.SetDataSet(&ds_);
  TCurrencyField price(&ds_);
  price.SetFieldName("price");
  price.SetDataSet(&ds_);
  ds_.Open();
  EXPECT_EQ(ds_.FieldCount(), 3);
  EXPECT_EQ(name.FieldNo(), 3);
  EXPECT_EQ(total.FieldNo(), 0);
  EXPECT_EQ(price.FieldNo(), 1);
  ds_.Close();
  TFloatField missing(&ds_);
  missing.SetFieldName("Missing");
  missing.SetDataSet(&ds_);
  EXPECT_THROW(ds_.Open(), EDatabaseError);
  EXPECT_FALSE(ds_.Active());
}

// Open during loading only marks the dataset to open; EndLoading does the actual opening.
TEST_F(ContractTest, LoadingDefersOpening) {
  ds_.BeginLoading();
  ds_.Open();
  EXPECT_FALSE(ds_.Active());
  ds_.EndLoading();
  EXPECT_TRUE(ds_.Active());
}

}  // namespace
}  // namespace ll
