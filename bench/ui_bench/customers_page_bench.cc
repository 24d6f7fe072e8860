// customers_page_bench: the real Customers page over large books, headless (offscreen), as
// medians over repeated runs:
//
//   open       coming to the page through the navigation bar: the Browse set-up of the customer
//              and job tables, and the page painting its list
//   keystroke  one key of the search as you type: the search box's change, the customer table
//              positioned, the list following and painting
//   jump       from the first customer to the last, the list following and painting
//
// Also printed: the process's resident memory before and after the page was made and used, and
// how many records its grid read and keeps, to show the page does not copy the table.
// Usage: customers_page_bench [--customers N] [--jobs N] [--runs R]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ui_bench/bench_args.h"
#include "app/data_module.h"
#include "engine/dataset/tarn_database.h"
#include "engine/sql/sql_engine.h"
#include "forms/customers/customer_details_form.h"
#include "forms/customers/customers_page.h"
#include "framework/core/app_dir.h"
#include "framework/core/date_time.h"
#include "framework/dbaware/db_grid.h"
#include "tools/ledgerlark_setup/bulk_data.h"
#include "tools/ledgerlark_setup/business_tables.h"

using namespace ll;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void MakeBooks(const std::string& folder, int customers, int jobs) {
  const char* name = "CustomersPageBench";
  TTarnDatabase database;
  database.SetDatabaseName(name);
  database.SetDatabaseFileName(folder + "/" + TDataModule1::kDatabaseFile);
  database.SetPassword(TDataModule1::kDatabasePassword);
  database.CreateDatabase();
  database.Open();
  setup::CreateBusinessTables(name, SchemaLayout::kCurrent, "4.0.3");
  setup::BulkOptions bulk;
  bulk.customers = customers;
  bulk.invoices = customers;
  bulk.jobs = jobs;
  bulk.today = EncodeDate(2026, 3, 16);
  setup::FillBulkData(name, SchemaLayout::kCurrent, bulk);
  database.Close();
}

}  // namespace

int main(int argc, char** argv) {
  int customers = 100000;
  int jobs = 200000;
  int runs = 15;
  if (auto exit = ll::bench::ReadCountOptions(
          argc, argv, "customers_page_bench",
          {{"--customers", &customers}, {"--jobs", &jobs}, {"--runs", &runs}}))
    return *exit;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();

  QElapsedTimer fill;
  fill.start();
  MakeBooks(folder, customers, std::max(jobs, customers));
  std::printf("customers: %d, jobs: %d (books made in %.0f ms)\n", customers,
              std::max(jobs, customers), double(fill.elapsed()));

  SetAppDirForTesting(folder);
  sql::InstallSqlEngine();
  TDataModule1 dm(nullptr, 0);
  if (!dm.LoadData()) {
    std::fprintf(stderr, "customers_page_bench: the books did not load\n");
    return 1;
  }
  long rssLoaded = ResidentKiB();
  TfrmCustomerDetails details(&dm);
  TCustomersPage page(dm, details);
  page.resize(700, 480);
  page.show();
  QApplication::processEvents();
  long rssShown = ResidentKiB();

  std::vector<double> open, keystroke, jump;
  const char* words[] = {"Kingfisher", "Bella", "Wendy", "Oak", "Ironbark", "Tasman", "Zz"};
  QElapsedTimer t;
  for (int r = 0; r < runs; ++r) {
    t.start();
    page.PrepareForNavigation();
    page.ExRxDBGrid1->viewport()->repaint();
    open.push_back(t.nsecsElapsed() / 1e6);

    for (const char* word : words) {
      QString text;
      for (const char* c = word; *c; ++c) {
        text += QLatin1Char(*c);
        t.restart();
        page.txtSearch->setText(text);
        page.ExRxDBGrid1->viewport()->repaint();
        keystroke.push_back(t.nsecsElapsed() / 1e6);
      }
    }
    page.txtSearch->clear();

    dm.tblCustomers->First();
    page.ExRxDBGrid1->viewport()->repaint();
    t.restart();
    dm.tblCustomers->Last();
    page.ExRxDBGrid1->viewport()->repaint();
    jump.push_back(t.nsecsElapsed() / 1e6);
  }
  long rssUsed = ResidentKiB();
  std::printf("open (Browse set-up + paint): median %.2f ms\n", Median(open));
  std::printf("search keystroke + paint:     median %.2f ms (%zu keys)\n", Median(keystroke),
              keystroke.size());
  std::printf("jump first -> last + paint:   median %.2f ms\n", Median(jump));
  std::printf("resident memory: books loaded %ld KiB, page shown %ld KiB, after the runs %ld KiB\n",
              rssLoaded, rssShown, rssUsed);
  std::printf("records read by the grid: %ld, rows cached: %d (of %d)\n",
              page.ExRxDBGrid1->GridModel()->RecordsRead(),
              page.ExRxDBGrid1->GridModel()->CachedRows(), customers);
  return 0;
}
