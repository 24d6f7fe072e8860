// Master-detail links and Locate checked against independent answers: a filter over the same
// field, and a plain scan of the visible records.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"
#include "framework/db/data_source.h"

namespace ll {
namespace {

// Each call returns a name no earlier call in this program returned, counting up from
// MasterDetail1, so every fixture opens its own in-memory database.
std::string FreshDatabaseName() {
  static std::atomic<int> n{0};
  return "MasterDetail" + std::to_string(++n);
}

// Invoice is the master and Items the detail; dsInvoice_ wraps invoice_ so that a test can link
// items_ to it later through SetMasterSource and SetMasterFields.
class MasterDetailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFormats();
    db_.SetDatabaseName(FreshDatabaseName());
    db_.SetInMemory(true);
    db_.Open();
    // Both tables are created through throwaway components before invoice_ and items_ are bound to
    // them. Items is indexed on Invoice then Index, so a detail view lists each invoice's lines in
    // Index order.
    Create("Invoice", {{"Number", TFieldType::ftInteger}, {"Customer", TFieldType::ftInteger}},
           "InvoiceIndex", "Number");
    Create("Items", {{"Invoice", TFieldType::ftInteger}, {"Item", TFieldType::ftString}},
           "Item2Invoice", "Invoice;Index");
    invoice_.SetDatabaseName(db_.DatabaseName());
    invoice_.SetTableName("Invoice");
    invoice_.SetIndexName("InvoiceIndex");
    items_.SetDatabaseName(db_.DatabaseName());
    items_.SetTableName("Items");
    items_.SetIndexName("Item2Invoice");
    dsInvoice_.SetDataSet(&invoice_);
  }

  void Create(const std::string& name, std::vector<std::pair<std::string, TFieldType>> fields,
              const std::string& index, const std::string& indexFields) {
    TTarnTable t;
    t.SetDatabaseName(db_.DatabaseName());
    t.SetTableName(name);
    // String fields are given size 5 and all other fields size 0.
    for (auto& [f, type] : fields) t.FieldDefs().Add(f, type, type == TFieldType::ftString ? 5 : 0);
    t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
    t.IndexDefs().Add(index, indexFields);
    t.SetAutoIndexes(true);
    t.CreateTable();
  }

  // The number is taken as a TVariant so that TVariant::Null() can create a master with a null
  // key.
  void AddInvoice(const TVariant& number) {
    invoice_.Append();
    invoice_.FieldByName("Number")->SetValue(number);
    invoice_.FieldByName("Customer")->SetAsInteger(1);
    invoice_.Post();
  }

  // This walks the whole current view in its present order and leaves the cursor at Eof.
  std::vector<int> ItemIds(TTarnTable& t) {
    std::vector<int> ids;
    for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("Index")->AsInteger());
    return ids;
  }

  TTarnDatabase db_;
  TTarnTable invoice_, items_;
  TDataSource dsInvoice_;
};

TEST_F(MasterDetailTest, DetailAgreesWithAFilterOverTheLinkedField) {
  invoice_.Open();
  items_.Open();
  std::mt19937 rng(7);
  // This creates masters numbered 10 to 60, and then one master whose number is null.
  for (int n = 1; n <= 6; ++n) AddInvoice(TVariant(n * 10));
  AddInvoice(TVariant::Null());
  // Lines for random invoices, some with no invoice at all.
  for (int i = 0; i < 60; ++i) {
    items_.Append();
    // pick runs from 0 to 7. For example, pick 3 gives Invoice 30, and pick 7 sets nothing, which
    // leaves the line's Invoice null.
    int pick = static_cast<int>(rng() % 8);
    if (pick < 7) items_.FieldByName("Invoice")->SetAsInteger(pick * 10);  // 0 matches no invoice
    items_.FieldByName("Item")->SetAsString("i" + std::to_string(i));
    items_.Post();
  }
  TTarnTable filtered;
  filtered.SetDatabaseName(db_.DatabaseName());
  filtered.SetTableName("Items");
  filtered.SetIndexName("Item2Invoice");
  // This is a second, unlinked component over Items on the same index, so its filtered order can
  // be compared with the detail's order one for one.
  filtered.Open();
  items_.SetMasterFields("Number");
  items_.SetMasterSource(&dsInvoice_);
  int scrolls = 0;
  items_.AfterScroll = [&](TDataSet*) { ++scrolls; };
  for (invoice_.First(); !invoice_.Eof(); invoice_.Next()) {
    TField* number = invoice_.FieldByName("Number");
    // The filter is rebuilt for each master record. A null master is matched with IS NULL because
    // "= " would need a number to compare against.
    filtered.SetFilter(number->IsNull() ? "[Invoice] IS NULL"
                                        : "[Invoice] = " + number->AsString());
    filtered.SetFiltered(true);
    EXPECT_EQ(ItemIds(items_), ItemIds(filtered)) << "invoice " << number->AsString();
    if (number->IsNull()) {
      EXPECT_FALSE(ItemIds(items_).empty());  // lines without an invoice show under a null key
      for (items_.First(); !items_.Eof(); items_.Next())
        EXPECT_TRUE(items_.FieldByName("Invoice")->IsNull());
    }
  }
  // Moving through the master scrolls the detail, so AfterScroll must have fired at least once.
  EXPECT_GT(scrolls, 0);
  // A new line takes the master's key.
  invoice_.Locate("Number", TVariant(30), 0);
  int before = items_.RecordCount();
  items_.Append();
  EXPECT_EQ(items_.FieldByName("Invoice")->AsInteger(), 30);
  items_.Post();
  EXPECT_EQ(items_.RecordCount(), before + 1);
  // Unlinking shows every line again.
  items_.SetMasterSource(nullptr);
  // 61 is the 60 random lines plus the one appended under invoice 30.
  EXPECT_EQ(items_.RecordCount(), 61);
}

// The lines are one for invoice 1 and two for invoice 2. The master's edit is never posted, which
// shows that the detail follows the field's unsaved value and returns to 1 after Cancel.
TEST_F(MasterDetailTest, DetailFollowsTheMastersEditOfItsKey) {
  invoice_.Open();
  items_.Open();
  AddInvoice(TVariant(1));
  for (int inv : {1, 2, 2}) {
    items_.Append();
    items_.FieldByName("Invoice")->SetAsInteger(inv);
    items_.Post();
  }
  items_.SetMasterFields("Number");
  items_.SetMasterSource(&dsInvoice_);
  EXPECT_EQ(items_.RecordCount(), 1);
  invoice_.Edit();
  invoice_.FieldByName("Number")->SetAsInteger(2);
  EXPECT_EQ(items_.RecordCount(), 2);
  invoice_.Cancel();
  EXPECT_EQ(items_.RecordCount(), 1);
}

// About one line in nine keeps a null Invoice; the rest get 0 to 4. The searches try invoice 5,
// which never occurs, and invoice 3, which is hidden while filtered.
TEST_F(MasterDetailTest, LocateAgreesWithAScanOfTheVisibleRecords) {
  items_.Open();
  std::mt19937 rng(11);
  const char* words[] = {"ab", "Ab", "abc", "b", "B", "ba", "c"};
  for (int i = 0; i < 120; ++i) {
    items_.Append();
    if (rng() % 9) items_.FieldByName("Invoice")->SetAsInteger(static_cast<int>(rng() % 5));
    items_.FieldByName("Item")->SetAsString(words[rng() % 7]);
    items_.Post();
  }
  for (const char* index : {"Item2Invoice", "@Item", "@@Item", ""}) {
    items_.SetIndexName(index);
    for (bool filtered : {false, true}) {
      // The filter text is set on every pass; SetFiltered alone decides whether records with
      // Invoice 3 are visible.
      items_.SetFilter("[Invoice] <> 3");
      items_.SetFiltered(filtered);
      // The reference: read every visible record in order.
      std::vector<std::pair<TVariant, std::string>> rows;
      std::vector<int> ids;
      for (items_.First(); !items_.Eof(); items_.Next()) {
        rows.emplace_back(items_.FieldByName("Invoice")->Value(), items_.FieldByName("Item")->AsString());
        ids.push_back(items_.FieldByName("Index")->AsInteger());
      }
      auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
      };
      for (int inv = 0; inv < 6; ++inv) {
        for (const char* w : {"a", "ab", "AB", "b", "c", "zz"}) {
          // The reference applies loCaseInsensitive and loPartialKey by testing their bits in o,
          // so this loop covers both flags alone, together and neither.
          for (TLocateOptions o : {0u, 1u, 2u, 3u}) {
            int expected = -1;
            // The expected record is the first visible one in the current order. Rows with a null
            // Invoice never match. With loPartialKey the stored "abc" is cut to the key's length,
            // so the key "ab" finds it, and "zz" never matches.
            for (size_t r = 0; r < rows.size() && expected < 0; ++r) {
              if (rows[r].first.IsNull() || rows[r].first.AsInteger() != inv) continue;
              std::string a = rows[r].second, b = w;
              if (o & loCaseInsensitive) a = lower(a), b = lower(b);
              if (o & loPartialKey) a = a.substr(0, b.size());
              if (a == b) expected = ids[r];
            }
            items_.First();
            bool found = items_.Locate("Invoice;Item", std::vector<TVariant>{TVariant(inv), TVariant(w)}, o);
            EXPECT_EQ(found, expected >= 0) << index << " " << inv << " " << w << " " << o;
            if (found) EXPECT_EQ(items_.FieldByName("Index")->AsInteger(), expected);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ll
