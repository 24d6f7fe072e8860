// TfrmMain: the program's main window. It navigates and does nothing else.
//
// Header band with the title and the version, the navigation bar "Quick Menu" with seven items
// on the left, seven pages (TMainPage) with hidden tabs that only the navigation bar and the
// menu switch, a status bar and the main menu. Every route to a page, navigation bar or menu,
// runs the page's PrepareForNavigation before showing it, so a list another window narrowed
// never shows as though it were the whole list; a failure there is swallowed and the page then
// stays as it was.
//
// The window is handed its services: the option store, the application manager (single
// instance), the sound player and how to open the user guide. It keeps the shared pieces the
// Part names: the tips dialog, the stored controls of the settings page, the start-up view
// (splash and processing window) and the shutdown runner that closing the window runs.
#pragma once

#include <QMainWindow>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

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
class TDataSource;
class TDBGrid;
class TDBNavigator;
class TLookoutBar;
class TMainPage;
class TShutdownRunner;
class TSoundPlayer;
class TStartupView;
class TStoredControl;
class TTipsDialog;
class TTodayPage;
struct TStartupWindows;

struct TMainWindowServices {
  // Where the options live; null: the user's own store.
  std::shared_ptr<TControlStore> store;
  // The application manager start-up used to claim the single instance (the window takes it
  // over); null: a new one.
  TAppManager* appManager = nullptr;
  // Plays the program's sounds; null: the window's own player of the generated sounds.
  TSoundPlayer* sounds = nullptr;
  // Opens a document in the desktop's viewer; null: QDesktopServices.
  std::function<bool(const QUrl&)> openUrl;
};

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // The user guide beside the executable.
  static constexpr const char* kGuideFile = "ledgerlark-guide.html";
  static constexpr const char* kGuideMissing =
      "The user guide (%1) is missing beside the program. Reinstall Ledgerlark to restore it.";

  explicit TfrmMain(TMainWindowServices services, QWidget* parent = nullptr);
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
  TSoundPlayer& Sounds1() const { return *sounds_; }
  TStartupView& StartupView() const { return *startupView_; }
  TShutdownRunner& Shutdown() const { return *shutdown_; }
  TTodayPage* TodayPage() const { return todayPage_; }

  // Replaces the page at `index` (a page class that landed later); the main window owns it.
  void SetPage(int index, TMainPage* page);
  TMainPage* Page(int index) const;

  // --- Navigation: every route runs the page's preparation, then shows it ---
  // Shows `page` (and its sub-page when given); false when the preparation failed and the page
  // stayed as it was.
  bool NavigateTo(int page, int subPage = -1);

  // --- Handlers ---
  // Applies the stored options and shows the tips (modally) when they are on, then the
  // start-up reminders.
  void FormShow();
  void O32LookoutBar1ItemClick(int index);
  void O32LookoutBar1FolderClick();
  void TipsOn1Click();
  void About1Click();
  void Help2Click();
  void Exit1Click();
  void TAX_RateClick();
  void JobSchedule1Click();
  void WebUpdate1Click();
  // "Open Template Designer": the designer on the template chosen in cbTemplateList, through the
  // report bridge; a template that cannot be read is reported, and nothing opens.
  void BitBtn4Click();
  // The end of the desktop session or a termination signal: ends the program at once, without
  // the question and without compaction (the database is still closed cleanly).
  void AppManager1EndWindows();
  bool Ending() const;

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
  QComboBox* cbTemplateList = nullptr;
  QPushButton* BitBtn4 = nullptr;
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
  // The sub-page control of a page (PageControl2, 5 or 4), or null.
  QTabWidget* SubPages(int page) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  QWidget* BuildHeader();
  void BuildPages();
  TMainPage* BuildCustomerPage();
  TMainPage* BuildInvoicePage();
  TMainPage* BuildPaymentsPage();
  TMainPage* BuildInventoryPage();
  TMainPage* BuildReportsPage();
  TMainPage* BuildSettingsPage();
  void BindStoredControls();
  // Writes the text boxes and the memo once more (when the window goes).
  void StoreTextControls();
  void ShowWindow(QWidget* window);
  // Grids and navigators follow the data module's sources once it is set.
  void BindGrid(TDBGrid* grid, TDataSource* TDataModule1::*source);
  void BindNavigator(TDBNavigator* navigator, TDataSource* TDataModule1::*source);

  std::shared_ptr<TControlStore> store_;
  TDataModule1* dataModule_ = nullptr;
  std::vector<std::unique_ptr<TStoredControl>> storedControls_;
  TStartupWindows* windows_ = nullptr;
  TAppManager* appManager_ = nullptr;
  std::unique_ptr<TSoundPlayer> ownSounds_;
  TSoundPlayer* sounds_ = nullptr;
  std::function<bool(const QUrl&)> openUrl_;
  std::unique_ptr<TStartupView> startupView_;
  std::unique_ptr<TShutdownRunner> shutdown_;
  TTipsDialog* tips_ = nullptr;
  TTodayPage* todayPage_ = nullptr;
  bool closing_ = false;
  std::vector<std::function<void(TDataModule1*)>> dataBindings_;
};

}  // namespace ll
