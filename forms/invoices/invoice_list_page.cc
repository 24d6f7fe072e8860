/*
 * Builds the Invoices page. A selection box chooses between open invoices and all quotes, above a
 * button band, a read-only grid and a navigator limited to move buttons; the grid and navigator
 * share the data module's review source. Refresh reloads the review query for the chosen
 * selection. Review reads the Number of the current row and hands it to the editor. Add New and
 * View All go to the editor and the view window.
 */
#include "forms/invoices/invoice_list_page.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/invoices/invoice_lists.h"
#include "forms/common/window_parts.h"
#include "forms/invoices/invoices_form.h"
#include "forms/invoices/view_form.h"
#include "forms/invoices/window_actions.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"

namespace ll {
namespace {

// Wraps GridColumn so an alignment can be given; when it is omitted the column's alignment is left
// as std::nullopt.
TDBGridColumn Column(const char* field, const char* title, int width,
                     std::optional<Qt::Alignment> align = {}) {
  TDBGridColumn c = GridColumn(field, QString::fromLatin1(title), width);
  c.alignment = align;
  return c;
}

}  // namespace

TInvoiceListPage::TInvoiceListPage(TDataModule1& dm, TfrmInvoices& editor, TfrmView& view,
                                   QWidget* parent)
    : TMainPage(parent), dm_(dm), editor_(editor), view_(view) {
  setObjectName(QStringLiteral("tsInvoiceList"));
  auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
  selection->setObjectName(QStringLiteral("rgInvoiceSelection"));
  open_ = new QRadioButton(QStringLiteral("Open Invoice&s"), selection);
  quotes_ = new QRadioButton(QStringLiteral("All &Quotes"), selection);
  // Open invoices are selected at start, so the first refresh lists open invoices rather than
  // quotes.
  open_->setChecked(true);
  auto* radios = new QHBoxLayout(selection);
  radios->addWidget(open_);
  radios->addWidget(quotes_);

  auto* band = new QHBoxLayout;
  band->addWidget(selection);
  QPushButton* refresh = NamedButton(this, "R&efresh", "btnRefreshInvoiceList");
  QPushButton* review = NamedButton(this, "&Review", "btnReviewInvoice");
  QPushButton* add = NamedButton(this, "Add Ne&w", "btnAddInvoice");
  QPushButton* viewAll = NamedButton(this, "&View All", "BitBtn5");
  for (QPushButton* b : {refresh, review, add, viewAll}) band->addWidget(b);
  band->addStretch(1);

  grid_ = new TDBGrid(this);
  grid_->setObjectName(QStringLiteral("ExRxDBGrid2"));
  // The grid and the navigator below both use dsReview, so moving with the navigator moves the
  // grid's current row.
  grid_->SetDataSource(dm_.dsReview);
  const auto right = std::optional<Qt::Alignment>(Qt::AlignRight | Qt::AlignVCenter);
  const auto centre = std::optional<Qt::Alignment>(Qt::AlignCenter);
  grid_->SetColumns({Column("Number", "Number", 70, centre),
                     Column("InvoiceDate", "Invoice Date", 90), Column("Month", "Month", 90),
                     Column("TotalDue", "Total", 70, right), Column("Paid", "Paid", 70),
                     Column("Balance", "Balance", 70), Column("Open", "Open", 50, centre),
                     Column("IsQuote", "Quote", 50, centre)});
  grid_->SetReadOnly(true);
  grid_->SetRowSelect(true);
  grid_->SetRecordKeys(false);
  grid_->setAlternatingRowColors(true);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

  navigator_ = new TDBNavigator(this);
  navigator_->setObjectName(QStringLiteral("DBNavigator2"));
  navigator_->SetDataSource(dm_.dsReview);
  navigator_->SetVisibleButtons(kMoveButtons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(band);
  layout->addWidget(grid_, 1);
  layout->addWidget(navigator_, 0, Qt::AlignLeft);

  connect(refresh, &QPushButton::clicked, this, [this] { btnRefreshInvoiceListClick(); });
  connect(review, &QPushButton::clicked, this, [this] { btnReviewInvoiceClick(); });
  connect(add, &QPushButton::clicked, this, [this] { btnAddInvoiceClick(); });
  connect(viewAll, &QPushButton::clicked, this, [this] { View1Click(); });
  // Double-clicking a row does the same as the Review button.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { btnReviewInvoiceClick(); });
}

void TInvoiceListPage::btnRefreshInvoiceListClick() {
  // A failure leaves the list as it is, without a message.
  try {
    // Only the quotes button is read: whenever it is unchecked, the open invoices are listed.
    RefreshInvoiceList(dm_, quotes_->isChecked() ? TInvoiceSelection::AllQuotes
                                                 : TInvoiceSelection::OpenInvoices);
  } catch (...) {
  }
}

void TInvoiceListPage::btnReviewInvoiceClick() {
  // An inactive query or one with no rows has no Number to read, so the message is shown and the
  // editor is left untouched.
  if (!dm_.qryReview->Active() || dm_.qryReview->IsEmpty()) {
    Dialogs().ShowMessage(QString::fromLatin1(kNoInvoiceToReviewMessage));
    return;
  }
  int number = 0;
  // If reading the Number fails, RunAction reports it and the editor is not asked to open
  // anything.
  if (!RunAction([&] { number = dm_.qryReview->FieldByName("Number")->AsInteger(); })) return;
  editor_.ReviewInvoice(number);
}

void TInvoiceListPage::btnAddInvoiceClick() { editor_.NewInvoice(); }

void TInvoiceListPage::View1Click() {
  // raise() brings the view window to the front when it is already open behind other windows.
  view_.show();
  view_.raise();
}

}  // namespace ll
