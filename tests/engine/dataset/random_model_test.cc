// Random edits through one dataset, checked after every step against a plain reference model
// and through a second dataset on the same table (views, filters, Locate and RecordCount).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

// invoice is nullopt where the table field is null, and id is the Index value that the autoinc
// field must assign.
struct ModelRow {
  int id;
  std::optional<int> invoice;
  std::string item;
};

std::vector<int> Ids(TTarnTable& t) {
  std::vector<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.push_back(t.FieldByName("Index")->AsInteger());
  return ids;
}

// writer makes every change and reader only watches. The reader is never refreshed, so each check
// shows whether it sees the writer's edits on its own.
TEST(RandomModel, TwoDatasetsAgreeWithTheModel) {
  ResetFormats();
  TTarnDatabase db;
  db.SetDatabaseName("RandomModel");
  db.SetInMemory(true);
  db.Open();
  {
    TTarnTable t;
    t.SetDatabaseName("RandomModel");
    t.SetTableName("Items");
    t.FieldDefs().Add("Invoice", TFieldType::ftInteger);
    t.FieldDefs().Add("Item", TFieldType::ftString, 5);
    t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
    t.IndexDefs().Add("Item2Invoice", "Invoice;Index");
    t.SetAutoIndexes(true);
    t.CreateTable();
  }
  TTarnTable writer, reader;
  for (TTarnTable* t : {&writer, &reader}) {
    t->SetDatabaseName("RandomModel");
    t->SetTableName("Items");
  }
  reader.SetIndexName("Item2Invoice");
  writer.Open();
  reader.Open();

  // A fixed seed makes every run repeat the same 300 steps.
  std::mt19937 rng(20261212);
  std::vector<ModelRow> model;
  int nextId = 1;
  const char* items[] = {"a", "B", "b", "cc", "C"};
  // About one call in six gives a null invoice; the others give 0 to 3.
  auto randomInvoice = [&]() -> std::optional<int> {
    if (rng() % 6 == 0) return std::nullopt;
    return static_cast<int>(rng() % 4);
  };
  auto setRow = [&](const ModelRow& r) {
    if (r.invoice) writer.FieldByName("Invoice")->SetAsInteger(*r.invoice);
    else writer.FieldByName("Invoice")->Clear();
    writer.FieldByName("Item")->SetAsString(r.item);
  };

  for (int step = 0; step < 300; ++step) {
    int op = static_cast<int>(rng() % 10);
    // An empty model always appends, so that edits and deletes always have a row to choose.
    if (op < 5 || model.empty()) {
      ModelRow r{nextId++, randomInvoice(), items[rng() % 5]};
      writer.Append();
      setRow(r);
      writer.Post();
      // Ids run 1, 2, 3 and so on, and are never reused after a delete, so the model can predict
      // each autoinc value.
      ASSERT_EQ(writer.FieldByName("Index")->AsInteger(), r.id);
      model.push_back(r);
    } else if (op < 8) {
      ModelRow& r = model[rng() % model.size()];
      ASSERT_TRUE(writer.Locate("Index", TVariant(r.id), 0));
      r.invoice = randomInvoice();
      r.item = items[rng() % 5];
      writer.Edit();
      setRow(r);
      writer.Post();
    } else {
      size_t k = rng() % model.size();
      ASSERT_TRUE(writer.Locate("Index", TVariant(model[k].id), 0));
      writer.Delete();
      model.erase(model.begin() + k);
    }

    // The writer runs in id order; the reader, without any refresh, in (Invoice, id) order.
    std::vector<int> byId;
    for (const ModelRow& r : model) byId.push_back(r.id);
    ASSERT_EQ(Ids(writer), byId) << "step " << step;
    std::vector<ModelRow> sorted = model;
    // A null invoice is mapped to -1000, below the range 0 to 3, so nulls sort first. The stable
    // sort with id as the tiebreak matches the index on Invoice then Index.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ModelRow& a, const ModelRow& b) {
      int ka = a.invoice ? *a.invoice : -1000, kb = b.invoice ? *b.invoice : -1000;
      return ka != kb ? ka < kb : a.id < b.id;
    });
    std::vector<int> expected;
    for (const ModelRow& r : sorted) expected.push_back(r.id);
    ASSERT_EQ(reader.RecordCount(), static_cast<int>(model.size()));
    ASSERT_EQ(Ids(reader), expected) << "step " << step;

    // The filter check runs on steps 0, 25 and so on up to 275.
    if (step % 25 == 0) {
      int inv = static_cast<int>(rng() % 4);
      reader.SetFilter("[Invoice] = " + std::to_string(inv) + " and Item <> 'a'");
      reader.SetFiltered(true);
      std::vector<int> filtered;
      for (const ModelRow& r : sorted)
        if (r.invoice && *r.invoice == inv && r.item != "a") filtered.push_back(r.id);
      EXPECT_EQ(Ids(reader), filtered) << "step " << step;
      // Locate in the filtered view: the first visible record with that item ignoring case.
      for (const char* want : {"b", "c", "cc"}) {
        int first = -1;
        for (const ModelRow& r : sorted) {
          std::string lower = r.item;
          for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          if (r.invoice && *r.invoice == inv && r.item != "a" && lower == want) {
            first = r.id;
            break;
          }
        }
        bool found = reader.Locate("Item", TVariant(want), loCaseInsensitive);
        EXPECT_EQ(found, first >= 0) << want;
        if (found) EXPECT_EQ(reader.FieldByName("Index")->AsInteger(), first);
      }
      // Filtering is turned off again so that the next step compares against every row.
      reader.SetFiltered(false);
    }
  }
}

}  // namespace
}  // namespace ll
