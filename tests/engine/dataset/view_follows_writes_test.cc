// A dataset's own posts and deletes move its visible list record by record instead of rebuilding
// it over the table. After every step the writer's view must equal the view of a second dataset
// with the same index, range, filter or master link, which builds its list afresh; the posted
// record (or the one after a deleted record) must be current.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"
#include "framework/db/data_source.h"

namespace ll {
namespace {

// Each call bumps a process-wide counter, so every test gets its own in-memory database name: the
// first call gives "FollowWrites1", the next "FollowWrites2".
std::string FreshDatabaseName() {
  static std::atomic<int> n{0};
  return "FollowWrites" + std::to_string(++n);
}

// Reads "Index" from every record by walking from First to Eof, so it returns the visible list in
// view order and leaves the cursor at Eof. Callers that need a record must move the cursor again.
std::vector<int> Ids(TTarnTable& t) {
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("Index")->AsInteger());
  return ids;
}

// One view shape. The test runs the same shape on both the writer and the reference, and the suite
// name uses `name` as the case's suffix.
struct ViewCase {
  const char* name;
  // Shapes a dataset's view (both the writer and the reference get it).
  std::function<void(TTarnTable&, TDataSource& master)> shape;
  // When true, most appends leave "Invoice" unset instead of picking one at random.
  bool masterLinked = false;
};

// Invoice holds Numbers 1, 2 and 3, and its cursor stays on Number 2. Items starts empty here. The
// writer and the reference both name Items but are not opened until each test has shaped them.
class ViewFollowsWrites : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    ResetFormats();
    db_.SetDatabaseName(FreshDatabaseName());
    db_.SetInMemory(true);
    db_.Open();
    {
      TTarnTable t;
      t.SetDatabaseName(db_.DatabaseName());
      t.SetTableName("Invoice");
      t.FieldDefs().Add("Number", TFieldType::ftInteger);
      t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
      t.IndexDefs().Add("InvoiceIndex", "Number");
      t.CreateTable();
    }
    {
      TTarnTable t;
      t.SetDatabaseName(db_.DatabaseName());
      t.SetTableName("Items");
      t.FieldDefs().Add("Invoice", TFieldType::ftInteger);
      t.FieldDefs().Add("Item", TFieldType::ftString, 5);
      t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
      // Item2Invoice sorts by Invoice and then by Index, so records with the same Invoice stay in
      // the order they were added. The other cases select "@Item" and "@@Item", which are not in
      // these IndexDefs; they come with SetAutoIndexes.
      t.IndexDefs().Add("Item2Invoice", "Invoice;Index");
      t.SetAutoIndexes(true);
      t.CreateTable();
    }
    invoice_.SetDatabaseName(db_.DatabaseName());
    invoice_.SetTableName("Invoice");
    invoice_.SetIndexName("InvoiceIndex");
    invoice_.Open();
    for (int n : {1, 2, 3}) {
      invoice_.Append();
      invoice_.FieldByName("Number")->SetAsInteger(n);
      invoice_.Post();
    }
    // The master link of the MasterLink case follows this current Invoice record.
    ASSERT_TRUE(invoice_.Locate("Number", TVariant(2), 0));
    master_.SetDataSet(&invoice_);
    for (TTarnTable* t : {&writer_, &reference_}) {
      t->SetDatabaseName(db_.DatabaseName());
      t->SetTableName("Items");
    }
  }

  // Closes the detail tables before their master.
  void TearDown() override {
    writer_.Close();
    reference_.Close();
    invoice_.Close();
  }

  TTarnDatabase db_;
  TTarnTable invoice_, writer_, reference_;
  TDataSource master_;
};

TEST_P(ViewFollowsWrites, ViewAndCurrentRecordMatchAFreshView) {
  const ViewCase& vc = GetParam();
  const char* items[] = {"a", "B", "b", "cc", "C"};
  // A fixed seed makes every step the same on each run, so a failing step number can be
  // reproduced.
  std::mt19937 rng(4242);
  // Gives 0 to 3. Invoice 0 and 3 fall outside the Range case's 1..2, and the Filter case drops 3,
  // so some appends and edits land outside the view.
  auto randomInvoice = [&] { return static_cast<int>(rng() % 4); };

  // Enough records that the lists span several chunks of an index list.
  {
    TTarnTable loader;
    loader.SetDatabaseName(db_.DatabaseName());
    loader.SetTableName("Items");
    loader.Open();
    // 2600 records, enough to reach past one chunk of an index list.
    for (int k = 0; k < 2600; ++k) {
      loader.Append();
      loader.FieldByName("Invoice")->SetAsInteger(randomInvoice());
      loader.FieldByName("Item")->SetAsString(items[rng() % 5]);
      loader.Post();
    }
    loader.Close();
  }
  // Each shape lambda checks Active. Before Open it sets the index, filter or master link. After
  // Open it sets the range, which needs an open table.
  vc.shape(writer_, master_);
  vc.shape(reference_, master_);
  writer_.Open();
  reference_.Open();
  vc.shape(writer_, master_);  // ranges are set on an open table
  vc.shape(reference_, master_);

  for (int step = 0; step < 160; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The reference's list is always rebuilt, so `before` is the view as it should be before this
    // step.
    std::vector<int> before = Ids(reference_);
    int op = static_cast<int>(rng() % 10);
    int expectCurrent = -1;
    // With op from 0 to 9, 0–3 (40%) appends, 4–6 (30%) edits and 7–9 (30%) deletes. An empty view
    // always appends, so the later `% before.size()` never divides by zero.
    if (op < 4 || before.empty()) {
      writer_.Append();
      // For the master-linked view, only one append in three sets Invoice itself. The other two
      // leave it for the master link.
      if (!vc.masterLinked || rng() % 3 == 0)
        writer_.FieldByName("Invoice")->SetAsInteger(randomInvoice());
      writer_.FieldByName("Item")->SetAsString(items[rng() % 5]);
      writer_.Post();
      expectCurrent = writer_.FieldByName("Index")->AsInteger();
    } else if (op < 7) {
      writer_.First();
      // Moves to a random visible position, from 0 to before.size()-1, and edits that record.
      writer_.MoveBy(static_cast<int>(rng() % before.size()));
      writer_.Edit();
      // Half the edits change Invoice, which can move the record to a new place in the order or
      // out of the range or filter.
      if (rng() % 2) writer_.FieldByName("Invoice")->SetAsInteger(randomInvoice());
      writer_.FieldByName("Item")->SetAsString(items[rng() % 5]);
      writer_.Post();
      expectCurrent = writer_.FieldByName("Index")->AsInteger();
    } else {
      size_t k = rng() % before.size();
      writer_.First();
      writer_.MoveBy(static_cast<int>(k));
      // Checks that the writer's list still matches the reference before the delete, so the
      // deleted record is known.
      ASSERT_EQ(writer_.FieldByName("Index")->AsInteger(), before[k]);
      writer_.Delete();
      // After a delete the record that followed becomes current, or the one before if the last was
      // deleted. A lone record leaves -1, so nothing is expected.
      if (k + 1 < before.size()) expectCurrent = before[k + 1];
      else if (k > 0) expectCurrent = before[k - 1];
    }
    std::vector<int> after = Ids(reference_);
    // The current record is checked only when the expected record is in the fresh view. A post
    // that moves its record out of the view defines no current record.
    bool visible = std::find(after.begin(), after.end(), expectCurrent) != after.end();
    if (visible) {
      ASSERT_FALSE(writer_.Eof());
      EXPECT_EQ(writer_.FieldByName("Index")->AsInteger(), expectCurrent);
    }
    // Count and order must both match the fresh view. Ids leaves the writer at Eof, and the next
    // step repositions it with Append or First.
    ASSERT_EQ(writer_.RecordCount(), static_cast<int>(after.size()));
    ASSERT_EQ(Ids(writer_), after);
  }
}

const ViewCase kCases[] = {
    {"IndexOrder",
     [](TTarnTable& t, TDataSource&) {
       if (!t.Active()) t.SetIndexName("Item2Invoice");
     }},
    {"Range",
     [](TTarnTable& t, TDataSource&) {
       if (!t.Active()) t.SetIndexName("Item2Invoice");
       else t.SetRange({TVariant(1)}, {TVariant(2)}, false, false);
     }},
    {"ExclusiveRangeOnFoldedText",
     [](TTarnTable& t, TDataSource&) {
       // "@@Item" folds case, so "b" and "B" are equal. An exclusive range from "b" to "cc" then
       // keeps only "C" items, which fall between them.
       if (!t.Active()) t.SetIndexName("@@Item");
       else t.SetRange({TVariant("b")}, {TVariant("cc")}, true, true);
     }},
    {"Filter",
     [](TTarnTable& t, TDataSource&) {
       if (t.Active()) return;
       t.SetIndexName("@Item");
       // Drops item "b" (but not "B") and every record with Invoice 3.
       t.SetFilter("Item <> 'b' and Invoice <> 3");
       t.SetFiltered(true);
     }},
    {"MasterLink",
     [](TTarnTable& t, TDataSource& master) {
       if (t.Active()) return;
       t.SetIndexName("Item2Invoice");
       t.SetMasterSource(&master);
       t.SetMasterFields("Number");
     },
     true},
};

// Names each instance after its ViewCase, e.g.
// Views/ViewFollowsWrites.ViewAndCurrentRecordMatchAFreshView/Range.
INSTANTIATE_TEST_SUITE_P(Views, ViewFollowsWrites, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
