// TfrmMain: the program's main window.
//
// Header band with the title and the version, the navigation bar "Quick Menu" with seven items
// on the left, seven pages with hidden tabs that only the navigation bar and the menu switch,
// a status bar and the main menu. It owns the shared pieces several workflows use: the tips
// dialog, the single-instance application manager, the option store with the stored controls of
// the settings page, and the splash / About window. It also is the data load's view (splash and
// processing gauge) and runs the shutdown: the confirmation, closing the database and compacting
// it behind the processing window.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

#include "app/data_load_view.h"
#include "app/schedule/reminder_view.h"

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QLabel;

namespace ll {

class TAppManager;
class TControlStore;
class TDataModule1;
class TStoredControl;
class TLookoutBar;
class TTipsDialog;
class TfrmAbout;
class TfrmProcess;
struct TStartupWindows;

class TfrmMain : public QMainWindow, public TDataLoadView, public TReminderView {
  Q_OBJECT
 public:
  static constexpr const char* kCloseQuestion = "Close down and exit Ledgerlark application?";
  static constexpr const char* kCompactCaption = "Compacting DataBase..";

  // `store` keeps the options (the user's own when null). `appManager`, when given, is the
  // application manager start-up already used to claim the single instance; the window takes
  // it over.
  explicit TfrmMain(std::shared_ptr<TControlStore> store = nullptr,
                    TAppManager* appManager = nullptr, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Wiring done by start-up once the objects exist.
  void SetDataModule(TDataModule1* dataModule);
  TDataModule1* DataModule() const { return dataModule_; }
  void SetWindows(TStartupWindows* windows) { windows_ = windows; }
  TControlStore& Store() const { return *store_; }
  TAppManager* AppManager1() const { return appManager_; }
  TTipsDialog* Tips1() const { return tips_; }

  // The processing window, made on first use.
  TfrmProcess* ProcessWindow();
  // Makes the splash window (not shown) when it does not exist.
  void CreateSplash();
  // The splash / About window while it exists.
  TfrmAbout* AboutWindow() const;

  // --- Handlers ---
  // Applies the stored options and shows the tips (modally) when they are on.
  void FormShow();
  void O32LookoutBar1ItemClick(int index);
  void O32LookoutBar1FolderClick();
  void TipsOn1Click();
  void About1Click();
  void Help2Click();
  void Exit1Click();
  void TAX_RateClick();
  // The end of the desktop session or a termination signal: ends the program at once, without
  // the question and without compaction (the database is still closed cleanly).
  void AppManager1EndWindows();
  bool Ending() const { return ending_; }

  // --- Pages and controls (named as the rest of the program knows them) ---
  TLookoutBar* O32LookoutBar1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTabWidget* PageControl2 = nullptr;  // Inventory: Products, Services
  QTabWidget* PageControl5 = nullptr;  // Reports: Statements, Customer Account
  QTabWidget* PageControl4 = nullptr;  // Settings: Email Settings, Templates, Options
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QLineEdit* txtSearch = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QRadioButton* rbMAPI = nullptr;
  QRadioButton* rmSMTP = nullptr;
  QComboBox* cbDateFormat = nullptr;
  QLineEdit* EMailName = nullptr;
  QLineEdit* EMailSubject = nullptr;
  QLineEdit* EMailAddress = nullptr;
  QPlainTextEdit* EMailMessage = nullptr;
  QLineEdit* SMTPServer = nullptr;
  QLineEdit* SMTPUserID = nullptr;
  QLineEdit* SMTPUserPass = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QAction* TipsOn1 = nullptr;

  // The menu item with that component name (Backup1, Exit1, TipsOn1, ...), or null.
  QAction* MenuItem(const QString& componentName) const;

  // --- TDataLoadView ---
  void ShowSplash() override;
  void StepSplash() override;
  void SetSplashPosition(int position) override;
  void CloseSplash() override;
  void ShowProcess() override;
  void CloseProcess() override;
  void SetProcessProgress(int percent) override;
  void BeginWait() override;
  void EndWait() override;

  // --- TReminderView: the reminder list on the first page ---
  void ShowReminders(const QStringList& lines) override;
  void PlayReminderSound() override;

  // "Web-Update": asks for news without blocking; the item stays disabled while it waits.
  void WebUpdate1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  QWidget* BuildHeader();
  void BuildPages();
  QWidget* BuildTodayPage();
  QWidget* BuildCustomerPage();
  QWidget* BuildInvoicePage();
  QWidget* BuildPaymentsPage();
  QWidget* BuildInventoryPage();
  QWidget* BuildReportsPage();
  QWidget* BuildSettingsPage();
  void BindStoredControls();
  // Writes the text boxes and the memo once more (when the window goes).
  void StoreTextControls();
  void ShowPage(int page, QTabWidget* sub = nullptr, int subPage = 0);
  void ShowWindow(QWidget* window);
  bool RunShutdown();

  std::shared_ptr<TControlStore> store_;
  TDataModule1* dataModule_ = nullptr;
  // The controls bound to the options store (e-mail texts, SMTP account, date pattern).
  std::vector<std::unique_ptr<TStoredControl>> storedControls_;
  TStartupWindows* windows_ = nullptr;
  TAppManager* appManager_ = nullptr;
  TTipsDialog* tips_ = nullptr;
  QPointer<TfrmAbout> frmAbout_;
  QPointer<TfrmProcess> frmProcess_;
  bool ending_ = false;
  bool closing_ = false;
};

}  // namespace ll
