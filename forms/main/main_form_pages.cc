// The pages of the main window and the stored controls of its settings page. The Customers,
// Invoices, Payments and Inventory pages here are stand-ins with their controls, until their
// own page classes are wired in with SetPage.
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QPointer>

#include <functional>

#include "app/data_module.h"
#include "app/invoices/invoice_lists.h"
#include "app/navigation/table_setups.h"
#include "app/settings/app_settings.h"
#include "forms/common/main_page.h"
#include "forms/main/main_form.h"
#include "forms/main/page_parts.h"
#include "forms/main/today_page.h"
#include "framework/core/format_settings.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_navigator.h"
#include "framework/store/control_store.h"
#include "framework/store/stored_control.h"
#include "reports/report_bridge.h"

namespace ll {
namespace {

// A page whose preparation is given as a function.
class TPreparedPage : public TMainPage {
 public:
  // An empty function, the default, makes the preparation do nothing, as on the Inventory and
  // Settings pages. The invoice page sets its function later through SetPreparation, because that
  // function needs a radio button that is made after the page.
  explicit TPreparedPage(std::function<void()> prepare = {}) : prepare_(std::move(prepare)) {}
  void SetPreparation(std::function<void()> prepare) { prepare_ = std::move(prepare); }
  // Calls whatever function is current when navigation happens, so a function given to
  // SetPreparation takes effect on the next visit.
  void PrepareForNavigation() override {
    if (prepare_) prepare_();
  }

 private:
  std::function<void()> prepare_;
};

// A grid over a data module's source (bound once the data module is set).
TDBGrid* MakeGrid(QWidget* parent, const char* name, TDataSource* source,
                  std::vector<TDBGridColumn> columns) {
  // Every page passes a null source here and leaves the real one to BindGrid, because the window
  // gets its data module only after the pages are built.
  auto* grid = new TDBGrid(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->SetColumns(std::move(columns));
  grid->SetDataSource(source);
  // Read-only with whole-row selection: these grids pick a record and do not edit it.
  grid->SetReadOnly(true);
  grid->SetRowSelect(true);
  grid->setAlternatingRowColors(true);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

TDBNavigator* MakeNavigator(QWidget* parent, const char* name, TDataSource* source) {
  auto* navigator = new TDBNavigator(parent);
  navigator->setObjectName(QString::fromLatin1(name));
  navigator->SetDataSource(source);
  return navigator;
}

}  // namespace

// The position of each page in the array below becomes its tab index in PageControl1: Today 0,
// Customers 1, Invoices 2, Payments 3, Inventory 4, Reports 5 and Settings 6.
void TfrmMain::BuildPages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->tabBar()->hide();  // pages change through the navigation bar and the menu
  PageControl1->setDocumentMode(true);
  // The Today page is made first because Memo1 and BitBtn2 are copied from its controls just
  // below. It dereferences sounds_, so the sound player must be set before BuildPages runs. Its
  // View Schedule button calls JobSchedule1Click.
  todayPage_ = new TTodayPage(*sounds_, [this] { JobSchedule1Click(); });
  Memo1 = todayPage_->Memo1;
  BitBtn2 = todayPage_->BitBtn2;
  // The elements of a braced list are evaluated left to right, so the Build functions run in this
  // order and set PageControl2, PageControl5 and PageControl4 as they go.
  const std::pair<TMainPage*, const char*> pages[] = {
      {todayPage_, "tsMainPage"},            {BuildCustomerPage(), "tsCustomerList"},
      {BuildInvoicePage(), "tsInvoiceList"}, {BuildPaymentsPage(), "tsPaymentsList"},
      {BuildInventoryPage(), "tsInventory"}, {BuildReportsPage(), "tsReports"},
      {BuildSettingsPage(), "tsSettings"},
  };
  for (const auto& [page, name] : pages) {
    page->setObjectName(QString::fromLatin1(name));
    // With the tab bar hidden, the tab text only repeats the object name.
    PageControl1->addTab(page, QString::fromLatin1(name));
  }
  // Opens on the Today page, index 0.
  PageControl1->setCurrentIndex(0);
}

// A stand-in page replaced by its own class takes its grids with it, so the bindings only act on
// controls that still exist.
void TfrmMain::BindGrid(TDBGrid* grid, TDataSource* TDataModule1::*source) {
  // Worked example: with &TDataModule1::dsCustomers, the expression dm->*source reads that data
  // module's dsCustomers. A null data module gives the grid a null source rather than
  // dereferencing dm.
  dataBindings_.push_back([grid = QPointer<TDBGrid>(grid), source](TDataModule1* dm) {
    if (grid) grid->SetDataSource(dm ? dm->*source : nullptr);
  });
}

void TfrmMain::BindNavigator(TDBNavigator* navigator, TDataSource* TDataModule1::*source) {
  // Works like BindGrid, for navigators: each closure binds to whichever data module it is called
  // with, and a null module leaves the navigator without a source.
  dataBindings_.push_back([navigator = QPointer<TDBNavigator>(navigator), source](TDataModule1* dm) {
    if (navigator) navigator->SetDataSource(dm ? dm->*source : nullptr);
  });
}

TMainPage* TfrmMain::BuildCustomerPage() {
  // Customers in name order with the jobs of the current one, whatever set-up another window
  // left (a list narrowed to one customer is never shown as the whole list).
  auto* page = new TPreparedPage([this] {
    // Without a data module the preparation does nothing, and the page shows as it stands.
    if (dataModule_) UseBrowseSetup(*dataModule_);
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeHeading(page, QStringLiteral("Customers")));
  auto* row = new QHBoxLayout;
  // Setting the member txtSearch lets the rest of the window reach the search box by that name.
  txtSearch = MakeSearch(page, "txtSearch", QStringLiteral("Type Customer Name"));
  auto* label = new QLabel(QStringLiteral("Search:"), page);
  label->setBuddy(txtSearch);
  row->addWidget(label);
  row->addWidget(txtSearch);
  row->addStretch(1);
  // "A" and "F" belong to the menus (Accounting, File): the buttons use other letters.
  row->addWidget(MakeButton(page, QStringLiteral("&View Details"), "btnViewCustomer"));
  row->addWidget(MakeButton(page, QStringLiteral("Add Ne&w"), "btnAddCustomer"));
  row->addWidget(MakeButton(page, QStringLiteral("&Delete"), "btnDeleteCustomer"));
  layout->addLayout(row);
  TDBGrid* grid = MakeGrid(page, "grdCustomers", nullptr,
                           {GridColumn("Name", {}, 160), GridColumn("Address", {}, 150),
                            GridColumn("Suburb", {}, 100), GridColumn("State", {}, 50),
                            GridColumn("Post", {}, 50), GridColumn("Contact", {}, 100),
                            GridColumn("Phone", {}, 90), GridColumn("Email", {}, 140)});
  // The grid and the navigator both follow dsCustomers, so they work on the same customer list.
  BindGrid(grid, &TDataModule1::dsCustomers);
  layout->addWidget(grid, 1);
  TDBNavigator* navigator = MakeNavigator(page, "navCustomers", nullptr);
  BindNavigator(navigator, &TDataModule1::dsCustomers);
  layout->addWidget(navigator);
  return page;
}

TMainPage* TfrmMain::BuildInvoicePage() {
  auto* page = new TPreparedPage;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeHeading(page, QStringLiteral("Invoices and Quotes")));
  auto* row = new QHBoxLayout;
  // "I", "A" and "F" belong to the menus (Invoices, Accounting, File).
  auto* open = new QRadioButton(QStringLiteral("O&pen Invoices"), page);
  open->setObjectName(QStringLiteral("rbOpenInvoices"));
  open->setChecked(true);
  // The radio button is read at navigation time. With All Quotes checked, coming back to the page
  // refreshes the list as AllQuotes. With Open Invoices checked, as it is at start, the list is
  // refreshed as OpenInvoices.
  page->SetPreparation([this, open] {
    if (dataModule_) {
      RefreshInvoiceList(*dataModule_, open->isChecked() ? TInvoiceSelection::OpenInvoices
                                                          : TInvoiceSelection::AllQuotes);
    }
  });
  auto* quotes = new QRadioButton(QStringLiteral("All &Quotes"), page);
  quotes->setObjectName(QStringLiteral("rbAllQuotes"));
  row->addWidget(open);
  row->addWidget(quotes);
  row->addStretch(1);
  row->addWidget(MakeButton(page, QStringLiteral("Refre&sh"), "btnRefreshInvoiceList"));
  row->addWidget(MakeButton(page, QStringLiteral("&Review"), "btnReview"));
  row->addWidget(MakeButton(page, QStringLiteral("Add Ne&w"), "btnAddInvoice"));
  QPushButton* viewAll = MakeButton(page, QStringLiteral("&View All"), "btnViewAll");
  // Reuses the View1 menu action, so the button and the menu item do the same thing. If no menu
  // item has that name, MenuItem returns null and the click does nothing.
  connect(viewAll, &QPushButton::clicked, this, [this] {
    if (QAction* view = MenuItem(QStringLiteral("View1"))) view->trigger();
  });
  row->addWidget(viewAll);
  layout->addLayout(row);
  TDBGrid* grid = MakeGrid(page, "grdInvoices", nullptr,
                           {GridColumn("Number", {}, 60), GridColumn("InvoiceDate", "Date", 80),
                            GridColumn("CustomerName", "Customer", 160),
                            GridColumn("Total", {}, 80), GridColumn("Tax", {}, 70),
                            GridColumn("TotalDue", "Total Due", 80), GridColumn("Paid", {}, 80),
                            GridColumn("Balance", {}, 80)});
  // The grid and its navigator both follow dsReview.
  BindGrid(grid, &TDataModule1::dsReview);
  layout->addWidget(grid, 1);
  TDBNavigator* navigator = MakeNavigator(page, "navInvoices", nullptr);
  BindNavigator(navigator, &TDataModule1::dsReview);
  layout->addWidget(navigator);
  return page;
}

TMainPage* TfrmMain::BuildPaymentsPage() {
  // The list reflects the invoices open now.
  auto* page = new TPreparedPage([this] {
    if (dataModule_) ReopenPayments(*dataModule_);
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeHeading(page, QStringLiteral("Invoice Payments")));
  auto* band = new QGroupBox(QStringLiteral("Payment"), page);
  band->setObjectName(QStringLiteral("PaymentBand"));
  auto* bandRow = new QHBoxLayout(band);
  bandRow->addWidget(new QLabel(QStringLiteral("Select an open invoice below to record a payment."), band));
  bandRow->addStretch(1);
  layout->addWidget(band);
  TDBGrid* grid = MakeGrid(page, "grdPayments", nullptr,
                           {GridColumn("Number", {}, 60), GridColumn("InvoiceDate", "Date", 80),
                            GridColumn("CustomerName", "Customer", 160),
                            GridColumn("TotalDue", "Total Due", 80), GridColumn("Paid", {}, 80),
                            GridColumn("Balance", {}, 80)});
  // The payments grid and navigator both follow dsPayments, which the page's preparation reopens
  // on every visit.
  BindGrid(grid, &TDataModule1::dsPayments);
  layout->addWidget(grid, 1);
  TDBNavigator* navigator = MakeNavigator(page, "navPayments", nullptr);
  BindNavigator(navigator, &TDataModule1::dsPayments);
  layout->addWidget(navigator);
  return page;
}

TMainPage* TfrmMain::BuildInventoryPage() {
  // No preparation and no navigator: the product and service lists keep whatever set-up and
  // position they already had.
  auto* page = new TPreparedPage;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeHeading(page, QStringLiteral("Inventory")));
  PageControl2 = MakeButtonTabs(page, "PageControl2");
  // Builds one sub-page and writes its search box into the member passed by reference. Edit1 and
  // Edit4 are therefore set only when makeList runs for them.
  auto makeList = [this](const char* search, QLineEdit*& edit, const char* name,
                         TDataSource* TDataModule1::*source) {
    auto* tab = new QWidget;
    auto* tabLayout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    edit = MakeSearch(tab, search, QStringLiteral("Type Item Code"));
    auto* label = new QLabel(QStringLiteral("Code:"), tab);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    row->addStretch(1);
    tabLayout->addLayout(row);
    TDBGrid* grid = MakeGrid(tab, name, nullptr,
                             {GridColumn("Number", "Code", 100), GridColumn("Description", {}, 260),
                              GridColumn("Price", {}, 80), GridColumn("Tax", {}, 50)});
    BindGrid(grid, source);
    tabLayout->addWidget(grid, 1);
    return tab;
  };
  // The & in the titles gives Alt+P and Alt+S for the two sub-pages. Products is added first, so
  // it is sub-page 0.
  PageControl2->addTab(makeList("Edit1", Edit1, "grdProducts", &TDataModule1::dsProducts),
                       QStringLiteral("&Products"));
  PageControl2->addTab(makeList("Edit4", Edit4, "grdServices", &TDataModule1::dsServices),
                       QStringLiteral("&Services"));
  layout->addWidget(PageControl2, 1);
  return page;
}

TMainPage* TfrmMain::BuildReportsPage() {
  // Statements and accounts pick from every customer in name order, never from a list another
  // window narrowed.
  auto* page = new TPreparedPage([this] {
    if (dataModule_) UseBrowseSetup(*dataModule_);
  });
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeHeading(page, QStringLiteral("Statements and Reports")));
  PageControl5 = MakeButtonTabs(page, "PageControl5");
  // Both sub-pages are built alike and both grids bind dsCustomers, so they show the same customer
  // list. Only the search box, the grid name and the print button differ.
  auto makeTab = [this](const char* search, QLineEdit*& edit, const char* grid,
                        const QString& button, const char* buttonName) {
    auto* tab = new QWidget;
    auto* tabLayout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    edit = MakeSearch(tab, search, QStringLiteral("Type Customer Name"));
    auto* label = new QLabel(QStringLiteral("Customer:"), tab);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    row->addStretch(1);
    row->addWidget(MakeButton(tab, button, buttonName));
    tabLayout->addLayout(row);
    TDBGrid* list = MakeGrid(tab, grid, nullptr,
                             {GridColumn("Name", {}, 180), GridColumn("Address", {}, 180),
                              GridColumn("Suburb", {}, 120), GridColumn("Phone", {}, 100)});
    BindGrid(list, &TDataModule1::dsCustomers);
    tabLayout->addWidget(list, 1);
    return tab;
  };
  // "C" and "A" belong to the menus (Customers, Accounting).
  PageControl5->addTab(makeTab("Edit2", Edit2, "grdStatements", QStringLiteral("Print &Statement"),
                               "btnPrintStatement"),
                       QStringLiteral("S&tatements"));
  PageControl5->addTab(makeTab("Edit3", Edit3, "grdAccounts", QStringLiteral("&Print Account"),
                               "btnPrintAccount"),
                       QStringLiteral("C&ustomer Account"));
  // Switching between the two sub-pages puts the customers back in name order as well.
  connect(PageControl5, &QTabWidget::currentChanged, this, [this] {
    if (!dataModule_) return;
    // A tab switch has no caller to report a failure to, so any exception is caught here instead
    // of leaving through the Qt signal.
    try {
      UseBrowseSetup(*dataModule_);
    } catch (...) {
      // Only the list order is lost; the next navigation sets it up again.
    }
  });
  layout->addWidget(PageControl5, 1);
  return page;
}

TMainPage* TfrmMain::BuildSettingsPage() {
  auto* page = new TPreparedPage;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeHeading(page, QStringLiteral("Software Options")));
  PageControl4 = MakeButtonTabs(page, "PageControl4");

  // Email Settings, with its two groups.
  auto* email = new QWidget;
  auto* emailLayout = new QVBoxLayout(email);
  rbMAPI = new QRadioButton(QStringLiteral("Use MAPI Client (Default Email Application)"), email);
  rbMAPI->setObjectName(QStringLiteral("rbMAPI"));
  rmSMTP = new QRadioButton(QStringLiteral("Use SMTP Server (Local Domain Mail Server)"), email);
  rmSMTP->setObjectName(QStringLiteral("rmSMTP"));
  auto* transport = new QButtonGroup(email);
  transport->addButton(rbMAPI);
  transport->addButton(rmSMTP);
  // One handler serves both buttons and always stores rbMAPI's state. Clicking rmSMTP checks it
  // and unchecks rbMAPI, so SetUseMapi(false) is stored. Neither button is checked in this
  // function.
  auto rbMAPIClick = [this] { TAppSettings(*store_).SetUseMapi(rbMAPI->isChecked()); };
  connect(rbMAPI, &QRadioButton::clicked, this, rbMAPIClick);
  connect(rmSMTP, &QRadioButton::clicked, this, rbMAPIClick);
  emailLayout->addWidget(rbMAPI);
  emailLayout->addWidget(rmSMTP);
  auto* details = new QGroupBox(QStringLiteral("Email Details"), email);
  details->setObjectName(QStringLiteral("grpEmailDetails"));
  auto* detailsForm = new QFormLayout(details);
  // Labels above their fields, so the fields (the message above all) get the width.
  detailsForm->setRowWrapPolicy(QFormLayout::WrapAllRows);
  detailsForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Each field starts with a default text. BindStoredControls later loads the stored values over
  // these defaults.
  EMailName = new QLineEdit(QString::fromLatin1(kDefaultEMailName), details);
  // Made in the order they are shown, which is the order Tab visits them.
  EMailAddress = new QLineEdit(QString::fromLatin1(kDefaultEMailAddress), details);
  EMailSubject = new QLineEdit(QString::fromLatin1(kDefaultEMailSubject), details);
  EMailMessage = new QPlainTextEdit(details);
  // Any CRLF pairs in the default message become single newlines before the editor receives the
  // text.
  EMailMessage->setPlainText(QString::fromLatin1(kDefaultEMailMessage).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // The minimum height keeps the message box from shrinking to a line or two when the window is
  // small.
  EMailMessage->setMinimumHeight(90);
  detailsForm->addRow(QStringLiteral("From Name (SMTP Option)"), EMailName);
  detailsForm->addRow(QStringLiteral("From Email Address (SMTP Option)"), EMailAddress);
  detailsForm->addRow(QStringLiteral("Subject"), EMailSubject);
  detailsForm->addRow(QStringLiteral("Message"), EMailMessage);
  auto* server = new QGroupBox(QStringLiteral("Server Details"), email);
  server->setObjectName(QStringLiteral("grpServerDetails"));
  auto* serverForm = new QFormLayout(server);
  SMTPServer = new QLineEdit(QString::fromLatin1(kDefaultSmtpServer), server);
  SMTPUserID = new QLineEdit(server);
  SMTPUserPass = new QLineEdit(server);
  SMTPUserPass->setEchoMode(QLineEdit::Password);  // shown masked
  serverForm->addRow(QStringLiteral("SMTP Server"), SMTPServer);
  serverForm->addRow(QStringLiteral("User ID"), SMTPUserID);
  serverForm->addRow(QStringLiteral("Password"), SMTPUserPass);
  auto* groups = new QHBoxLayout;
  // The stretch factors 3 and 2 split extra width three to two. For example, 500 extra pixels give
  // the details group 300 and the server group 200. AlignTop keeps the server group at its own
  // height instead of stretching it to match the details group.
  groups->addWidget(details, 3);
  groups->addWidget(server, 2, Qt::AlignTop);
  emailLayout->addLayout(groups, 1);
  const std::pair<QWidget*, const char*> named[] = {
      {EMailName, "EMailName"},   {EMailSubject, "EMailSubject"}, {EMailAddress, "EMailAddress"},
      {EMailMessage, "EMailMessage"}, {SMTPServer, "SMTPServer"}, {SMTPUserID, "SMTPUserID"},
      {SMTPUserPass, "SMTPUserPass"},
  };
  // These names are also store keys: BindStoredControls uses each line edit's objectName as its
  // key in the option store. They must therefore be set before it runs and must not change
  // afterwards.
  for (const auto& [widget, name] : named) widget->setObjectName(QString::fromLatin1(name));
  PageControl4->addTab(email, QStringLiteral("Email Settings"));

  auto* templates = new QWidget;
  auto* templatesLayout = new QVBoxLayout(templates);
  auto* templateLabel = new QLabel(QStringLiteral("Select &Template"), templates);
  cbTemplateList = new QComboBox(templates);
  cbTemplateList->setObjectName(QStringLiteral("cbTemplateList"));
  // The loop stops at the first index for which TemplateListEntry returns null, so the combo box
  // holds the entries before that index. The first entry is then selected.
  for (int i = 0; TReportBridge::TemplateListEntry(i); ++i)
    cbTemplateList->addItem(QString::fromLatin1(TReportBridge::TemplateListEntry(i)));
  cbTemplateList->setCurrentIndex(0);
  templateLabel->setBuddy(cbTemplateList);
  BitBtn4 = new QPushButton(QStringLiteral("Open Template &Designer"), templates);
  BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(cbTemplateList);
  templateRow->addWidget(BitBtn4);
  templateRow->addStretch(1);
  templatesLayout->addWidget(templateLabel);
  templatesLayout->addLayout(templateRow);
  templatesLayout->addStretch(1);
  PageControl4->addTab(templates, QStringLiteral("Templates"));

  auto* options = new QWidget;
  auto* optionsLayout = new QHBoxLayout(options);
  auto* dateBox = new QGroupBox(QStringLiteral("Date Format"), options);
  auto* dateLayout = new QVBoxLayout(dateBox);
  cbDateFormat = new QComboBox(dateBox);
  cbDateFormat->setObjectName(QStringLiteral("cbDateFormat"));
  for (std::string_view pattern : kDateFormatPatterns) {
    // The size is passed explicitly because a string_view need not end in a null character.
    cbDateFormat->addItem(QString::fromLatin1(pattern.data(), static_cast<int>(pattern.size())));
  }
  // No pattern is selected at first. The value that BindStoredControls loads for DateFormatOption
  // chooses one.
  cbDateFormat->setCurrentIndex(-1);
  dateLayout->addWidget(cbDateFormat);
  auto* help = new QLabel(QStringLiteral("Examples:\ndd/MM/yyyy for 28/03/2004\nMM/dd/yyyy for "
                                         "03/28/2004\n\nWhere:\nd = Date\nM = Month\ny = Year"),
                          dateBox);
  dateLayout->addWidget(help);
  dateLayout->addStretch(1);
  optionsLayout->addWidget(dateBox);
  optionsLayout->addStretch(1);
  PageControl4->addTab(options, QStringLiteral("Options"));

  layout->addWidget(PageControl4, 1);
  return page;
}

void TfrmMain::StoreTextControls() {
  // Destroying is called on every stored control, and that includes the date-format list, not only
  // the text boxes and the memo.
  for (const auto& control : storedControls_) control->Destroying();
}

// Must run after BuildSettingsPage, because it reads the widgets that page creates. Load runs
// before each connect, so writing a stored value into a widget does not reach Changed.
void TfrmMain::BindStoredControls() {
  using Kind = TStoredControl::Kind;
  for (QLineEdit* edit :
       {EMailName, EMailSubject, EMailAddress, SMTPServer, SMTPUserID, SMTPUserPass}) {
    // The edit's object name is its store key, for example "SMTPServer". The getter and setter
    // capture the widget pointer and read and write the widget directly.
    auto control = std::make_unique<TStoredControl>(
        *store_, edit->objectName(), Kind::Edit, [edit] { return edit->text(); },
        [edit](const QString& text) { edit->setText(text); });
    control->Load();
    // The raw pointer stays valid after the unique_ptr moves into storedControls_, because moving
    // a unique_ptr does not move the object it owns.
    connect(edit, &QLineEdit::textChanged, this, [c = control.get()] { c->Changed(); });
    storedControls_.push_back(std::move(control));
  }
  {
    // The memo and the combo box use fixed keys, EMailMessage and DateFormatOption, instead of
    // objectName. The combo box's key differs from its object name, cbDateFormat.
    auto control = std::make_unique<TStoredControl>(
        *store_, QStringLiteral("EMailMessage"), Kind::Memo,
        [this] { return EMailMessage->toPlainText(); },
        [this](const QString& text) { EMailMessage->setPlainText(text); });
    control->Load();
    connect(EMailMessage, &QPlainTextEdit::textChanged, this, [c = control.get()] { c->Changed(); });
    storedControls_.push_back(std::move(control));
  }
  {
    auto control = std::make_unique<TStoredControl>(
        *store_, QStringLiteral("DateFormatOption"), Kind::List,
        [this] { return cbDateFormat->currentText(); },
        [this](const QString& text) {
          // The setter collects the combo box's texts in list order and selects whatever index
          // MatchingEntry returns for the stored text.
          QStringList items;
          for (int i = 0; i < cbDateFormat->count(); ++i) items << cbDateFormat->itemText(i);
          cbDateFormat->setCurrentIndex(TStoredControl::MatchingEntry(items, text));
        });
    control->Load();
    connect(cbDateFormat, &QComboBox::currentTextChanged, this, [this, c = control.get()] {
      // Text changes that leave no entry selected (index -1) do not reach Changed.
      if (cbDateFormat->currentIndex() >= 0) c->Changed();
    });
    storedControls_.push_back(std::move(control));
  }
}

}  // namespace ll
