/*
 * Builds and runs the main window. The constructor lays out the header band, the navigation bar,
 * the page stack and the status bar, then binds the settings controls to the option store. The
 * navigation bar and the menu both switch pages on PageControl1 with its signals blocked, and keep
 * the bar's highlight on the same index. FormShow applies the stored options once the window
 * appears. The splash, About and process windows are made on first use and held in QPointer
 * fields. Closing goes through closeEvent, where ending_ and closing_ stop a second confirmation
 * and stop the shutdown from running twice.
 */
#include "forms/main_form.h"

#include "app/settings/app_settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/application_state.h"
#include "app/data_module.h"
#include "app/tax_settings.h"
#include "app/update/update_check.h"
#include "forms/about_form.h"
#include "forms/artwork.h"
#include "forms/batch_form.h"
#include "forms/process_form.h"
#include "forms/schedule_form.h"
#include "forms/startup_windows.h"
#include "forms/tax_settings_form.h"
#include "forms/tips.h"
#include "forms/version.h"
#include "forms/view_form.h"
#include "framework/core/format_settings.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/store/stored_control.h"
#include "framework/store/control_store.h"
#include "framework/widgets/app_manager.h"
#include "framework/widgets/gradient_band.h"
#include "framework/widgets/lookout_bar.h"
#include "framework/widgets/tips_dialog.h"

namespace ll {
namespace {

// Fixed height in pixels of the band that BuildHeader makes across the top of the window.
constexpr int kHeaderHeight = 57;
// Fixed width in pixels of the navigation bar. The page stack beside it takes the rest of the row.
constexpr int kBarWidth = 120;

// One navigation bar entry: its caption and the artwork name passed to ArtworkIcon.
struct NavItem {
  const char* caption;
  const char* icon;
};
// The position of an entry is its page index: item i selects PageControl1 page i. The order must
// therefore match the order in which BuildPages adds pages, Today at 0 through Software Options at
// 6.
const NavItem kNavItems[] = {
    {"Today", "today"},
    {"Customers", "customers"},
    {"Invoices", "invoices"},
    {"Invoice Payments", "payments"},
    {"Inventory", "inventory"},
    {"Statements and Reports", "reports"},
    {"Software Options", "options"},
};

}  // namespace

// A null store is replaced by a fresh TControlStore, so store_ is never null and every later
// *store_ has something to refer to.
TfrmMain::TfrmMain(std::shared_ptr<TControlStore> store, TAppManager* appManager,
                   QWidget* parent)
    : QMainWindow(parent), store_(store ? std::move(store) : std::make_shared<TControlStore>()) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Ledgerlark"));
  setWindowIcon(ArtworkIcon(QStringLiteral("ledgerlark")));
  // The whole window inherits this 12-pixel font. BuildHeader copies it as the base for the larger
  // title font.
  QFont verdana(QStringLiteral("Verdana"));
  verdana.setPixelSize(12);
  setFont(verdana);
  setMinimumSize(640, 480);
  resize(818, 565);
  // Centres the 818x565 window in the primary screen's available area. With no primary screen the
  // window keeps the position Qt gives it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  // A manager passed in is taken over; otherwise one is made here. Either way it is parented to
  // the window, so Qt deletes it along with the window.
  appManager_ = appManager ? appManager : new TAppManager;
  appManager_->setParent(this);
  appManager_->setObjectName(QStringLiteral("AppManager1"));
  appManager_->SetMainWindow(this);
  // Dates read and shown before the stored option applies.
  Formats().ShortDateFormat = "MM/dd/yyyy";
  Formats().LongDateFormat = "dddd, MMMM d yyyy";

  // The tips dialog is created once here. FormShow runs it modally when the Tips option is on.
  tips_ = new TTipsDialog(QString::fromLatin1(kTipsCaption), QString::fromLatin1(kTipsHeading),
                          Tips(), this);
  tips_->setObjectName(QStringLiteral("Tips1"));

  // The menu is built before the pages exist. Its page handlers read PageControl1, PageControl2
  // and PageControl5 only when triggered, and by then BuildPages has set them.
  BuildMenu();
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(BuildHeader());
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Clicks on this bar go to handlers that change the page with signals blocked and then set the
  // highlight again.
  O32LookoutBar1 = new TLookoutBar(central);
  O32LookoutBar1->setObjectName(QStringLiteral("O32LookoutBar1"));
  O32LookoutBar1->setFixedWidth(kBarWidth);
  O32LookoutBar1->SetFolderCaption(QStringLiteral("Quick Menu"));
  for (const NavItem& item : kNavItems) {
    O32LookoutBar1->AddItem(QString::fromLatin1(item.caption),
                            ArtworkIcon(QString::fromLatin1(item.icon)));
  }
  // Highlights Today, matching PageControl1's starting page 0.
  O32LookoutBar1->SetSelectedItem(0);
  connect(O32LookoutBar1, &TLookoutBar::ItemClick, this, &TfrmMain::O32LookoutBar1ItemClick);
  connect(O32LookoutBar1, &TLookoutBar::FolderClick, this, &TfrmMain::O32LookoutBar1FolderClick);
  row->addWidget(O32LookoutBar1);
  // Must run before PageControl1 is added to the row, because this call creates that widget and
  // fills every page control pointer.
  BuildPages();
  row->addWidget(PageControl1, 1);
  column->addLayout(row, 1);
  setCentralWidget(central);

  // Two fixed-width status panels: a 250-pixel caption and a 50-pixel panel that starts empty.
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

  // Runs last because it needs the settings-page controls made by BuildPages. Loading the stored
  // values here replaces the default texts those controls were created with.
  BindStoredControls();
}

TfrmMain::~TfrmMain() {
  // The text boxes store their text once more as they go, so a first shutdown keeps the texts
  // the program started with.
  StoreTextControls();
  // Windows made without a parent go with the main window.
  delete frmAbout_;
}

// Builds the 57-pixel top band: emblem, a bold 19-pixel shadowed title, a stretch, then the
// version label pinned to the bottom right. The emblem and version labels have transparent
// backgrounds, so the band's white-to-blue gradient shows behind them.
QWidget* TfrmMain::BuildHeader() {
  auto* band = new TGradientBand(this);
  band->setObjectName(QStringLiteral("HeaderBand"));
  band->setFixedHeight(kHeaderHeight);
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

// Every action gets a component name so MenuItem can find it later. Items given no handler get no
// connection here.
void TfrmMain::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  // Adds an action to a menu, names it and, when a handler is given, connects triggered to it. It
  // returns the action so the caller can keep it, as is done for TipsOn1.
  auto item = [this](QMenu* menu, const QString& text, const char* component,
                     std::function<void()> handler) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(component));
    if (handler) connect(action, &QAction::triggered, this, std::move(handler));
    return action;
  };

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  QMenu* archive = file->addMenu(QStringLiteral("Archive"));
  item(archive, QStringLiteral("Backup"), "Backup1", nullptr);    // backup: its own window
  item(archive, QStringLiteral("Restore"), "Restore1", nullptr);  // restore: its own window
  file->addSeparator();
  item(file, QStringLiteral("E&xit"), "Exit1", [this] { Exit1Click(); });

  QMenu* customers = bar->addMenu(QStringLiteral("&Customers"));
  // Page numbers follow kNavItems: 1 Customers, 2 Invoices, 3 Payments, 4 Inventory, 5 Reports, 6
  // Settings.
  item(customers, QStringLiteral("&Customer List"), "Info1", [this] { ShowPage(1); });
  // While windows_ is unset, ShowWindow gets a null pointer and does nothing, so the item is
  // harmless before start-up wires the windows.
  item(customers, QStringLiteral("Job Schedule"), "JobSchedule1",
       [this] { ShowWindow(windows_ ? static_cast<QWidget*>(windows_->frmSchedule) : nullptr); });
  item(customers, QStringLiteral("Export List"), "ExportList1", nullptr);

  QMenu* invoices = bar->addMenu(QStringLiteral("&Invoices"));
  item(invoices, QStringLiteral("Create &New Invoice"), "AddNew1", nullptr);
  item(invoices, QStringLiteral("&Review Invoices"), "Review1", [this] { ShowPage(2); });
  item(invoices, QStringLiteral("Invoice &Payments"), "PayInvoice1", [this] { ShowPage(3); });
  item(invoices, QStringLiteral("&View/Print Invoices"), "View1",
       [this] { ShowWindow(windows_ ? static_cast<QWidget*>(windows_->frmView) : nullptr); });
  item(invoices, QStringLiteral("Batch Print Invoices"), "BatchPrint1",
       [this] { ShowWindow(windows_ ? static_cast<QWidget*>(windows_->frmBatch) : nullptr); });

  QMenu* inventory = bar->addMenu(QStringLiteral("I&nventory"));
  // Inventory is page 4. Its inner PageControl2 has tab 0 Products and tab 1 Services.
  item(inventory, QStringLiteral("Products"), "Products1", [this] { ShowPage(4, PageControl2, 0); });
  item(inventory, QStringLiteral("Services"), "Services1", [this] { ShowPage(4, PageControl2, 1); });

  QMenu* accounting = bar->addMenu(QStringLiteral("&Accounting"));
  // Reports is page 5. Its inner PageControl5 has tab 0 Statements and tab 1 Customer Account.
  item(accounting, QStringLiteral("Statements"), "Statement1", [this] { ShowPage(5, PageControl5, 0); });
  item(accounting, QStringLiteral("Accounts"), "Accounts1", [this] { ShowPage(5, PageControl5, 1); });
  QMenu* reports = accounting->addMenu(QStringLiteral("Reports"));
  item(reports, QStringLiteral("Balance"), "Balance1", nullptr);
  item(reports, QStringLiteral("Graph Chart"), "Graph1", nullptr);
  item(accounting, QStringLiteral("TAX/VAT Rate"), "TAX_Rate", [this] { TAX_RateClick(); });

  QMenu* options = bar->addMenu(QStringLiteral("&Options"));
  item(options, QStringLiteral("Printer Setup"), "PrinterSetup1", nullptr);
  item(options, QStringLiteral("Settings"), "EMailSetup1", [this] { ShowPage(6); });
  item(options, QStringLiteral("Web-Update"), "WebUpdate1", [this] { WebUpdate1Click(); });

  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  item(help, QStringLiteral("About"), "About1", [this] { About1Click(); });
  item(help, QStringLiteral("Help"), "Help2", [this] { Help2Click(); });
  // Checked at start. FormShow later sets it from the stored Tips option.
  TipsOn1 = item(help, QStringLiteral("Tips On"), "TipsOn1", [this] { TipsOn1Click(); });
  TipsOn1->setCheckable(true);
  TipsOn1->setChecked(true);
  // A checkable action would flip itself before the handler; the handler does the flipping.
  disconnect(TipsOn1, &QAction::triggered, nullptr, nullptr);
  // With the default connection removed, Qt's toggle is undone first and then TipsOn1Click flips
  // the check once and stores it. Example: checked true, user clicks, Qt sets false and emits
  // false, this sets true again, and TipsOn1Click sets false and writes false.
  connect(TipsOn1, &QAction::triggered, this, [this](bool checked) {
    TipsOn1->setChecked(!checked);  // undo Qt's own toggle
    TipsOn1Click();
  });
}

// findChild searches recursively, so items inside submenus such as Backup1 under Archive are found
// too. An unknown name gives null.
QAction* TfrmMain::MenuItem(const QString& componentName) const {
  return menuBar()->findChild<QAction*>(componentName);
}

// Used by the menu and the folder click. The bar highlight takes the page number, which equals the
// navigation item index because kNavItems and the page order match.
void TfrmMain::ShowPage(int page, QTabWidget* sub, int subPage) {
  // Set directly: no preparation and no change event.
  QSignalBlocker block(PageControl1);
  PageControl1->setCurrentIndex(page);
  if (sub) {
    QSignalBlocker blockSub(sub);
    sub->setCurrentIndex(subPage);
  }
  O32LookoutBar1->SetSelectedItem(page);
}

// A null window is ignored. Otherwise the window is shown, raised and given focus.
void TfrmMain::ShowWindow(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

// Prepares the data sets a page needs and then switches to it. Example: index 1 orders customers
// by CustomerIndex, removes any master link from them, ties jobs to the current customer through
// dsCustomers on Index, then moves to the first customer.
void TfrmMain::O32LookoutBar1ItemClick(int index) {
  // Preparation failures are silent; the page then stays as it was.
  try {
    if (dataModule_) {
      TDataModule1& dm = *dataModule_;
      switch (index) {
        case 1:  // Customers: the Browse set-up
          dm.tblCustomers->SetIndexName("CustomerIndex");
          dm.tblCustomers->SetMasterFields("");
          dm.tblCustomers->SetMasterSource(nullptr);
          dm.tblCustomers->Refresh();
          dm.tblJobs->SetIndexName("Job2Customer");
          dm.tblJobs->SetMasterFields("Index");
          dm.tblJobs->SetMasterSource(dm.dsCustomers);
          dm.tblJobs->Refresh();
          dm.tblCustomers->First();
          break;
        case 3:  // Invoice Payments: the list reflects the open invoices now
          dm.qryPayments->Close();
          dm.qryPayments->Open();
          break;
        default:
          break;
      }
    }
    // Reached only when the preparation did not throw, so a failed set-up leaves the previous page
    // showing.
    QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(index);
  } catch (...) {
    // Only a page's list set-up failed (reading, no writing): the page stays as it was.
  }
  // Runs on both paths and reads the page actually shown. After a failure the highlight goes back
  // to the old page instead of staying on the clicked item.
  O32LookoutBar1->SetSelectedItem(PageControl1->currentIndex());
}

// Clicking the folder caption returns to the Today page.
void TfrmMain::O32LookoutBar1FolderClick() { ShowPage(0); }

// The steps run in this order: tax settings, mail transport, date format, tips, then reminders.
// Because the tips dialog is modal, the reminders run only after it closes.
void TfrmMain::FormShow() {
  // The rate is read with either decimal separator, so one stored under another locale holds.
  LoadTaxSettings(TAppSettings(*store_));

  // A missing option counts as MAPI.
  bool useMapi = store_->ReadBool(QStringLiteral("UseMAPI"), true);
  rbMAPI->setChecked(useMapi);
  // The transport in use is always visible: SMTP shows checked when MAPI is not.
  rmSMTP->setChecked(!useMapi);

  // The combo starts at index -1 and may still be there after loading. Falling back to the first
  // pattern keeps the short date format from being set to the empty text of an unselected combo.
  if (cbDateFormat->currentIndex() < 0) cbDateFormat->setCurrentIndex(0);
  Formats().ShortDateFormat = cbDateFormat->currentText().toStdString();

  // Tips show on a first run because the option defaults to true.
  TipsOn1->setChecked(store_->ReadBool(QStringLiteral("Tips"), true));
  if (TipsOn1->isChecked()) tips_->exec();

  // A reminder failure is reported to the user, and FormShow still returns normally.
  if (dataModule_) {
    try {
      dataModule_->RunStartupReminders();
    } catch (...) {
      ShowException(std::current_exception());
    }
  }
}

// Flips the check itself, because the menu's connection undoes Qt's toggle first, then stores the
// new state under Tips.
void TfrmMain::TipsOn1Click() {
  TipsOn1->setChecked(!TipsOn1->isChecked());
  store_->WriteBool(QStringLiteral("Tips"), TipsOn1->isChecked());
}

// The splash window doubles as the About box. It is made on first use with the main window as
// parent.
void TfrmMain::About1Click() {
  if (!frmAbout_) frmAbout_ = new TfrmAbout(this);
  frmAbout_->CentreOn(this);
  frmAbout_->ShowAsAbout();
}

void TfrmMain::Help2Click() {
  // The help file of the original platform has no viewer here; the request shows nothing.
}

void TfrmMain::Exit1Click() { close(); }

// Runs the tax settings dialog modally. It does nothing until start-up has set windows_ and made
// that dialog.
void TfrmMain::TAX_RateClick() {
  if (windows_ && windows_->frmTAXSettings) {
    windows_->frmTAXSettings->exec();
  }
}

// Parented to the main window. If the window is deleted the QPointer turns null, and the next call
// makes a new one.
TfrmProcess* TfrmMain::ProcessWindow() {
  if (!frmProcess_) frmProcess_ = new TfrmProcess(this);
  return frmProcess_;
}

TfrmAbout* TfrmMain::AboutWindow() const { return frmAbout_; }

// While the main window is still hidden the splash gets no parent, so it stands alone as a
// top-level window.
void TfrmMain::CreateSplash() {
  if (!frmAbout_) frmAbout_ = new TfrmAbout(isVisible() ? this : nullptr);
}

void TfrmMain::ShowSplash() {
  if (!frmAbout_) frmAbout_ = new TfrmAbout(isVisible() ? this : nullptr);
  frmAbout_->CentreOn(this);
  frmAbout_->show();
  frmAbout_->raise();
  ProcessMessages();
}

// This and the other splash and process calls do nothing once their window is gone, because the
// QPointer is then null.
void TfrmMain::StepSplash() {
  if (frmAbout_) frmAbout_->StepIt();
}

void TfrmMain::SetSplashPosition(int position) {
  if (frmAbout_) frmAbout_->SetPosition(position);
}

void TfrmMain::CloseSplash() {
  if (frmAbout_) frmAbout_->close();
}

void TfrmMain::ShowProcess() {
  TfrmProcess* process = ProcessWindow();
  process->CentreOn(this);
  process->show();
  process->raise();
  ProcessMessages();
}

// Hides rather than deletes, so ProcessWindow hands back the same window next time.
void TfrmMain::CloseProcess() {
  if (frmProcess_) frmProcess_->hide();
}

void TfrmMain::SetProcessProgress(int percent) {
  if (frmProcess_) frmProcess_->SetProgress(percent);
}

// Also makes this window the reminder view, and disables Web-Update while the update check reports
// that it is running.
void TfrmMain::SetDataModule(TDataModule1* dataModule) {
  dataModule_ = dataModule;
  if (dataModule_) {
    dataModule_->SetReminderView(this);
    // Looked up once and captured. The lambda checks for null in case the menu has no item with
    // that name.
    QAction* webUpdate = MenuItem(QStringLiteral("WebUpdate1"));
    connect(&dataModule_->UpdateCheck(), &TUpdateCheck::RunningChanged, this,
            [webUpdate](bool running) {
              if (webUpdate) webUpdate->setEnabled(!running);
            });
  }
}

// Replaces the whole Today memo, one reminder per line.
void TfrmMain::ShowReminders(const QStringList& lines) {
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmMain::PlayReminderSound() { QApplication::beep(); }

// Does nothing until a data module has been set.
void TfrmMain::WebUpdate1Click() {
  if (dataModule_) dataModule_->CheckForUpdate();
}

// The two calls must be paired: each BeginWait pushes a cursor onto Qt's override stack and each
// EndWait pops one.
void TfrmMain::BeginWait() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
void TfrmMain::EndWait() { QGuiApplication::restoreOverrideCursor(); }

// ending_ makes a repeated request return at once. It also makes closeEvent accept any later close
// without asking.
void TfrmMain::AppManager1EndWindows() {
  if (ending_) return;
  ending_ = true;
  if (dataModule_) {
    dataModule_->BeginShutdown();
    try {
      dataModule_->CloseDatabase();
    } catch (...) {
      // Shutting down: every change was written when it was posted; closing lets go of files.
    }
  }
  RequestTerminate();
}

// Returns false when the user declines, and the program keeps running. Otherwise it sets ending_
// first so the close that follows is accepted, closes the database, compacts it behind the process
// window and shows the log text if compaction reports failure.
bool TfrmMain::RunShutdown() {
  if (Dialogs().Confirm(QString::fromLatin1(kCloseQuestion), mbYesNo) != mrYes) return false;
  ending_ = true;
  if (dataModule_) {
    dataModule_->BeginShutdown();
    TfrmProcess* process = ProcessWindow();
    try {
      dataModule_->CloseDatabase();
      process->setWindowTitle(QString::fromLatin1(kCompactCaption));
      process->SetProgress(0);
      ShowProcess();
      std::string log;
      if (!dataModule_->TarnDatabase->CompactDatabase(log)) {
        Dialogs().ShowMessage(QString::fromStdString(log));
      }
    } catch (...) {
      CloseProcess();
      // The database is closed already; the program still ends after telling the user.
      ShowException(std::current_exception());
    }
    CloseProcess();
  }
  RequestTerminate();
  return true;
}

// Three cases. If the program is already ending, the close is accepted. If it arrives while the
// confirmation is open, it is ignored. Otherwise the shutdown runs and the close is accepted only
// if the user confirmed.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  if (closing_) {  // a close request while the question is open
    event->ignore();
    return;
  }
  // Set around the call because the confirmation dialog runs its own event loop, and another close
  // request can arrive inside it.
  closing_ = true;
  bool end = RunShutdown();
  closing_ = false;
  if (end) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace ll
