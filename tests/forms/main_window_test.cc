// The main window on real demonstration books: every route to a page runs the page's
// preparation, the menus keep their accelerator letters on every page, the help command opens
// the user guide, the Today list and the reminder sound follow the job schedule at once, and
// every page and window is drawn without clipped captions (screenshots at this run's scaling).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/navigation/table_setups.h"
#include "app/schedule/schedule_actions.h"
#include "app/tax_settings.h"
#include "engine/sql/sql_engine.h"
#include "forms/common/main_page.h"
#include "forms/main/main_form.h"
#include "forms/main/today_page.h"
#include "forms/schedule/schedule_form.h"
#include "forms/startup/startup_view.h"
#include "forms/startup/startup_windows.h"
#include "reports/report_bridge.h"
#include "framework/core/date_time.h"
#include "framework/dbaware/db_check_box.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_memo.h"
#include "framework/widgets/lookout_bar.h"
#include "framework/widgets/sound_player.h"
#include "qt_test_main.h"
#include "tools/ledgerlark_setup/new_books.h"

namespace ll {
namespace {

// A page that counts its preparations and can be told to fail; with a name, it has two
// sub-pages under that name.
class CountingPage : public TMainPage {
 public:
  // With no name the page has no tab widget; the tab widget is created with the page as parent, so
  // the page deletes it.
  explicit CountingPage(const char* subPages = nullptr) {
    if (!subPages) return;
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(subPages);
    tabs->addTab(new QWidget, "one");
    tabs->addTab(new QWidget, "two");
  }
  // The count rises before the throw, so a failing attempt is also counted.
  void PrepareForNavigation() override {
    ++prepared;
    if (fail) throw std::runtime_error("the list cannot be prepared");
  }
  int prepared = 0;
  bool fail = false;
};

class MainWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    store_->WriteBool("Tips", false);
    // The SQL engine is installed before new books are written and before the data module loads
    // them.
    sql::InstallSqlEngine();
    // Writes fresh demonstration books into dir_ with tax 10 inclusive; the global tax setting is
    // set to match, which ExpectBooksClean also checks against.
    setup::WriteNewBooks(dir_.filePath("Database.qdb").toStdString(), true, setup::TaxSettings{10, true});
    SetTaxRate(10);
    SetTaxInclusive(true);
    TMainWindowServices services;
    services.store = store_;
    services.sounds = &sounds_;
    // Records each URL and reports success, so no browser opens and tests can check what would
    // have been opened.
    services.openUrl = [this](const QUrl& url) {
      opened_ << url;
      return true;
    };
    main_ = std::make_unique<TfrmMain>(services);
    dm_ = std::make_unique<TDataModule1>(&main_->StartupView(), 1);
    main_->SetDataModule(dm_.get());
    // Loading must succeed before the windows are created, since the invoice windows need the data
    // module.
    ASSERT_TRUE(dm_->LoadData());
    windows_.CreateAll(main_.get());
    main_->show();
    // Clears messages from set-up so each test sees only its own.
    script_->ClearLog();
  }
  void TearDown() override {
    // The main window holds a pointer to the data module, so it is destroyed first; the global tax
    // settings are then reset for later tests.
    main_.reset();
    dm_.reset();
    SetTaxRate(0);
    SetTaxInclusive(false);
    WindowTest::TearDown();
  }

  // Only findings of kind Error fail; other findings are allowed.
  void ExpectBooksClean() {
    TBooksCheckResult result = CheckBooks(TDataModule1::kDatabaseName, TTaxSettings{10, true});
    for (const TBooksFinding& f : result.findings) {
      EXPECT_NE(f.kind, TBooksFinding::Kind::Error) << f.text;
    }
  }

  TfrmSchedule* Schedule() { return windows_.frmSchedule; }

  // Records each sound that is played, in order.
  TRecordingSoundPlayer sounds_;
  QList<QUrl> opened_;
  std::unique_ptr<TfrmMain> main_;
  std::unique_ptr<TDataModule1> dm_;
  TStartupWindows windows_;
};

// Every way to reach a page: the navigation bar's items and folder, and the menu.
struct Route {
  const char* name;
  int page;
  int subPage;  // -1: none
  const char* menuItem;  // null: through the navigation bar
};

// The bar entries cover all seven items; the menu entries that have a subPage must also select
// that tab.
const Route kRoutes[] = {
    {"bar Today", 0, -1, nullptr},          {"bar Customers", 1, -1, nullptr},
    {"bar Invoices", 2, -1, nullptr},       {"bar Payments", 3, -1, nullptr},
    {"bar Inventory", 4, -1, nullptr},      {"bar Reports", 5, -1, nullptr},
    {"bar Options", 6, -1, nullptr},        {"menu Customer List", 1, -1, "Info1"},
    {"menu Review", 2, -1, "Review1"},      {"menu Payments", 3, -1, "PayInvoice1"},
    {"menu Products", 4, 0, "Products1"},   {"menu Services", 4, 1, "Services1"},
    {"menu Statements", 5, 0, "Statement1"}, {"menu Accounts", 5, 1, "Accounts1"},
    {"menu Settings", 6, -1, "EMailSetup1"},
};

TEST_F(MainWindowTest, EveryRouteToAPageRunsItsPreparationFirst) {
  // pages[0] stays null: page 0 keeps its own page, so its preparation is not counted.
  CountingPage* pages[7] = {};
  // Pages 4, 5 and 6 get tab widgets with the real names, so SubPages can find them on the test
  // pages.
  const char* subPages[7] = {nullptr, nullptr, nullptr, nullptr, "PageControl2", "PageControl5",
                             "PageControl4"};
  for (int i = 1; i < 7; ++i) {
    pages[i] = new CountingPage(subPages[i]);
    main_->SetPage(i, pages[i]);
  }
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    // Each route starts from page 0, so it is always a real change of page.
    main_->NavigateTo(0);
    // Page 0 has no counting page, so 0 stands in as its starting count.
    int before = route.page ? pages[route.page]->prepared : 0;
    if (route.menuItem) {
      main_->MenuItem(route.menuItem)->trigger();
    } else {
      TLookoutBar* bar = main_->O32LookoutBar1;
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRect(route.page).center());
    }
    EXPECT_EQ(main_->PageControl1->currentIndex(), route.page);
    if (route.page) {
      // Exactly one preparation per route, no more and no fewer.
      EXPECT_EQ(pages[route.page]->prepared, before + 1);
    }
    if (route.subPage >= 0) {
      ASSERT_NE(main_->SubPages(route.page), nullptr);
      EXPECT_EQ(main_->SubPages(route.page)->currentIndex(), route.subPage);
    }
  }
  // A preparation that fails leaves the page where it was, silently, by either route.
  main_->NavigateTo(6);
  // From page 6, a failed preparation of page 1 keeps page 6, and the bar's selection stays on 6
  // as well.
  pages[1]->fail = true;
  main_->MenuItem("Info1")->trigger();
  EXPECT_EQ(main_->PageControl1->currentIndex(), 6);
  TLookoutBar* bar = main_->O32LookoutBar1;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRect(1).center());
  EXPECT_EQ(main_->PageControl1->currentIndex(), 6);
  EXPECT_EQ(bar->SelectedItem(), 6);
  // The failure is silent: no message box is shown.
  EXPECT_TRUE(script_->Shown().empty());
  // The folder goes home.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->FolderRect().center());
  EXPECT_EQ(main_->PageControl1->currentIndex(), 0);
}

// A window that narrowed the customer list to the current invoice's customer (the batch window
// does) never leaves the Customers or the Statements page showing that one customer as the
// whole list, whichever route leads there.
TEST_F(MainWindowTest, ANarrowedCustomerListIsWidenedOnEveryRouteToItsPages) {
  // The full customer list must hold more than one customer, or narrowing to one could not be told
  // apart from the whole list.
  UseBrowseSetup(*dm_);
  const int all = dm_->tblCustomers->RecordCount();
  ASSERT_GT(all, 1);
  const Route routes[] = {
      {"bar Customers", 1, -1, nullptr},      {"menu Customer List", 1, -1, "Info1"},
      {"bar Reports", 5, -1, nullptr},        {"menu Statements", 5, 0, "Statement1"},
      {"menu Accounts", 5, 1, "Accounts1"},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    main_->NavigateTo(0);
    // Following the first invoice narrows the customer table to that invoice's customer, so the
    // count is 1 before each route.
    dm_->tblInvoice->First();
    UseFollowInvoiceSetup(*dm_);
    ASSERT_EQ(dm_->tblCustomers->RecordCount(), 1);
    if (route.menuItem) {
      main_->MenuItem(route.menuItem)->trigger();
    } else {
      TLookoutBar* bar = main_->O32LookoutBar1;
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRect(route.page).center());
    }
    EXPECT_EQ(main_->PageControl1->currentIndex(), route.page);
    EXPECT_EQ(dm_->tblCustomers->RecordCount(), all);
    auto* grid = main_->PageControl1->currentWidget()->findChild<QAbstractItemView*>(
        route.page == 1 ? "ExRxDBGrid1" : (route.subPage == 1 ? "grdAccounts" : "grdStatements"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->rowCount(), all);
  }
  // The payments list is opened afresh on the way to its page, from the bar or the menu.
  dm_->qryPayments->Close();
  main_->MenuItem("PayInvoice1")->trigger();
  EXPECT_TRUE(dm_->qryPayments->Active());
  EXPECT_TRUE(script_->Shown().empty());
}

// Returns the uppercase letter after the first single "&"; "&&" is a literal ampersand and is
// skipped. For "Save && E&xit" it skips "&&" and returns 'X'. A trailing "&" is ignored because
// the loop stops one short of the end, and a null QChar means no letter.
QChar Mnemonic(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&') {
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      return text[i + 1].toUpper();
    }
  }
  return {};
}

// On every page (and sub-page) the letters of the buttons, tabs and labels shown take none of
// the menus' letters and none twice, so Alt+letter always does one thing.
TEST_F(MainWindowTest, PageAcceleratorsLeaveTheMenusTheirLetters) {
  std::set<QChar> menuLetters;
  for (QAction* menu : main_->menuBar()->actions()) menuLetters.insert(Mnemonic(menu->text()));
  // Seven distinct letters for the seven top menus: F, C, I, N, A, O and H.
  ASSERT_EQ(menuLetters.size(), 7u);
  for (int page = 0; page < main_->PageControl1->count(); ++page) {
    QTabWidget* sub = main_->SubPages(page);
    // Pages without sub-pages run once, with -1 passed as the sub-page.
    for (int s = 0; s < (sub ? sub->count() : 1); ++s) {
      main_->NavigateTo(page, sub ? s : -1);
      // Lets the tab change take effect so isVisible reports the shown page.
      QApplication::processEvents();
      SCOPED_TRACE(main_->PageControl1->currentWidget()->objectName().toStdString() + " " +
                   std::to_string(s));
      // Maps each letter to the first text that used it, so a duplicate can name both texts.
      std::map<QChar, QString> taken;
      auto take = [&](const QString& text) {
        QChar letter = Mnemonic(text);
        if (letter.isNull()) return;
        EXPECT_EQ(menuLetters.count(letter), 0u) << text.toStdString();
        EXPECT_TRUE(taken.emplace(letter, text).second)
            << text.toStdString() << " and " << taken[letter].toStdString();
      };
      QWidget* shown = main_->PageControl1->currentWidget();
      for (QAbstractButton* b : shown->findChildren<QAbstractButton*>())
        if (b->isVisible()) take(b->text());
      for (QLabel* l : shown->findChildren<QLabel*>())
        if (l->isVisible() && l->buddy()) take(l->text());
      for (QTabBar* bar : shown->findChildren<QTabBar*>())
        if (bar->isVisible())
          for (int t = 0; t < bar->count(); ++t) take(bar->tabText(t));
    }
  }
}

struct AltCase {
  int page;
  Qt::Key key;
  const char* menu;
};

TEST_F(MainWindowTest, AltLetterOpensTheMenuOnPagesWithButtons) {
  // Each case presses a menu's letter on a page whose buttons could compete for it.
  const AltCase cases[] = {{1, Qt::Key_A, "Accounting1"}, {2, Qt::Key_F, "File1"},
                           {2, Qt::Key_I, "Invoices1"},   {5, Qt::Key_C, "Customers1"}};
  // Activates the window so the key events reach it.
  main_->activateWindow();
  for (const AltCase& c : cases) {
    SCOPED_TRACE(c.menu);
    main_->NavigateTo(c.page);
    QApplication::processEvents();
    auto* menu = main_->menuBar()->findChild<QMenu*>(c.menu);
    ASSERT_NE(menu, nullptr);
    QWidget* page = main_->PageControl1->currentWidget();
    int pressed = 0;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
      QObject::connect(b, &QAbstractButton::pressed, menu, [&pressed] { ++pressed; });
    // Focus starts on the page itself, not on a button.
    page->setFocus();
    QTest::keyClick(main_.get(), c.key, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 1000);
    // Neither pressed nor picked out as one of two meanings of the key.
    EXPECT_EQ(pressed, 0);
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // If no button has focus the check passes before its message, which dereferences focused, is
    // evaluated.
    EXPECT_FALSE(focused && page->isAncestorOf(focused)) << focused->text().toStdString();
    menu->close();
    // Clears the menu bar's active item so it does not stay in keyboard mode for the next case.
    main_->menuBar()->setActiveAction(nullptr);
    QApplication::processEvents();
  }
}

TEST_F(MainWindowTest, HelpOpensTheGuideBesideTheProgramOrSaysItIsMissing) {
  main_->MenuItem("Help2")->trigger();
  // With no guide nothing is opened; the message box says so instead.
  EXPECT_TRUE(opened_.isEmpty());
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"The user guide (ledgerlark-guide.html) is missing beside the program. "
                        "Reinstall Ledgerlark to restore it."});
  // Writing the guide into dir_, where the window looks for it, must make the same command open
  // it.
  QFile guide(dir_.filePath("ledgerlark-guide.html"));
  ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
  guide.write("<html></html>");
  guide.close();
  main_->MenuItem("Help2")->trigger();
  ASSERT_EQ(opened_.size(), 1);
  EXPECT_TRUE(opened_[0].isLocalFile());
  // Comparing QFileInfo objects ignores differences in how the two paths are written.
  EXPECT_EQ(QFileInfo(opened_[0].toLocalFile()), QFileInfo(guide.fileName()));
}

// Settings › Templates: the chosen template opens in the designer through the report bridge;
// a damaged one is reported and opens nothing.
TEST_F(MainWindowTest, OpenTemplateDesignerOpensTheChosenTemplateThroughTheReportBridge) {
  // Sub-page 1 of the settings page is the templates tab.
  ASSERT_TRUE(main_->NavigateTo(6, 1));
  ASSERT_TRUE(windows_.reports);
  QStringList entries;
  for (int i = 0; i < main_->cbTemplateList->count(); ++i) entries << main_->cbTemplateList->itemText(i);
  EXPECT_EQ(entries, (QStringList{"INVOICE", "QUOTE", "STATEMENT", "BALANCE SHEET", "CUSTOMER ACCOUNT", "CUSTOMER LIST"}));
  EXPECT_EQ(main_->cbTemplateList->currentIndex(), 0);
  ASSERT_TRUE(main_->BitBtn4->isVisible());
  EXPECT_EQ(main_->BitBtn4->text(), "Open Template &Designer");

  QStringList designed;
  size_t objects = 0;
  // Replaces the designer, recording the file name and counting objects across all bands, so no
  // designer window opens.
  windows_.reports->OnDesign = [&](report::TfrReport& r, const std::string& file) {
    designed << QString::fromStdString(file);
    objects = 0;
    for (const auto& band : r.Template().Bands) objects += band.Objects.size();
  };
  struct Case {
    int index;
    const char* file;
  };
  // Index 5, "CUSTOMER LIST", maps to CUSTREPORT.FRF, not to a file named after the entry.
  for (const Case& c : {Case{0, "INVOICE.FRF"}, Case{2, "STATEMENT.FRF"}, Case{5, "CUSTREPORT.FRF"}}) {
    SCOPED_TRACE(c.file);
    main_->cbTemplateList->setCurrentIndex(c.index);
    QTest::mouseClick(main_->BitBtn4, Qt::LeftButton);
    ASSERT_FALSE(designed.isEmpty());
    EXPECT_EQ(QFileInfo(designed.last()), QFileInfo(dir_.filePath(c.file)));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(c.file)));  // the default, written when missing
    // At least one object proves the template was loaded with content, not left empty.
    EXPECT_GT(objects, 0u);
  }
  EXPECT_EQ(designed.size(), 3);
  EXPECT_TRUE(script_->MessageTexts().isEmpty()) << script_->MessageTexts().join('\n').toStdString();

  QFile damaged(dir_.filePath("QUOTE.FRF"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // A header followed by a band line the loader rejects.
  damaged.write("ledgerlark-report 1\nband Nowhere\n");
  damaged.close();
  main_->cbTemplateList->setCurrentIndex(1);
  // Space activates the button just as a click does.
  QTest::keyClick(main_->BitBtn4, Qt::Key_Space);
  // Still 3, so the damaged template never reached the designer.
  EXPECT_EQ(designed.size(), 3);
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_TRUE(script_->MessageTexts()[0].startsWith("Cannot open file")) << script_->MessageTexts()[0].toStdString();
  EXPECT_TRUE(script_->MessageTexts()[0].contains("QUOTE.FRF"));
}

// The guide that ships beside the program is a real page naming each workflow.
TEST(UserGuide, ShipsBesideTheProgramAndCoversTheWorkflows) {
  // Read from the build's bin directory, where the guide ships beside the program.
  QFile guide(QString(LL_BINARY_DIR) + "/bin/ledgerlark-guide.html");
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(guide.readAll());
  for (const char* topic : {"Getting started", "Customers and jobs", "Products and services",
                            "Invoices and quotes", "Payments", "Statements and reports", "E-mail",
                            "Backup and restore", "Job schedule"}) {
    // Topics match regardless of case, so heading style can change.
    EXPECT_TRUE(text.contains(topic, Qt::CaseInsensitive)) << topic;
  }
}

TEST_F(MainWindowTest, DueRemindersAtStartUpRingAndAreListed) {
  AddScheduleEntry(*dm_);
  dm_->tblScheduleDescription->SetAsString("Call supplier");
  // Dated yesterday, so the reminder is already due when the window is shown.
  dm_->tblScheduleSchedDate->SetAsDateTime(Date() - 1);
  SaveScheduleEntry(*dm_);
  // Clears sounds from set-up, so only the one played by FormShow is counted.
  sounds_.played.clear();
  main_->FormShow();
  // Each listed reminder begins with "> ".
  EXPECT_TRUE(main_->Memo1->toPlainText().contains("> Call supplier"));
  EXPECT_EQ(sounds_.played, std::vector<TSound>{TSound::Reminder});
}

TEST_F(MainWindowTest, AddNewGivesTodaysEntryAndSavingItListsItOnTheTodayPageAtOnce) {
  main_->BitBtn2->click();  // "&View Schedule"
  TfrmSchedule* schedule = Schedule();
  ASSERT_TRUE(schedule->isVisible());
  EXPECT_EQ(schedule->windowTitle(), "Job Schedule");
  sounds_.played.clear();
  // Adding puts the table in insert state with today's date, the alarm on and done off.
  QTest::mouseClick(schedule->btnAddSched, Qt::LeftButton);
  EXPECT_EQ(dm_->tblSchedule->State(), dsInsert);
  EXPECT_EQ(dm_->tblScheduleSchedDate->AsDateTime(), Date());
  EXPECT_TRUE(schedule->chkAlarm->isChecked());
  EXPECT_FALSE(schedule->chkDone->isChecked());
  // Focus is set first so the typed keys go into the description.
  schedule->memDescription->setFocus();
  QTest::keyClicks(schedule->memDescription, "Quote the Hendersons");
  // The close button saves without a question, as the empty message log below shows.
  QTest::mouseClick(schedule->btnClose, Qt::LeftButton);
  EXPECT_FALSE(schedule->isVisible());
  EXPECT_EQ(dm_->tblSchedule->State(), dsBrowse);
  EXPECT_TRUE(main_->Memo1->toPlainText().contains("> Quote the Hendersons"))
      << main_->Memo1->toPlainText().toStdString();
  // Saving an entry that is due and alarmed plays the reminder once.
  EXPECT_EQ(sounds_.played, std::vector<TSound>{TSound::Reminder});
  EXPECT_TRUE(script_->Shown().empty());
  ExpectBooksClean();

  // Ticking it done takes it off the list when saved, without a sound.
  main_->MenuItem("JobSchedule1")->trigger();
  // Locate makes that entry the current record, which the done box then edits.
  ASSERT_TRUE(dm_->tblSchedule->Locate("Description", TVariant(std::string("Quote the Hendersons")), {}));
  QTest::mouseClick(schedule->chkDone, Qt::LeftButton);
  QTest::mouseClick(schedule->btnClose, Qt::LeftButton);
  EXPECT_FALSE(main_->Memo1->toPlainText().contains("Quote the Hendersons"));
  // Still one sound, the one from the first save.
  EXPECT_EQ(sounds_.played.size(), 1u);
  ExpectBooksClean();
}

struct CloseCase {
  const char* name;
  int answer;
  bool kept;
};

TEST_F(MainWindowTest, ClosingWithAnUnsavedChangeAsksAndNoDiscardsIt) {
  // Yes saves the pending entry; No discards it.
  const CloseCase cases[] = {{"Yes keeps", mrYes, true}, {"No discards", mrNo, false}};
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    main_->JobSchedule1Click();
    TfrmSchedule* schedule = Schedule();
    int before = dm_->tblSchedule->RecordCount();
    QTest::mouseClick(schedule->btnAddSched, Qt::LeftButton);
    dm_->tblScheduleDescription->SetAsString(c.name);
    // Cleared after adding, so only the close question is counted.
    script_->ClearLog();
    script_->AnswerMessage(c.answer);
    schedule->close();
    EXPECT_EQ(script_->MessageTexts(), QStringList{"Save changes to schedules?"});
    EXPECT_FALSE(schedule->isVisible());
    EXPECT_EQ(dm_->tblSchedule->RecordCount(), before + (c.kept ? 1 : 0));
    // Either answer leaves the table browsing, with no edit pending.
    EXPECT_EQ(dm_->tblSchedule->State(), dsBrowse);
  }
  // Nothing pending: closing asks nothing.
  main_->JobSchedule1Click();
  script_->ClearLog();
  Schedule()->close();
  EXPECT_TRUE(script_->Shown().empty());
  ExpectBooksClean();
}

TEST_F(MainWindowTest, DeleteAsksFirstAndNoLeavesTheEntry) {
  main_->JobSchedule1Click();
  TfrmSchedule* schedule = Schedule();
  QTest::mouseClick(schedule->btnAddSched, Qt::LeftButton);
  dm_->tblScheduleDescription->SetAsString("Order timber");
  int count = dm_->tblSchedule->RecordCount() + 1;
  script_->AnswerMessage(mrNo);
  // The pending entry is saved before the delete question, which is why the expected count
  // includes it.
  QTest::mouseClick(schedule->btnDeleteSched, Qt::LeftButton);
  EXPECT_EQ(script_->MessageTexts(),
            QStringList{"Are you sure you want to delete the selected schedule?"});
  EXPECT_EQ(dm_->tblSchedule->RecordCount(), count);  // saved, then kept
  EXPECT_TRUE(main_->Memo1->toPlainText().contains("Order timber"));
  script_->AnswerMessage(mrYes);
  QTest::mouseClick(schedule->btnDeleteSched, Qt::LeftButton);
  EXPECT_EQ(dm_->tblSchedule->RecordCount(), count - 1);
  EXPECT_FALSE(main_->Memo1->toPlainText().contains("Order timber"));
  ExpectBooksClean();
}

// Tab moves through a window as it reads: top to bottom, and left to right within a row.
TEST_F(MainWindowTest, TabOrderFollowsReadingOrder) {
  main_->JobSchedule1Click();
  // Shows settings sub-page 0 so that both group boxes are visible.
  main_->NavigateTo(6, 0);
  QWidget* windows[] = {Schedule(), main_->findChild<QWidget*>("grpEmailDetails"),
                        main_->findChild<QWidget*>("grpServerDetails")};
  for (QWidget* window : windows) {
    SCOPED_TRACE(window->objectName().toStdString());
    QApplication::processEvents();
    QList<QWidget*> chain;
    QWidget* first = nullptr;
    // Any visible tab-focusable widget without a focus proxy serves as an entry point into the
    // focus chain.
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
        first = w;
        break;
      }
    }
    ASSERT_NE(first, nullptr);
    // The first in the chain that belongs to the window, then each next one, once round.
    QWidget* w = first;
    // Walks the whole focus chain once, keeping only this window's widgets, each once.
    do {
      if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && window->isAncestorOf(w) &&
          !w->focusProxy() && !chain.contains(w))
        chain << w;
      w = w->nextInFocusChain();
    } while (w != first);
    ASSERT_GE(chain.size(), 3);
    // Rotate so the chain starts with the top-left widget.
    auto position = [window](QWidget* x) { return x->mapTo(window, QPoint(0, 0)); };
    // Picks the top-left widget: smallest y, and on equal y, smallest x.
    int start = 0;
    for (int i = 1; i < chain.size(); ++i) {
      QPoint a = position(chain[i]), b = position(chain[start]);
      if (a.y() < b.y() || (a.y() == b.y() && a.x() < b.x())) start = i;
    }
    std::rotate(chain.begin(), chain.begin() + start, chain.end());
    for (int i = 1; i < chain.size(); ++i) {
      QPoint before = position(chain[i - 1]), now = position(chain[i]);
      // Within half the previous widget's height counts as the same row; with height 24, a 12 px
      // difference still needs the next widget to lie to the right, otherwise it must lie lower.
      int rowTolerance = chain[i - 1]->height() / 2;
      bool sameRow = std::abs(now.y() - before.y()) <= rowTolerance;
      EXPECT_TRUE(sameRow ? now.x() > before.x() : now.y() > before.y())
          << chain[i - 1]->objectName().toStdString() << " then "
          << chain[i]->objectName().toStdString();
    }
  }
  Schedule()->hide();
}

// Every page, sub-page and the schedule window, drawn at this run's scaling (100 %, or 200 %
// under QT_SCALE_FACTOR=2), with no caption narrower than its text.
TEST_F(MainWindowTest, ScreenshotsOfEveryPageAndWindow) {
  // 100 at normal scaling, 200 under a scale factor of 2.
  int percent = qRound(main_->devicePixelRatioF() * 100);
  auto checkClipping = [](QWidget* shown) {
    for (QAbstractButton* b : shown->findChildren<QAbstractButton*>()) {
      if (b->isVisible() && !b->text().isEmpty()) {
        // A width below the minimum size hint means the caption does not fit.
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
      }
    }
    for (QLabel* l : shown->findChildren<QLabel*>()) {
      // Word-wrapped labels are skipped, since they fit their text by wrapping.
      if (l->isVisible() && !l->text().isEmpty() && !l->wordWrap()) {
        EXPECT_GE(l->width(), l->minimumSizeHint().width()) << l->text().toStdString();
      }
    }
  };
  for (int page = 0; page < main_->PageControl1->count(); ++page) {
    QTabWidget* sub = main_->SubPages(page);
    for (int s = 0; s < (sub ? sub->count() : 1); ++s) {
      main_->NavigateTo(page, sub ? s : -1);
      // Gives the page time to lay out and paint before it is checked and grabbed.
      QTest::qWait(10);
      QString name = main_->PageControl1->currentWidget()->objectName();
      if (sub) name += QString::number(s);
      SCOPED_TRACE(name.toStdString());
      checkClipping(main_.get());
      // For example main_tsInventory0_100.png for the first inventory tab at 100 %.
      EXPECT_TRUE(main_->grab().save(
          QStringLiteral("%1/main_%2_%3.png").arg(LL_BINARY_DIR, name).arg(percent)));
    }
  }
  main_->JobSchedule1Click();
  // A new entry with a description gives the window filled fields to draw; cancelling it
  // afterwards leaves the books unchanged.
  QTest::mouseClick(Schedule()->btnAddSched, Qt::LeftButton);
  dm_->tblScheduleDescription->SetAsString("Measure up the Jones kitchen");
  QTest::qWait(10);
  checkClipping(Schedule());
  EXPECT_TRUE(Schedule()->grab().save(QStringLiteral("%1/schedule_%2.png").arg(LL_BINARY_DIR).arg(percent)));
  CancelScheduleEntry(*dm_);
  Schedule()->hide();
}

}  // namespace
}  // namespace ll
