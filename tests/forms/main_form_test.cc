/*
 * Tests the main window built from a settings store: its fixed layout and rendering, the menu tree
 * and the page each command shows, the navigation bar, the close question, how FormShow applies
 * stored options, tips at start, the about and splash window, controls that write to the store,
 * the tax dialog and the processing window. Each test builds a fresh TfrmMain from the fixture's
 * store_, so whatever a test writes to the store before MakeMain is what the window reads at
 * construction. script_ answers message boxes in order and records them, and CloseNextModal
 * handles the next modal dialog, so dialogs run without a person.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/application_state.h"
#include "app/tax_settings.h"
#include "forms/about_form.h"
#include "forms/main/main_form.h"
#include "forms/process_form.h"
#include "forms/startup/startup_view.h"
#include "forms/startup/startup_windows.h"
#include "forms/tax_settings_form.h"
#include "forms/tips.h"
#include "framework/core/format_settings.h"
#include "framework/widgets/lookout_bar.h"
#include "framework/widgets/tips_dialog.h"
#include "qt_test_main.h"

namespace ll {
namespace {

class MainFormTest : public WindowTest {
 protected:
  // The base set-up runs first because store_, which is written next, comes from the base fixture.
  void SetUp() override {
    WindowTest::SetUp();
    // No tips at start unless a test wants them.
    store_->WriteBool("Tips", false);
  }
  // Shows the window so that visibility, grabbing and tab bar checks behave as in use. The caller
  // owns the window, and its destruction at the end of a scope is the program's shutdown for the
  // stored-controls test.
  std::unique_ptr<TfrmMain> MakeMain() {
    auto main = std::make_unique<TfrmMain>(store_);
    main->show();
    return main;
  }
};

TEST_F(MainFormTest, LaysOutTheShellAsSpecifiedAndRendersToAPicture) {
  auto main = MakeMain();
  EXPECT_EQ(main->windowTitle(), "Ledgerlark");
  EXPECT_EQ(main->size(), QSize(818, 565));
  EXPECT_EQ(main->minimumSize(), QSize(640, 480));
  QWidget* header = main->findChild<QWidget*>("HeaderBand");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->height(), 57);
  EXPECT_EQ(main->O32LookoutBar1->width(), 120);
  EXPECT_EQ(main->O32LookoutBar1->FolderCaption(), "Quick Menu");
  QStringList captions;
  for (int i = 0; i < main->O32LookoutBar1->ItemCount(); ++i) {
    captions << main->O32LookoutBar1->ItemCaption(i);
  }
  EXPECT_EQ(captions, (QStringList{"Today", "Customers", "Invoices", "Invoice Payments", "Inventory",
                                   "Statements and Reports", "Software Options"}));
  ASSERT_EQ(main->PageControl1->count(), 7);
  // The tab bar is hidden, so pages change only through the navigation bar and the menus.
  EXPECT_FALSE(main->PageControl1->tabBar()->isVisible());
  QStringList pages;
  for (int i = 0; i < 7; ++i) pages << main->PageControl1->widget(i)->objectName();
  EXPECT_EQ(pages, (QStringList{"tsMainPage", "tsCustomerList", "tsInvoiceList", "tsPaymentsList",
                                "tsInventory", "tsReports", "tsSettings"}));
  EXPECT_EQ(main->PageControl1->currentIndex(), 0);
  EXPECT_EQ(main->Memo1->toPlainText(), "Use Schedule to add reminders.");
  EXPECT_TRUE(main->Memo1->isReadOnly());
  EXPECT_EQ(main->StatusPanel0->width(), 250);
  EXPECT_EQ(main->StatusPanel1->width(), 50);
  EXPECT_TRUE(main->StatusPanel1->text().isEmpty());
  QLabel* version = main->findChild<QLabel*>("lblVersion");
  ASSERT_NE(version, nullptr);
  // Only the major-version prefix is fixed, so later minor versions still pass.
  EXPECT_TRUE(version->text().startsWith("Version: 4."));

  // Lets pending layout and paint events run before the window is grabbed, otherwise the picture
  // can be blank or half drawn.
  QTest::qWait(50);
  QImage picture = main->grab().toImage();
  ASSERT_FALSE(picture.isNull());
  // Saved beside the build for a person to inspect; the test does not compare it with a reference
  // image.
  QString file = QString(LL_BINARY_DIR) + "/main_window.png";
  EXPECT_TRUE(picture.save(file));
  // The header band is a gradient: white at the left edge, blue at the right.
  QPoint headerTop = header->mapTo(main.get(), QPoint(0, 0));
  // Samples 2 px in from the left edge and 3 px in from the right, which keeps both points off the
  // band's border.
  QColor left = picture.pixelColor(headerTop + QPoint(2, 2));
  QColor right = picture.pixelColor(headerTop + QPoint(header->width() - 3, 2));
  // Lightness above 200 of 255 means close to white; blue exceeding red by more than 60 means
  // clearly blue rather than grey.
  EXPECT_GT(left.lightness(), 200);
  EXPECT_GT(right.blue(), right.red() + 60);

  // The other pages, for a person to look at.
  for (const char* item : {"Customers1", "Settings6"}) {
    // The page index is the name's last character, so "Customers1" gives 1 and "Settings6" gives
    // 6; chopped(1).toLower() turns the name into "customers" for main_window_customers.png.
    int page = QString(item).right(1).toInt();
    main->O32LookoutBar1ItemClick(page);
    QTest::qWait(20);
    main->grab().save(QString(LL_BINARY_DIR) + "/main_window_" + QString(item).chopped(1).toLower() + ".png");
  }
}

// component is the action's name as MenuItem looks it up; text and menu include the & that marks
// the Alt letter.
struct MenuCase {
  const char* component;
  const char* text;
  const char* menu;
};

// "Archive" and "Reports" are not among the top-level titles checked below, so the actions listed
// under them sit in menus nested below the top level.
TEST_F(MainFormTest, MainMenuHoldsEveryCommandUnderItsMenu) {
  const MenuCase cases[] = {
      {"Backup1", "Backup", "Archive"},        {"Restore1", "Restore", "Archive"},
      {"Exit1", "E&xit", "&File"},              {"Info1", "&Customer List", "&Customers"},
      {"JobSchedule1", "Job Schedule", "&Customers"}, {"ExportList1", "Export List", "&Customers"},
      {"AddNew1", "Create &New Invoice", "&Invoices"}, {"Review1", "&Review Invoices", "&Invoices"},
      {"PayInvoice1", "Invoice &Payments", "&Invoices"},
      {"View1", "&View/Print Invoices", "&Invoices"},
      {"BatchPrint1", "Batch Print Invoices", "&Invoices"}, {"Products1", "Products", "I&nventory"},
      {"Services1", "Services", "I&nventory"},  {"Statement1", "Statements", "&Accounting"},
      {"Accounts1", "Accounts", "&Accounting"}, {"Balance1", "Balance", "Reports"},
      {"Graph1", "Graph Chart", "Reports"},     {"TAX_Rate", "TAX/VAT Rate", "&Accounting"},
      {"PrinterSetup1", "Printer Setup", "&Options"}, {"EMailSetup1", "Settings", "&Options"},
      {"WebUpdate1", "Web-Update", "&Options"}, {"About1", "About", "&Help"},
      {"Help2", "Help", "&Help"},               {"TipsOn1", "Tips On", "&Help"},
  };
  auto main = MakeMain();
  QStringList top;
  for (QAction* action : main->menuBar()->actions()) top << action->text();
  EXPECT_EQ(top, (QStringList{"&File", "&Customers", "&Invoices", "I&nventory", "&Accounting",
                              "&Options", "&Help"}));
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.component);
    // SCOPED_TRACE names the failing case, so an assertion here reports the component name rather
    // than only this line.
    QAction* action = main->MenuItem(c.component);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), c.text);
    // An action's parent is the QMenu that holds it, so the title of that menu proves where the
    // action is placed.
    auto* menu = qobject_cast<QMenu*>(action->parent());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), c.menu);
  }
  // Checkable because its checked state follows the stored "Tips" flag, as the tips test shows.
  EXPECT_TRUE(main->TipsOn1->isCheckable());
}

struct PageCase {
  const char* component;
  int page;
  // With -1 the case only checks the main page index.
  int subPage;  // -1: no sub-page
  const char* subControl;
};

TEST_F(MainFormTest, MenuCommandsShowTheirPagesAndSubPages) {
  const PageCase cases[] = {
      {"Info1", 1, -1, nullptr},          {"Review1", 2, -1, nullptr},
      {"PayInvoice1", 3, -1, nullptr},     {"Products1", 4, 0, "PageControl2"},
      {"Services1", 4, 1, "PageControl2"}, {"Statement1", 5, 0, "PageControl5"},
      {"Accounts1", 5, 1, "PageControl5"}, {"EMailSetup1", 6, -1, nullptr},
  };
  auto main = MakeMain();
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.component);
    // trigger() runs the same handler as a user's menu choice.
    main->MenuItem(c.component)->trigger();
    EXPECT_EQ(main->PageControl1->currentIndex(), c.page);
    if (c.subPage >= 0) {
      // The sub-page control is looked up by object name anywhere under the main window.
      auto* sub = main->findChild<QTabWidget*>(c.subControl);
      ASSERT_NE(sub, nullptr);
      EXPECT_EQ(sub->currentIndex(), c.subPage);
    }
  }
}

TEST_F(MainFormTest, NavigationBarSwitchesPagesAndTheFolderGoesHome) {
  auto main = MakeMain();
  TLookoutBar* bar = main->O32LookoutBar1;
  // The order 6, 4, 0 makes each click move away from the page before, so a click that did nothing
  // would fail.
  for (int item : {6, 4, 0}) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRect(item).center());
    EXPECT_EQ(main->PageControl1->currentIndex(), item);
  }
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ItemRect(6).center());
  // Goes to the last page first, so the folder caption's return to page 0 is a real change.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->FolderRect().center());
  EXPECT_EQ(main->PageControl1->currentIndex(), 0);
}

TEST_F(MainFormTest, AnsweringNoToTheCloseQuestionKeepsTheProgramRunning) {
  auto main = MakeMain();
  // The queued answer is given to the next message box; with No, the exit command must leave
  // everything running.
  script_->AnswerMessage(mrNo);
  main->MenuItem("Exit1")->trigger();
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Close down and exit Ledgerlark application?"});
  EXPECT_EQ(script_->Shown()[0].buttons, mbYesNo);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(TerminateRequested());
  // Still fully working: navigation and the menu go on.
  main->MenuItem("Products1")->trigger();
  EXPECT_EQ(main->PageControl1->currentIndex(), 4);

  // close() asks the same question as Exit1, so the total is two messages: one from the menu
  // command and one from the close.
  script_->AnswerMessage(mrYes);
  EXPECT_TRUE(main->close());
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(TerminateRequested());
  EXPECT_EQ(script_->MessageTexts().size(), 2);
}

TEST_F(MainFormTest, EndOfSessionClosesWithoutTheQuestion) {
  auto main = MakeMain();
  // Marks the end of the session, after which close() must neither ask nor be refused.
  main->AppManager1EndWindows();
  EXPECT_TRUE(main->close());
  EXPECT_TRUE(script_->Shown().empty());
  EXPECT_TRUE(TerminateRequested());
}

TEST_F(MainFormTest, FormShowWithAnEmptyStoreUsesTheDefaults) {
  // Removing the file empties the store; "Tips" is written back at once so no tips dialog opens
  // during FormShow.
  QFile::remove(dir_.filePath("Ledgerlark.conf"));
  store_->WriteBool("Tips", false);
  // Non-default values are set first, so the test can see FormShow replace them with the defaults
  // 0 and inclusive.
  SetTaxRate(99);
  SetTaxInclusive(false);
  auto main = MakeMain();
  main->FormShow();
  EXPECT_EQ(TaxRate(), 0);
  EXPECT_TRUE(TaxInclusive());
  EXPECT_TRUE(main->rbMAPI->isChecked());
  EXPECT_EQ(main->cbDateFormat->currentText(), "dd/MM/yyyy");
  EXPECT_EQ(Formats().ShortDateFormat, "dd/MM/yyyy");
}

TEST_F(MainFormTest, FormShowAppliesTheStoredOptions) {
  store_->WriteString("TAX_Rate", "12.5");
  store_->WriteString("TAX_Inclusive", "0");
  store_->WriteBool("UseMAPI", false);
  // Stored values are strings: "0" means not inclusive and "12.5" is parsed as a number.
  store_->WriteString("DateFormatOption", "mm/DD/yyyy");  // matched ignoring case
  auto main = MakeMain();
  // The date pattern is chosen when the window is built, before FormShow; "mm/DD/yyyy" selects the
  // "MM/dd/yyyy" entry.
  EXPECT_EQ(main->cbDateFormat->currentText(), "MM/dd/yyyy");
  main->FormShow();
  EXPECT_DOUBLE_EQ(TaxRate(), 12.5);
  EXPECT_FALSE(TaxInclusive());
  EXPECT_FALSE(main->rbMAPI->isChecked());
  EXPECT_TRUE(main->rmSMTP->isChecked());
  // FormShow also copies the chosen pattern into the global Formats, which the rest of the program
  // formats dates with.
  EXPECT_EQ(Formats().ShortDateFormat, "MM/dd/yyyy");
}

TEST_F(MainFormTest, UnknownStoredDatePatternFallsBackToTheFirstWhenShown) {
  store_->WriteString("DateFormatOption", "yyyy-MM-dd");
  auto main = MakeMain();
  // At construction an unmatched pattern leaves no entry selected; only FormShow falls back to the
  // first entry.
  EXPECT_EQ(main->cbDateFormat->currentIndex(), -1);
  main->FormShow();
  EXPECT_EQ(main->cbDateFormat->currentText(), "dd/MM/yyyy");
}

TEST_F(MainFormTest, TipsShowAtStartWhileOnAndTheToggleIsStored) {
  store_->WriteBool("Tips", true);
  auto main = MakeMain();
  QString shownTip;
  // The handler runs when FormShow opens the tips dialog modally; an ASSERT inside it returns only
  // from the lambda, so later checks still run.
  CloseNextModal([&](QWidget* modal) {
    auto* tips = qobject_cast<TTipsDialog*>(modal);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->windowTitle(), "Ledgerlark Tips...");
    shownTip = tips->CurrentText();
    QTest::mouseClick(tips->OkButton(), Qt::LeftButton);
  });
  main->FormShow();
  // The shown tip must be one of the Tips() list, whichever one was chosen.
  EXPECT_TRUE(Tips().contains(shownTip));
  EXPECT_TRUE(main->TipsOn1->isChecked());

  main->MenuItem("TipsOn1")->trigger();
  EXPECT_FALSE(main->TipsOn1->isChecked());
  // Toggling writes at once, as the string "0".
  EXPECT_EQ(store_->ReadString("Tips", ""), "0");
  // The next start does not show them.
  auto next = std::make_unique<TfrmMain>(store_);
  next->show();
  bool modalSeen = false;
  CloseNextModal([&](QWidget* modal) {
    modalSeen = true;
    modal->close();
  });
  next->FormShow();
  // Gives any deferred dialog time to open before concluding that none did.
  QTest::qWait(20);
  EXPECT_FALSE(modalSeen);
  EXPECT_FALSE(next->TipsOn1->isChecked());
}

TEST_F(MainFormTest, TheSeventeenTipsAreThere) {
  // Exact texts are checked, so editing a tip's wording means editing this test as well.
  QStringList tips = Tips();
  ASSERT_EQ(tips.size(), 17);
  EXPECT_EQ(tips.front(), "You can Select an Invoice Number During Invoice Creation.");
  EXPECT_EQ(tips[5], "You can Print And Send Statments To Overdue Accounts.");
  EXPECT_EQ(tips.back(), "You can Email invoices to customers as .PDF attachements.");
}

TEST_F(MainFormTest, AboutBoxClosesByItselfAndOpensAnewAfterwards) {
  auto main = MakeMain();
  main->About1Click();
  // A QPointer becomes null when the about window is deleted, which is how its self-close is
  // observed below.
  QPointer<TfrmAbout> about = main->StartupView().Splash();
  ASSERT_TRUE(about);
  EXPECT_EQ(about->windowTitle(), "About Ledgerlark");
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->Timer1()->interval(), 4000);
  EXPECT_TRUE(about->Timer1()->isActive());
  EXPECT_TRUE(about->VersionLabel()->text().startsWith("Version: "));
  // Restarting the same timer with a 30 ms interval proves the timer closes the window, without
  // waiting 4 s.
  about->Timer1()->setInterval(30);  // the same timer, quicker
  about->Timer1()->start();
  // Polls for up to 3 s until the window has been deleted, not merely hidden.
  QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), 3000);  // closed and discarded
  // A second click after deletion must create and show a new window.
  main->About1Click();
  ASSERT_NE(main->StartupView().Splash(), nullptr);
  EXPECT_TRUE(main->StartupView().Splash()->isVisible());
}

TEST_F(MainFormTest, SplashCaptionAndProgressSteps) {
  // The window is not shown; the splash works without it.
  auto main = std::make_unique<TfrmMain>(store_);
  main->StartupView().ShowSplash();
  TfrmAbout* splash = main->StartupView().Splash();
  ASSERT_NE(splash, nullptr);
  // The leading spaces are part of the expected caption.
  EXPECT_EQ(splash->windowTitle(), "        Loading Data...");
  EXPECT_EQ(splash->ProgressBar1()->maximum(), 7);
  // Nine steps against a maximum of 7 leave the value at 7, so stepping stops at the maximum.
  for (int i = 0; i < 9; ++i) main->StartupView().StepSplash();
  EXPECT_EQ(splash->ProgressBar1()->value(), 7);
  // Sets an absolute position, which can also move the bar back.
  main->StartupView().SetSplashPosition(3);
  EXPECT_EQ(splash->ProgressBar1()->value(), 3);
  QPointer<TfrmAbout> watch = splash;
  main->StartupView().CloseSplash();
  // Closing deletes the splash, seen when the QPointer turns null within 2 s.
  QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 2000);
}

TEST_F(MainFormTest, StoredControlsWriteEveryChangeAndTheirTextsOnceMoreAtTheEnd) {
  // Starting from an empty store makes "ERROR" a sure sign that a key was never written.
  QFile::remove(dir_.filePath("Ledgerlark.conf"));
  {
    // The block's end destroys the window, which is the shutdown that writes the texts checked
    // after it.
    auto main = MakeMain();
    // Each keystroke is written at once, so the stored value is already "ab" after typing.
    QTest::keyClicks(main->SMTPUserPass, "ab");
    EXPECT_EQ(store_->ReadString("SMTPUserPass", "ERROR"), "ab");
    // Index 4 of the date list is "MM/dd/yyyy".
    main->cbDateFormat->setCurrentIndex(4);
    EXPECT_EQ(store_->ReadString("DateFormatOption", "ERROR"), "MM/dd/yyyy");
    // While the window runs, the e-mail name has not been stored yet; it is written only at
    // shutdown.
    EXPECT_EQ(store_->ReadString("EMailName", "ERROR"), "ERROR");
  }
  // The first shutdown stored the start-up texts.
  EXPECT_EQ(store_->ReadString("EMailName", "ERROR"), "Corvalen Sales");
  EXPECT_EQ(store_->ReadString("EMailSubject", "ERROR"), "Copy of Invoice Attached SMTP");
  QString message = store_->ReadString("EMailMessage", "ERROR");
  // The stored message keeps its \r\n line breaks.
  EXPECT_TRUE(message.startsWith("ATTACHED IS INVOICE IN ADOBE ACROBAT PDF FILE \r\nFORMAT\r\n\r\n"));
  EXPECT_TRUE(message.endsWith("\r\n\r\nKind Regards"));
  // And the next start reads them back.
  store_->WriteString("EMailName", "Acme Billing");
  auto next = MakeMain();
  EXPECT_EQ(next->EMailName->text(), "Acme Billing");
  EXPECT_EQ(next->SMTPUserPass->text(), "ab");
  // The password is read back into a field that keeps hiding it.
  EXPECT_EQ(next->SMTPUserPass->echoMode(), QLineEdit::Password);
}

TEST_F(MainFormTest, TransportButtonsStoreTheirChoice) {
  auto main = MakeMain();
  main->FormShow();
  // Shows the settings page first, as a user would before using the buttons.
  main->MenuItem("EMailSetup1")->trigger();
  main->rmSMTP->click();
  // SMTP stores UseMAPI as "0" and MAPI as "1".
  EXPECT_EQ(store_->ReadString("UseMAPI", ""), "0");
  main->rbMAPI->click();
  EXPECT_EQ(store_->ReadString("UseMAPI", ""), "1");
}

TEST_F(MainFormTest, TaxDialogStoresTheRateAndTheInclusiveFlag) {
  auto main = MakeMain();
  TStartupWindows windows;
  // The windows are created with the main window as their parent, which the tax command needs in
  // order to open its dialog.
  windows.CreateAll(main.get());
  EXPECT_EQ(windows.Count(), 7);  // the invoice windows need a data module
  // Known starting values, so that changes made by the dialog can be seen.
  SetTaxRate(0);
  SetTaxInclusive(true);
  CloseNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<TfrmTAXSettings*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "TAX Settings");
    dialog->TAX_Rate()->setValue(12.5);
    dialog->TAX_Inclusive()->setChecked(false);
    // BitBtn1 is the button that accepts, which is what stores the rate and the flag.
    QTest::mouseClick(dialog->BitBtn1(), Qt::LeftButton);
  });
  main->MenuItem("TAX_Rate")->trigger();
  EXPECT_DOUBLE_EQ(TaxRate(), 12.5);
  EXPECT_FALSE(TaxInclusive());
  // Both values are stored as strings, the flag as "0".
  EXPECT_EQ(store_->ReadString("TAX_Rate", ""), "12.5");
  EXPECT_EQ(store_->ReadString("TAX_Inclusive", ""), "0");
  // Closing by the close box changes nothing.
  CloseNextModal([](QWidget* modal) {
    // The cast is sound because the first handler already asserted the dialog's type.
    static_cast<TfrmTAXSettings*>(modal)->TAX_Rate()->setValue(20);
    modal->close();
  });
  main->MenuItem("TAX_Rate")->trigger();
  EXPECT_DOUBLE_EQ(TaxRate(), 12.5);
  EXPECT_EQ(store_->ReadString("TAX_Rate", ""), "12.5");
}

TEST_F(MainFormTest, ProcessingWindowShowsAPercentageAndRefusesTheUsersClose) {
  auto main = MakeMain();
  TfrmProcess* process = main->StartupView().ProcessWindow();
  EXPECT_EQ(process->windowTitle(), "Processing...");
  main->StartupView().ShowProcess();
  main->StartupView().SetProcessProgress(42);
  EXPECT_EQ(process->Gauge1()->text(), "42%");
  // 250 is clamped to 100, the gauge's top.
  main->StartupView().SetProcessProgress(250);
  EXPECT_EQ(process->Gauge1()->value(), 100);
  // Escape does not close the window; only CloseProcess does.
  QTest::keyClick(process, Qt::Key_Escape);
  EXPECT_TRUE(process->isVisible());
  main->StartupView().CloseProcess();
  EXPECT_FALSE(process->isVisible());
  EXPECT_EQ(main->StartupView().ProcessWindow(), process);  // one shared window
}

}  // namespace
}  // namespace ll
