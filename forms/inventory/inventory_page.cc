/*
 * Builds the inventory page as a tab widget whose two sub-pages come from one loop over a table of
 * SubPage bundles. Each bundle refers to this page's own member pointers, so building a sub-page
 * fills in Edit1/Edit4, its buttons, its TCatalogueGrid and its navigator. Products use dsProducts
 * and services use dsServices. The add buttons go through AddTo, and both delete buttons share one
 * handler that picks the table from the tab shown. The search boxes call SearchItemCode on their
 * table and drop failures, while add and delete failures are shown through Run.
 */
#include "forms/inventory/inventory_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "app/catalogue/catalogue_rows.h"
#include "app/data_module.h"
#include "forms/inventory/catalogue_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {
namespace {

// Any exception from op is shown and swallowed, so callers carry on after a failure; AddTo, for
// example, still moves focus after a failed add.
template <typename F>
void Run(F&& op) {
  try {
    op();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

// The reference members bind to this page's pointer members, so assigning p.search, p.add and so
// on sets Edit1, btnAddProduct and the rest directly. The names are the object names those widgets
// get.
struct SubPage {
  QLineEdit*& search;
  const char* searchName;
  QPushButton*& add;
  const char* addName;
  QPushButton*& remove;
  const char* removeName;
  TCatalogueGrid*& grid;
  const char* gridName;
  TDBNavigator*& navigator;
  const char* navigatorName;
};

// A null title becomes an empty QString. The alignment is overridden only when some flag is given,
// so an empty value keeps what GridColumn set, while visible is always applied.
TDBGridColumn Column(const char* field, const char* title, int width, Qt::Alignment align = {},
                     bool visible = true) {
  TDBGridColumn c = GridColumn(field, title ? QString::fromLatin1(title) : QString(), width);
  if (align) c.alignment = align;
  c.visible = visible;
  return c;
}

}  // namespace

TInventoryPage::TInventoryPage(TDataModule1& dataModule, QWidget* parent)
    : TMainPage(parent), dm_(dataModule) {
  setObjectName(QStringLiteral("tsInventory"));
  auto* layout = new QVBoxLayout(this);
  PageControl2 = new QTabWidget(this);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  PageControl2->setDocumentMode(true);
  // Button-style sub-pages, each button at least 200 pixels wide.
  PageControl2->setStyleSheet(QStringLiteral(
      "QTabBar::tab { min-width: 180px; padding: 5px 10px; margin: 2px; border: 1px solid #8ea3c0;"
      " border-radius: 3px; background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff,"
      " stop:1 #dbe4f0); }"
      "QTabBar::tab:selected { background: #2a5fa8; color: white; border-color: #1c3f78; }"));

  // Index 0 is products and index 1 is services, matching the order of `sources` and `captions`
  // below and the `i == 0` tests in the loop.
  SubPage pages[] = {
      {Edit1, "Edit1", btnAddProduct, "btnAddProduct", btnDeleteProduct, "btnDeleteProduct",
       ExRxDBGrid3, "ExRxDBGrid3", DBNavigator2, "DBNavigator2"},
      {Edit4, "Edit4", btnAddService, "btnAddService", btnDeleteService, "btnDeleteService",
       ExRxDBGrid4, "ExRxDBGrid4", DBNavigator3, "DBNavigator3"},
  };
  TDataSource* sources[] = {dm_.dsProducts, dm_.dsServices};
  const QString captions[] = {QStringLiteral("&Products"), QStringLiteral("&Services")};
  // The bound of 2 matches the three parallel arrays; adding a sub-page means extending all of
  // them.
  for (int i = 0; i < 2; ++i) {
    SubPage& p = pages[i];
    // Created without a parent, the tab is reparented to PageControl2 by addTab at the end of the
    // loop.
    auto* tab = new QWidget;
    tab->setObjectName(i == 0 ? QStringLiteral("tsProducts") : QStringLiteral("tsServices"));
    auto* tabLayout = new QVBoxLayout(tab);
    auto* band = new QHBoxLayout;
    p.search = new QLineEdit(tab);
    p.search->setObjectName(QString::fromLatin1(p.searchName));
    p.search->setClearButtonEnabled(true);
    // Ten widths of 'M', narrower than the customer page's sixteen.
    p.search->setMinimumWidth(p.search->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 10);
    // Without an '&' this label has no Alt shortcut, although the buddy is still set.
    auto* label = new QLabel(QStringLiteral("Search"), tab);
    label->setBuddy(p.search);
    band->addWidget(label);
    band->addWidget(p.search);
    // The icons come from the page's style, since the tab has no parent yet.
    p.add = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder),
                            QStringLiteral("Add Ne&w"), tab);
    p.add->setObjectName(QString::fromLatin1(p.addName));
    p.remove = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon),
                               QStringLiteral("&Delete"), tab);
    p.remove->setObjectName(QString::fromLatin1(p.removeName));
    band->addWidget(p.add);
    band->addWidget(p.remove);
    band->addStretch(1);
    tabLayout->addLayout(band);

    p.grid = new TCatalogueGrid(tab);
    p.grid->setObjectName(QString::fromLatin1(p.gridName));
    const Qt::Alignment center = Qt::AlignCenter;
    // Products get a fifth column, InStock titled "Stock", that is hidden with width 0. Services
    // drop it and widen Description from 400 to 430, so the visible widths add up to 585 and 615.
    if (i == 0) {
      p.grid->SetColumns({Column("Number", "Item", 60), Column("Description", nullptr, 400),
                          Column("Price", nullptr, 80), Column("Tax", nullptr, 45, center),
                          Column("InStock", "Stock", 0, center, false)});
    } else {
      p.grid->SetColumns({Column("Number", "Item", 60), Column("Description", nullptr, 430),
                          Column("Price", nullptr, 80), Column("Tax", nullptr, 45, center)});
    }
    // The grid and the navigator of a sub-page share sources[i], and each sub-page has its own
    // source.
    p.grid->SetDataSource(sources[i]);
    // A new row is appended by "Add Ne&w"; deleting goes through "&Delete" and its question.
    p.grid->SetRecordKeys(false);
    tabLayout->addWidget(p.grid, 1);

    p.navigator = new TDBNavigator(tab);
    p.navigator->setObjectName(QString::fromLatin1(p.navigatorName));
    p.navigator->SetVisibleButtons(kMoveButtons);
    p.navigator->SetDataSource(sources[i]);
    tabLayout->addWidget(p.navigator);
    PageControl2->addTab(tab, captions[i]);
  }
  layout->addWidget(PageControl2, 1);

  connect(btnAddProduct, &QPushButton::clicked, this, &TInventoryPage::btnAddProductClick);
  connect(btnAddService, &QPushButton::clicked, this, &TInventoryPage::btnAddServiceClick);
  connect(btnDeleteProduct, &QPushButton::clicked, this, &TInventoryPage::btnDeleteProductClick);
  // The service delete button reuses the product handler, which chooses the table from the current
  // tab rather than from the button clicked.
  connect(btnDeleteService, &QPushButton::clicked, this, &TInventoryPage::btnDeleteProductClick);
  connect(Edit1, &QLineEdit::textChanged, this, &TInventoryPage::Edit1Change);
  connect(Edit4, &QLineEdit::textChanged, this, &TInventoryPage::Edit4Change);
}

// With no data set nothing happens, not even a focus change. Otherwise focus and the current cell
// go to column 0 of the model's current row whether or not the add succeeded; a current row of -1
// yields an invalid index.
void TInventoryPage::AddTo(TCatalogueGrid* grid) {
  TDataSet* ds = grid->GridModel()->DataSet();
  if (!ds) return;
  Run([ds] { AddCatalogueEntry(*ds); });
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(grid->GridModel()->CurrentRow(), 0));
}

void TInventoryPage::btnAddProductClick() { AddTo(ExRxDBGrid3); }
void TInventoryPage::btnAddServiceClick() { AddTo(ExRxDBGrid4); }

void TInventoryPage::btnDeleteProductClick() {
  int page = PageControl2->currentIndex();
  // Any other index, such as -1 when there is no tab, returns before the question is asked.
  if (page != 0 && page != 1) return;
  const QString question = page == 0 ? QStringLiteral("Delete selected product?")
                                     : QStringLiteral("Delete selected service?");
  if (Dialogs().Confirm(question, mbYesNo) != mrYes) return;
  // The cast gives the conditional expression the type TDataSet* for both branches.
  TDataSet* table = page == 0 ? static_cast<TDataSet*>(dm_.tblProducts) : dm_.tblServices;
  Run([table] { DeleteCatalogueEntry(*table); });
}

void TInventoryPage::Edit1Change() {
  // Search boxes never report.
  try {
    // Searches tblProducts directly rather than through the grid's data set.
    SearchItemCode(*dm_.tblProducts, Edit1->text().toStdString());
  } catch (...) {
  }
}

void TInventoryPage::Edit4Change() {
  try {
    // Mirrors Edit1Change for the services table.
    SearchItemCode(*dm_.tblServices, Edit4->text().toStdString());
  } catch (...) {
    // Search boxes never report.
  }
}

}  // namespace ll
