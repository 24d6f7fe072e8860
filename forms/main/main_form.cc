/*
 * Builds the main window: a header band, a navigation bar whose item index is a page index of
 * PageControl1, a menu bar and a status bar. Menu actions either navigate to a page and sub-page,
 * or show a window from the startup windows set. Missing services are replaced with the window's
 * own: an empty control store, a new app manager, its own sound player and a desktop URL opener.
 * The data module arrives later through SetDataModule, which runs the data bindings and gives the
 * today page to the reminders. Closing is decided by the shutdown runner.
 */
#include "forms/main/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/data_module.h"
#include "app/settings/shown_options.h"
#include "app/update/update_check.h"
#include "forms/artwork.h"
#include "forms/invoices/batch_form.h"
#include "forms/common/main_page.h"
#include "forms/main/today_page.h"
#include "forms/schedule/schedule_form.h"
#include "forms/startup/shutdown_runner.h"
#include "forms/startup/startup_view.h"
#include "forms/startup/startup_windows.h"
#include "forms/tax_settings_form.h"
#include "forms/tips.h"
#include "forms/version.h"
#include "forms/invoices/view_form.h"
#include "framework/core/app_dir.h"
#include "framework/core/format_settings.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/store/control_store.h"
#include "framework/store/stored_control.h"
#include "framework/widgets/app_manager.h"
#include "framework/widgets/gradient_band.h"
#include "framework/widgets/lookout_bar.h"
#include "framework/widgets/qt_sound_player.h"
#include "framework/widgets/tips_dialog.h"
#include "reports/report_bridge.h"

namespace ll {
namespace {

// Header band's minimum height and the navigation bar's fixed width, in pixels.
constexpr int kHeaderHeight = 57;
constexpr int kBarWidth = 120;

struct NavItem {
  const char* caption;
  const char* icon;
  const char* hint;
};
// A clicked item's index goes straight to NavigateTo as a page index. This order must therefore
// match PageControl1's pages: the menu's page(6) for Settings expects Software Options at index 6.
const NavItem kNavItems[] = {
    {"Today", "today", "Reminders due today"},
    {"Customers", "customers", "Customers and their jobs"},
    {"Invoices", "invoices", "Open invoices and quotes"},
    {"Invoice Payments", "payments", "Record payments against open invoices"},
    {"Inventory", "inventory", "Products and services"},
    {"Statements and Reports", "reports", "Statements and customer accounts"},
    {"Software Options", "options", "E-mail, templates and date format"},
};

}  // namespace

// Delegates with no sound player and no URL opener, so the main constructor makes its own.
TfrmMain::TfrmMain(std::shared_ptr<TControlStore> store, TAppManager* appManager, QWidget* parent)
    : TfrmMain(TMainWindowServices{std::move(store), appManager, nullptr, {}}, parent) {}

TfrmMain::TfrmMain(TMainWindowServices services, QWidget* parent)
    : QMainWindow(parent),
      store_(services.store ? std::move(services.store) : std::make_shared<TControlStore>()),
      openUrl_(std::move(services.openUrl)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Ledgerlark"));
  setWindowIcon(ArtworkIcon(QStringLiteral("ledgerlark")));
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPixelSize(12);
  setFont(verdana);
  setMinimumSize(640, 480);
  resize(818, 565);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window on the primary screen; if there is no screen, it stays where it was put.
    move(screen->availableGeometry().center() - rect().center());
  }
  // A player passed in is borrowed as it is. Otherwise ownSounds_ owns a new one. In both cases
  // sounds_ points to the one in use.
  if (services.sounds) {
    sounds_ = services.sounds;
  } else {
    ownSounds_ = std::make_unique<TQtSoundPlayer>();
    sounds_ = ownSounds_.get();
  }
  // Without a given opener, URLs go to the desktop. A caller can pass its own to see the URL
  // instead.
  if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  startupView_ = std::make_unique<TStartupView>(this);
  // The shutdown runner is given the startup view, so the view has to exist first.
  shutdown_ = std::make_unique<TShutdownRunner>(*startupView_);

  appManager_ = services.appManager ? services.appManager : new TAppManager;
  // The main window becomes the manager's parent and so owns it, even when the manager was passed
  // in.
  appManager_->setParent(this);
  appManager_->setObjectName(QStringLiteral("AppManager1"));
  appManager_->SetMainWindow(this);
  // Dates read and shown before the stored option applies.
  Formats().ShortDateFormat = "MM/dd/yyyy";
  Formats().LongDateFormat = "dddd, MMMM d yyyy";

  tips_ = new TTipsDialog(QString::fromLatin1(kTipsCaption), QString::fromLatin1(kTipsHeading),
                          Tips(), this);
  tips_->setObjectName(QStringLiteral("Tips1"));

  BuildMenu();
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildHeader());
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  O32LookoutBar1 = new TLookoutBar(central);
  O32LookoutBar1->setObjectName(QStringLiteral("O32LookoutBar1"));
  O32LookoutBar1->setFixedWidth(kBarWidth);
  O32LookoutBar1->SetFolderCaption(QStringLiteral("Quick Menu"));
  // Each table entry gives one bar item: its caption, its icon by artwork name, and its hint.
  for (const NavItem& item : kNavItems) {
    int index = O32LookoutBar1->AddItem(QString::fromLatin1(item.caption),
                                        ArtworkIcon(QString::fromLatin1(item.icon)));
    O32LookoutBar1->SetItemHint(index, QString::fromLatin1(item.hint));
  }
  // Starts on Today, page 0.
  O32LookoutBar1->SetSelectedItem(0);
  connect(O32LookoutBar1, &TLookoutBar::ItemClick, this, &TfrmMain::O32LookoutBar1ItemClick);
  connect(O32LookoutBar1, &TLookoutBar::FolderClick, this, &TfrmMain::O32LookoutBar1FolderClick);
  row->addWidget(O32LookoutBar1);
  // PageControl1 is used right after, so BuildPages has to run first.
  BuildPages();
  row->addWidget(PageControl1, 1);
  column->addLayout(row, 1);
  setCentralWidget(central);

  StatusPanel0 = new QLabel(QStringLiteral("Ledgerlark - Track Your Money"), this);
  StatusPanel0->setAlignment(Qt::AlignCenter);
  StatusPanel0->setFixedWidth(250);
  StatusPanel0->setFrameShape(QFrame::StyledPanel);
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setFixedWidth(50);
  StatusPanel1->setFrameShape(QFrame::StyledPanel);
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1);

  BindStoredControls();
  // Reading order for the keyboard: the navigation bar, then the page.
  setTabOrder(O32LookoutBar1, PageControl1);
}

TfrmMain::~TfrmMain() {
  // The text boxes store their text once more as they go, so a first shutdown keeps the texts
  // the program started with.
  StoreTextControls();
  // Detaches the today page from the data module, so the module keeps no view of this window once
  // it is gone.
  if (dataModule_) dataModule_->SetReminderView(nullptr);
  // Windows that belong to the main window go before the view that knows them.
  startupView_.reset();
}

QWidget* TfrmMain::BuildHeader() {
  auto* band = new TGradientBand(this);
  band->setObjectName(QStringLiteral("HeaderBand"));
  band->setMinimumHeight(kHeaderHeight);
  band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Gradient from white to dark blue.
  band->SetColors(Qt::white, QColor(0x1c, 0x4f, 0xa0));
  auto* title = new TShadowLabel(QStringLiteral("Ledgerlark - Track Your Money"), band);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont titleFont = font();
  titleFont.setPixelSize(19);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->SetTextColor(Qt::white);
  title->SetShadowColor(QColor(0x10, 0x24, 0x48, 200));
  auto* version = new QLabel(QStringLiteral("Version: ") + ProductVersion(), band);
  version->setObjectName(QStringLiteral("lblVersion"));
  version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  auto* emblem = new QLabel(band);
  emblem->setPixmap(ArtworkIcon(QStringLiteral("ledgerlark")).pixmap(40, 40));
  emblem->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* layout = new QHBoxLayout(band);
  layout->setContentsMargins(10, 4, 14, 4);
  layout->addWidget(emblem);
  layout->addSpacing(6);
  layout->addWidget(title);
  layout->addStretch(1);
  layout->addWidget(version, 0, Qt::AlignRight | Qt::AlignBottom);
  return band;
}

void TfrmMain::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  // Names each action so MenuItem can find it, and sets the same hint as status tip and tooltip. A
  // null handler leaves the action connected to nothing.
  auto item = [this](QMenu* menu, const QString& text, const char* component, const char* hint,
                     std::function<void()> handler) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(component));
    action->setStatusTip(QString::fromLatin1(hint));
    action->setToolTip(QString::fromLatin1(hint));
    if (handler) connect(action, &QAction::triggered, this, std::move(handler));
    return action;
  };
  // page(index, sub) returns a handler that calls NavigateTo. The default sub of -1 leaves the
  // sub-page as it is.
  auto page = [this](int index, int sub = -1) { return [this, index, sub] { NavigateTo(index, sub); }; };
  // The member is read from windows_ at click time, so windows set after the menu is built are
  // still reached. A null windows_ gives ShowWindow(nullptr), which does nothing.
  auto window = [this](auto member) {
    return [this, member] { ShowWindow(windows_ ? static_cast<QWidget*>(windows_->*member) : nullptr); };
  };

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  QMenu* archive = file->addMenu(QStringLiteral("Archive"));
  archive->setObjectName(QStringLiteral("Archive1"));
  // Backup and restore, the customer export, the reports and the page set-up act once their
  // windows are wired in; until then they do nothing.
  item(archive, QStringLiteral("Backup"), "Backup1", "Back up the data into one archive file", nullptr);
  item(archive, QStringLiteral("Restore"), "Restore1", "Restore the data from a backup archive", nullptr);
  file->addSeparator();
  item(file, QStringLiteral("E&xit"), "Exit1", "Close Ledgerlark", [this] { Exit1Click(); });

  QMenu* customers = bar->addMenu(QStringLiteral("&Customers"));
  customers->setObjectName(QStringLiteral("Customers1"));
  item(customers, QStringLiteral("&Customer List"), "Info1", "Show the customer list", page(1));
  item(customers, QStringLiteral("Job Schedule"), "JobSchedule1", "Open the job schedule",
       [this] { JobSchedule1Click(); });
  item(customers, QStringLiteral("Export List"), "ExportList1",
       "Export the customer list as a CSV file", nullptr);

  QMenu* invoices = bar->addMenu(QStringLiteral("&Invoices"));
  invoices->setObjectName(QStringLiteral("Invoices1"));
  item(invoices, QStringLiteral("Create &New Invoice"), "AddNew1", "Start a new invoice", nullptr);
  item(invoices, QStringLiteral("&Review Invoices"), "Review1", "Show the invoice list", page(2));
  item(invoices, QStringLiteral("Invoice &Payments"), "PayInvoice1",
       "Record payments against open invoices", page(3));
  item(invoices, QStringLiteral("&View/Print Invoices"), "View1", "View, print or e-mail invoices",
       window(&TStartupWindows::frmView));
  item(invoices, QStringLiteral("Batch Print Invoices"), "BatchPrint1",
       "Print the invoices queued for batch printing", window(&TStartupWindows::frmBatch));

  QMenu* inventory = bar->addMenu(QStringLiteral("I&nventory"));
  inventory->setObjectName(QStringLiteral("Inventory1"));
  item(inventory, QStringLiteral("Products"), "Products1", "Show the products", page(4, 0));
  item(inventory, QStringLiteral("Services"), "Services1", "Show the services", page(4, 1));

  QMenu* accounting = bar->addMenu(QStringLiteral("&Accounting"));
  accounting->setObjectName(QStringLiteral("Accounting1"));
  item(accounting, QStringLiteral("Statements"), "Statement1", "Print customer statements", page(5, 0));
  item(accounting, QStringLiteral("Accounts"), "Accounts1", "Print a customer's account", page(5, 1));
  QMenu* reports = accounting->addMenu(QStringLiteral("Reports"));
  reports->setObjectName(QStringLiteral("Reports1"));
  item(reports, QStringLiteral("Balance"), "Balance1", "Balance report over a period", nullptr);
  item(reports, QStringLiteral("Graph Chart"), "Graph1", "Chart of the sales over a period", nullptr);
  item(accounting, QStringLiteral("TAX/VAT Rate"), "TAX_Rate", "Set the tax rate",
       [this] { TAX_RateClick(); });

  QMenu* options = bar->addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("Options1"));
  item(options, QStringLiteral("Printer Setup"), "PrinterSetup1", "Paper size and margins", nullptr);
  item(options, QStringLiteral("Settings"), "EMailSetup1", "E-mail, templates and date format", page(6));
  item(options, QStringLiteral("Web-Update"), "WebUpdate1", "Look for a newer version",
       [this] { WebUpdate1Click(); });

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  item(help, QStringLiteral("About"), "About1", "About Ledgerlark", [this] { About1Click(); });
  item(help, QStringLiteral("Help"), "Help2", "Open the user guide", [this] { Help2Click(); });
  TipsOn1 = item(help, QStringLiteral("Tips On"), "TipsOn1", "Show a tip at start-up", nullptr);
  TipsOn1->setCheckable(true);
  TipsOn1->setChecked(true);
  // Trace: clicking a checked item makes Qt uncheck it (checked false). The item is set back to
  // true, and TipsOn1Click then flips it to false and stores false.
  connect(TipsOn1, &QAction::triggered, this, [this](bool checked) {
    TipsOn1->setChecked(!checked);  // undo Qt's own toggle: the handler does the flipping
    TipsOn1Click();
  });
}

// Looks the action up by the object name set in item; returns null when no action has that name.
QAction* TfrmMain::MenuItem(const QString& componentName) const {
  return menuBar()->findChild<QAction*>(componentName);
}

// Only pages 4, 5 and 6 have sub-tabs, held in differently numbered members. Every other page gets
// null, so its subPage is ignored.
QTabWidget* TfrmMain::SubPages(int page) const {
  switch (page) {
    case 4: return PageControl2;
    case 5: return PageControl5;
    case 6: return PageControl4;
    default: return nullptr;
  }
}

TMainPage* TfrmMain::Page(int index) const {
  // Null when the index is out of range or the page is not a TMainPage.
  return dynamic_cast<TMainPage*>(PageControl1->widget(index));
}

void TfrmMain::SetPage(int index, TMainPage* page) {
  QWidget* old = PageControl1->widget(index);
  // Page 0 is never replaced. Nothing happens either for a missing old page or a null new one.
  if (!old || !page || index == 0) return;
  // The controls other windows and the menu know by name follow the new page.
  auto follow = [old, page](auto*& member, const char* name) {
    using T = std::remove_reference_t<decltype(*member)>;
    // Only members that lie inside the old page are pointed again, to the new page's child of the
    // same name. If the new page has no such child, the member becomes null.
    if (member && old->isAncestorOf(member)) member = page->findChild<T*>(QString::fromLatin1(name));
  };
  follow(txtSearch, "txtSearch");
  follow(Edit1, "Edit1");
  follow(Edit2, "Edit2");
  follow(Edit3, "Edit3");
  follow(Edit4, "Edit4");
  follow(PageControl2, "PageControl2");
  follow(PageControl5, "PageControl5");
  follow(PageControl4, "PageControl4");
  // Keeps PageControl1 quiet while the tab is removed and inserted, so no page-change handler sees
  // the half-done swap.
  QSignalBlocker block(PageControl1);
  bool current = PageControl1->currentIndex() == index;
  // An unnamed page takes the old page's name. The tab's label is always the old page's name.
  if (page->objectName().isEmpty()) page->setObjectName(old->objectName());
  PageControl1->removeTab(index);
  PageControl1->insertTab(index, page, old->objectName());
  // Removing the current tab moves the selection elsewhere, so it is put back on the new page.
  if (current) PageControl1->setCurrentIndex(index);
  old->hide();
  old->setParent(nullptr);
  // The old page is deleted on a later pass of the event loop, not at once.
  old->deleteLater();
}

bool TfrmMain::NavigateTo(int page, int subPage) {
  // For an index out of range, false is returned and nothing changes.
  if (page < 0 || page >= PageControl1->count()) return false;
  // Preparation failures are silent; the page then stays as it was.
  try {
    if (TMainPage* target = Page(page)) target->PrepareForNavigation();
  } catch (...) {
    // The bar goes back to the page still shown, so it does not mark the item that was clicked.
    O32LookoutBar1->SetSelectedItem(PageControl1->currentIndex());
    return false;
  }
  {
    // The page changes with signals blocked, so no page-change handler runs.
    QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(page);
  }
  // For example, page(4, 1) selects index 1 of PageControl2, Services. A page without sub-tabs, or
  // a subPage of -1, leaves the sub-tabs alone.
  if (QTabWidget* sub = SubPages(page); sub && subPage >= 0) {
    QSignalBlocker blockSub(sub);
    sub->setCurrentIndex(subPage);
  }
  // The bar also follows navigation that came from the menu.
  O32LookoutBar1->SetSelectedItem(page);
  return true;
}

void TfrmMain::ShowWindow(QWidget* window) {
  // A window that has not been created yet is ignored.
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

void TfrmMain::O32LookoutBar1ItemClick(int index) { NavigateTo(index); }

// The folder header always leads to Today.
void TfrmMain::O32LookoutBar1FolderClick() { NavigateTo(0); }

void TfrmMain::FormShow() {
  // With no date format chosen, the first entry is chosen, so ApplyShownOptions gets a real format
  // text.
  if (cbDateFormat->currentIndex() < 0) cbDateFormat->setCurrentIndex(0);
  TShownOptions shown = ApplyShownOptions(TAppSettings(*store_), cbDateFormat->currentText());
  rbMAPI->setChecked(shown.useMapi);
  // The transport in use is always visible: SMTP shows checked when MAPI is not.
  rmSMTP->setChecked(!shown.useMapi);
  TipsOn1->setChecked(shown.tips);
  // exec blocks until the tips window closes, so the reminders below run after it.
  if (TipsOn1->isChecked()) tips_->exec();

  // Reminders run only with a data module. A failure is shown, and FormShow still ends normally.
  if (dataModule_) {
    try {
      dataModule_->RunStartupReminders();
    } catch (...) {
      ShowException(std::current_exception());
    }
  }
}

void TfrmMain::TipsOn1Click() {
  // Flips the check and stores the new state in the settings.
  TipsOn1->setChecked(!TipsOn1->isChecked());
  TAppSettings(*store_).SetTips(TipsOn1->isChecked());
}

void TfrmMain::About1Click() { startupView_->ShowAbout(); }

void TfrmMain::Help2Click() {
  QString guide = QString::fromStdString(AppDir()) + QString::fromLatin1(kGuideFile);
  // If the guide file is missing, a message naming it is shown and the opener is not called.
  if (!QFileInfo::exists(guide)) {
    Dialogs().ShowMessage(QString::fromLatin1(kGuideMissing).arg(QString::fromLatin1(kGuideFile)));
    return;
  }
  openUrl_(QUrl::fromLocalFile(guide));
}

// close() leads to closeEvent, where the shutdown runner decides.
void TfrmMain::Exit1Click() { close(); }

void TfrmMain::TAX_RateClick() {
  // Modal; nothing happens before the windows exist.
  if (windows_ && windows_->frmTAXSettings) windows_->frmTAXSettings->exec();
}

void TfrmMain::BitBtn4Click() {
  TReportBridge* reports = windows_ ? windows_->reports.get() : nullptr;
  if (!reports) return;
  try {
    // Opens the template chosen in the list, by its index; a failure is shown in the error box.
    reports->DesignTemplate(cbTemplateList->currentIndex());
  } catch (...) {
    ShowException(std::current_exception());
  }
}

void TfrmMain::JobSchedule1Click() {
  ShowWindow(windows_ ? static_cast<QWidget*>(windows_->frmSchedule) : nullptr);
}

void TfrmMain::SetDataModule(TDataModule1* dataModule) {
  // The previous module's reminder view is cleared before the switch.
  if (dataModule_) dataModule_->SetReminderView(nullptr);
  dataModule_ = dataModule;
  shutdown_->SetDataModule(dataModule);
  // Every binding gets the new module, null included.
  for (const auto& bind : dataBindings_) bind(dataModule);
  if (dataModule_) {
    dataModule_->SetReminderView(todayPage_);
    QAction* webUpdate = MenuItem(QStringLiteral("WebUpdate1"));
    // Web-Update stays disabled while a check is running and is enabled again when it stops.
    connect(&dataModule_->UpdateCheck(), &TUpdateCheck::RunningChanged, this,
            [webUpdate](bool running) {
              if (webUpdate) webUpdate->setEnabled(!running);
            });
  }
}

void TfrmMain::WebUpdate1Click() {
  if (dataModule_) dataModule_->CheckForUpdate();
}

bool TfrmMain::Ending() const { return shutdown_->Ending(); }

void TfrmMain::AppManager1EndWindows() { shutdown_->EndAtOnce(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Once shutdown is under way, every close is accepted without asking.
  if (shutdown_->Ending()) {
    event->accept();
    return;
  }
  if (closing_) {  // a close request while the question is open
    event->ignore();
    return;
  }
  // closing_ stays set while Run may be asking, so a second close is refused until Run returns.
  closing_ = true;
  // Run decides; false keeps the window open.
  bool end = shutdown_->Run();
  closing_ = false;
  if (end) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace ll
