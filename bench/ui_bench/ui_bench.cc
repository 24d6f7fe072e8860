// ui_bench: the work a window does with a data-aware grid over a large customer table, headless
// (offscreen), as medians over repeated runs:
//
//   model      making a grid over the open table and showing its first screen
//   jump       moving from the first record to the last and painting the grid there
//   search     one keystroke of a search as you type: a case-insensitive, partial Locate on an
//              indexed name field, and the grid following and painting
//   filter     one keystroke of a filtering search: the filter [Name] = 'text*' (case-insensitive)
//              narrows the list, and the grid resets and paints
//
// Also printed: how many records the grid read and keeps cached, to show it does not copy the
// table. Usage: ui_bench [--customers N] [--runs R]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ui_bench/bench_args.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "framework/dbaware/db_grid.h"

using namespace ll;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void MakeCustomers(const std::string& database, int count) {
  TTarnTable t;
  t.SetDatabaseName(database);
  t.SetTableName("Customers");
  t.FieldDefs().Add("Name", TFieldType::ftString, 40);
  t.FieldDefs().Add("Contact", TFieldType::ftString, 40);
  t.FieldDefs().Add("Phone", TFieldType::ftString, 20);
  t.FieldDefs().Add("Balance", TFieldType::ftCurrency);
  t.FieldDefs().Add("Index", TFieldType::ftAutoInc);
  t.SetAutoIndexes(true);
  t.CreateTable();
  t.Open();
  // Stored through the table's data manager, as a bulk load would: a dataset's Post rebuilds its
  // view after every record.
  TTarnDataManager& dm = *t.Cursor().dm;
  // Names spread over the alphabet, so a search for a prefix lands anywhere in the list.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  char buf[64];
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> rec = dm.NewRecord();
    std::snprintf(buf, sizeof buf, "%c%c%c Customer %07d", 'A' + next() % 26, 'a' + next() % 26,
                  'a' + next() % 26, i);
    dm.Layout().SetValue(rec.data(), 0, std::string(buf));
    std::snprintf(buf, sizeof buf, "Contact %d", i);
    dm.Layout().SetValue(rec.data(), 1, std::string(buf));
    std::snprintf(buf, sizeof buf, "555-%07d", i);
    dm.Layout().SetValue(rec.data(), 2, std::string(buf));
    dm.Layout().SetValue(rec.data(), 3, (i % 1000) * 1.25);
    dm.AppendRecord(rec.data());
  }
  t.Close();
}

}  // namespace

int main(int argc, char** argv) {
  int customers = 100000;
  int runs = 15;
  if (auto exit = ll::bench::ReadCountOptions(argc, argv, "ui_bench",
                                                {{"--customers", &customers}, {"--runs", &runs}}))
    return *exit;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  TTarnDatabase db;
  db.SetDatabaseName("UiBench");
  db.SetInMemory(true);
  db.Open();
  QElapsedTimer fill;
  fill.start();
  MakeCustomers(db.DatabaseName(), customers);
  std::printf("customers: %d (made in %.0f ms)\n", customers, double(fill.elapsed()));

  TTarnTable table;
  table.SetDatabaseName(db.DatabaseName());
  table.SetTableName("Customers");
  table.SetIndexFieldNames("Name");
  table.Open();
  TDataSource source;
  source.SetDataSet(&table);

  std::vector<double> model, jump, search, filter;
  long read = 0;
  int cached = 0;
  const char* keys[] = {"m", "mo", "mor", "t", "tu", "b", "be", "z"};
  for (int r = 0; r < runs; ++r) {
    table.First();
    QElapsedTimer t;
    t.start();
    auto* grid = new TDBGrid;
    grid->SetColumns({GridColumn("Name", {}, 200), GridColumn("Contact", {}, 200),
                      GridColumn("Phone", {}, 100), GridColumn("Balance", {}, 100)});
    grid->SetDataSource(&source);
    grid->resize(800, 500);
    grid->show();
    QApplication::processEvents();  // the window is exposed, so it paints
    grid->viewport()->repaint();
    model.push_back(t.nsecsElapsed() / 1e6);

    t.restart();
    table.Last();
    grid->viewport()->repaint();
    jump.push_back(t.nsecsElapsed() / 1e6);

    table.First();
    grid->viewport()->repaint();
    for (const char* key : keys) {
      t.restart();
      table.Locate("Name", TVariant(std::string(key)), loCaseInsensitive | loPartialKey);
      grid->viewport()->repaint();
      search.push_back(t.nsecsElapsed() / 1e6);
    }
    table.SetFilterOptions(foCaseInsensitive);
    for (const char* key : keys) {
      t.restart();
      table.SetFilter(std::string("[Name] = '") + key + "*'");
      table.SetFiltered(true);
      grid->viewport()->repaint();
      filter.push_back(t.nsecsElapsed() / 1e6);
    }
    table.SetFiltered(false);
    read = grid->GridModel()->RecordsRead();
    cached = grid->GridModel()->CachedRows();
    delete grid;
  }
  std::printf("model creation + first paint: median %.2f ms\n", Median(model));
  std::printf("jump first -> last + paint:    median %.2f ms\n", Median(jump));
  std::printf("search keystroke + paint:      median %.2f ms\n", Median(search));
  std::printf("filter keystroke + paint:      median %.2f ms\n", Median(filter));
  std::printf("records read by one grid's run: %ld, rows cached: %d (of %d)\n", read, cached,
              customers);
  return 0;
}
