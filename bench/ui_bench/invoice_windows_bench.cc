// invoice_windows_bench: the real invoice windows over large books (100,000 invoices with about
// 300,000 lines), headless (offscreen), as medians over repeated runs:
//
//   list open      the Invoices page's "Refresh" for "Open Invoices", then for "All Quotes",
//                  the list painting
//   view keystroke one key of the view window's search as you type, the grid following and
//                  painting
//   editor open    "Review" of an invoice of 200 lines: the editor shown with its lines painted
//   add line       a product taken into that invoice through the picker's add button: the line
//                  saved, the whole invoice recomputed, the editor painting
//   payment        "Enter Payment" of 0.01 on the payments page, the list painting
//
// The 200-line invoice is made through the invoice rules before anything is timed.
// Usage: invoice_windows_bench [--invoices N] [--customers N] [--runs R]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ui_bench/bench_args.h"
#include "app/data_module.h"
#include "app/invoices/invoice_editing.h"
#include "app/invoices/invoice_numbering.h"
#include "app/invoices/stored_records.h"
#include "engine/dataset/tarn_database.h"
#include "engine/sql/sql_engine.h"
#include "forms/invoices/catalogue_picker.h"
#include "forms/invoices/invoice_list_page.h"
#include "forms/invoices/invoices_form.h"
#include "forms/invoices/view_form.h"
#include "forms/payments/payments_page.h"
#include "framework/core/app_dir.h"
#include "framework/core/date_time.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dialogs/scripted_dialog_service.h"
#include "framework/store/control_store.h"
#include "framework/widgets/sound_player.h"
#include "tools/ledgerlark_setup/bulk_data.h"
#include "tools/ledgerlark_setup/business_tables.h"

using namespace ll;

namespace {

// Number of product lines the big invoice gets; the "editor open" and "add line" timings are taken
// over an invoice of this size.
constexpr int kBigLines = 200;

// Takes the samples by value, so sorting leaves the caller's vector alone. With an even count it
// returns the upper middle value: for sorted {1, 2, 3, 4} it gives v[2] = 3. An empty vector gives
// 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Creates the database file in the folder under the data module's own file name and password, so
// that LoadData can open it later. The database is closed again before returning. Returns the
// fill's summary, whose line count is printed.
setup::DemoSummary MakeBooks(const std::string& folder, int invoices, int customers) {
  const char* name = "InvoiceWindowsBench";
  TTarnDatabase database;
  database.SetDatabaseName(name);
  database.SetDatabaseFileName(folder + "/" + TDataModule1::kDatabaseFile);
  database.SetPassword(TDataModule1::kDatabasePassword);
  database.CreateDatabase();
  database.Open();
  setup::CreateBusinessTables(name, SchemaLayout::kCurrent, "4.0.3");
  setup::BulkOptions bulk;
  bulk.customers = customers;
  bulk.invoices = invoices;
  // A fixed date rather than the clock, so the generated books come out the same on every run.
  bulk.today = EncodeDate(2026, 3, 16);
  setup::DemoSummary summary = setup::FillBulkData(name, SchemaLayout::kCurrent, bulk);
  database.Close();
  return summary;
}

// A new invoice with 200 product lines, made as the editor makes one; returns its number.
int MakeBigInvoice(TDataModule1& dm) {
  // The number after the highest one stored, or 1 when no invoice exists yet.
  int number = HighestInvoiceNumber(dm).value_or(0) + 1;
  StartNewInvoice(dm, number);
  // The new invoice belongs to the first customer, linked through that customer's Index.
  dm.tblCustomers->First();
  dm.tblInvoiceCustomer->SetAsInteger(dm.tblCustomersIndex->AsInteger());
  BeginEditInvoice(dm);
  // The product cursor is never moved inside the loop, so all 200 lines use the first product.
  dm.tblProducts->First();
  for (int i = 0; i < kBigLines; ++i) {
    TCatalogueEntry line{QString::fromStdString(dm.tblProductsNumber->AsString()),
                         QString::fromStdString(dm.tblProductsDescription->AsString()),
                         dm.tblProductsPrice->AsCurrency(), dm.tblProductsTax->AsBoolean()};
    // Quantities cycle 1, 2, 3, 1, ...: i = 0 gives 1, i = 1 gives 2, i = 3 gives 1 again.
    AddCatalogueLine(dm, number, line, 1 + i % 3, true);
  }
  // Saved and closed before any window exists, so the timed "Review" opens a stored invoice.
  SaveInvoice(dm, number);
  CloseInvoiceEditing(dm, number);
  return number;
}

}  // namespace

int main(int argc, char** argv) {
  int invoices = 100000;
  int customers = 10000;
  int runs = 15;
  if (auto exit = ll::bench::ReadCountOptions(
          argc, argv, "invoice_windows_bench",
          {{"--invoices", &invoices}, {"--customers", &customers}, {"--runs", &runs}}))
    return *exit;
  // Set before QApplication is constructed, because Qt chooses its platform at start-up.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();

  QElapsedTimer fill;
  fill.start();
  setup::DemoSummary books = MakeBooks(folder, invoices, customers);
  std::printf("invoices: %d, lines: %d, customers: %d (books made in %.0f ms)\n", invoices,
              books.lines, customers, double(fill.elapsed()));

  SetAppDirForTesting(folder);
  sql::InstallSqlEngine();
  // Installed before the data module and the windows are made, so every dialog goes to the script.
  // The raw pointer is kept for AnswerInput and MessageTexts after ownership moves to
  // SetDialogService.
  auto scripted = std::make_unique<TScriptedDialogService>();
  TScriptedDialogService* script = scripted.get();
  SetDialogService(std::move(scripted));
  TDataModule1 dm(nullptr, 0);
  if (!dm.LoadData()) {
    std::fprintf(stderr, "invoice_windows_bench: the books did not load\n");
    return 1;
  }
  // The same timer now measures the making of the big invoice.
  fill.restart();
  const int big = MakeBigInvoice(dm);
  std::printf("invoice %d with %d lines made in %.0f ms\n", big, StoredLineCount(dm, big),
              double(fill.elapsed()));

  TControlStore store(dir.filePath("options.ini"));
  TRecordingSoundPlayer sounds;
  TfrmProducts products(dm);
  TfrmServices services(dm);
  TfrmInvoices editor(dm, store, products, services, nullptr);
  TfrmView view(dm, sounds, nullptr);
  TInvoiceListPage list(dm, editor, view);
  TPaymentsPage payments(dm, sounds);
  list.resize(800, 500);
  list.show();
  payments.resize(800, 500);
  payments.show();
  // Lets the shown windows be exposed before anything is timed.
  QApplication::processEvents();

  // listOpen[0] holds the "Open Invoices" refreshes and listOpen[1] the "All Quotes" ones.
  std::vector<double> listOpen[2], keystroke, editorOpen, addLine, payment;
  QElapsedTimer t;
  int openRows = 0, quoteRows = 0;
  for (int r = 0; r < runs; ++r) {
    for (int quotes = 0; quotes < 2; ++quotes) {
      (quotes ? list.rbAllQuotes() : list.rbOpenInvoices())->setChecked(true);
      t.start();
      list.btnRefreshInvoiceListClick();
      list.grid()->viewport()->repaint();
      listOpen[quotes].push_back(t.nsecsElapsed() / 1e6);
      (quotes ? quoteRows : openRows) = dm.qryReview->RecordCount();
    }

    view.show();
    QApplication::processEvents();
    // The number is 1000 + (r * 6131) % (invoices - 1000). With the defaults, run 0 types "1000"
    // and run 1 types "7131", one prefix per key: "7", "71", "713", "7131".
    const QString typed = QString::number(1000 + r * 6131 % (invoices - 1000));
    for (int k = 1; k <= typed.size(); ++k) {
      t.restart();
      view.txtSearch()->setText(typed.left(k));
      view.grid()->viewport()->repaint();
      keystroke.push_back(t.nsecsElapsed() / 1e6);
    }
    // Cleared and hidden so the next run's search starts from an empty box.
    view.txtSearch()->clear();
    view.hide();

    t.restart();
    editor.ReviewInvoice(big);
    editor.repaint();
    editorOpen.push_back(t.nsecsElapsed() / 1e6);

    // Points the picker at the big invoice. The answer "2" is queued before the click so that the
    // add button's input request is answered without a person.
    products.ServeInvoice(big);
    script->AnswerInput(QStringLiteral("2"));
    t.restart();
    products.btnAddClick();
    editor.repaint();
    // Each run adds one line, so the invoice grows by one line per run; the final printout shows
    // the total.
    addLine.push_back(t.nsecsElapsed() / 1e6);
    // Closing the editor is left out of the timing.
    editor.btnCloseClick();

    payments.PrepareForNavigation();
    // Positions the payments query on the big invoice, so every run pays 0.01 more against it.
    dm.qryPayments->Locate("Number", TVariant(big), 0);
    payments.RxCalcEdit1()->setText(QStringLiteral("0.01"));
    t.restart();
    payments.btnEnterPayClick();
    payments.grid()->viewport()->repaint();
    payment.push_back(t.nsecsElapsed() / 1e6);
  }
  // Any message the script received means a step went astray. The timings are then not printed,
  // and the exit code is 1.
  if (!script->MessageTexts().isEmpty()) {
    std::fprintf(stderr, "invoice_windows_bench: unexpected messages: %s\n",
                 script->MessageTexts().join(" | ").toLocal8Bit().constData());
    return 1;
  }
  std::printf("list refresh, open invoices:    median %.2f ms (%d rows)\n", Median(listOpen[0]),
              openRows);
  std::printf("list refresh, all quotes:       median %.2f ms (%d rows)\n", Median(listOpen[1]),
              quoteRows);
  std::printf("view search keystroke + paint:  median %.2f ms (%zu keys)\n", Median(keystroke),
              keystroke.size());
  std::printf("editor open (200 lines):        median %.2f ms\n", Median(editorOpen));
  std::printf("add a line + recompute + paint: median %.2f ms\n", Median(addLine));
  std::printf("enter a payment + paint:        median %.2f ms\n", Median(payment));
  std::printf("invoice %d now has %d lines, paid %s\n", big, StoredLineCount(dm, big),
              StoredPaymentOf(dm, big)->paid.ToString().c_str());
  return 0;
}
