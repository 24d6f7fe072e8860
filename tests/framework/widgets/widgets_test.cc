/*
 * Checks three widgets. The lookout bar's mouse clicks, hints and keyboard: item clicks give their
 * index, a folder click has its own signal, and empty space gives nothing. The tips dialog never
 * repeats the shown tip and its draw can be fixed through SetRandom. The app manager's
 * single-instance claim brings the first window forward. A QApplication made once per suite serves
 * every widget.
 */
#include "framework/widgets/app_manager.h"
#include "framework/widgets/lookout_bar.h"
#include "framework/widgets/tips_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUuid>
#include <gtest/gtest.h>

#include <set>

namespace ll {
namespace {

class WidgetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "widgets_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};

TEST_F(WidgetsTest, LookoutBarReportsTheClickedItemAndTheFolder) {
  TLookoutBar bar;
  bar.SetFolderCaption("Quick Menu");
  for (const char* caption : {"Today", "Customers", "Invoices"}) bar.AddItem(caption, QIcon());
  bar.resize(120, 400);
  bar.show();
  QSignalSpy items(&bar, &TLookoutBar::ItemClick);
  QSignalSpy folders(&bar, &TLookoutBar::FolderClick);
  // Items 2 and 1, the folder caption, then empty space are clicked; only the two item clicks emit
  // ItemClick, and the selection follows the last item clicked.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ItemRect(2).center());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ItemRect(1).center());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.FolderRect().center());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(60, 395));  // below the last item
  ASSERT_EQ(items.count(), 2);
  EXPECT_EQ(items[0][0].toInt(), 2);
  EXPECT_EQ(items[1][0].toInt(), 1);
  EXPECT_EQ(folders.count(), 1);
  EXPECT_EQ(bar.SelectedItem(), 1);
}

TEST_F(WidgetsTest, LookoutBarShowsEachItemsHintAndNoneBesideThem) {
  TLookoutBar bar;
  for (const char* caption : {"Today", "Customers"}) bar.AddItem(caption, QIcon());
  bar.SetItemHint(1, "Customers and their jobs");
  bar.resize(120, 400);
  bar.show();
  QPoint at = bar.ItemRect(1).center();
  // The tooltip event is sent directly, so no hover delay is needed.
  QHelpEvent over(QEvent::ToolTip, at, bar.mapToGlobal(at));
  QApplication::sendEvent(&bar, &over);
  EXPECT_EQ(QToolTip::text(), "Customers and their jobs");
  QPoint below(60, 395);
  QHelpEvent empty(QEvent::ToolTip, below, bar.mapToGlobal(below));
  QApplication::sendEvent(&bar, &empty);
  // QTRY polls for up to a second because the tooltip may hide only after events run.
  QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 1000);
}

TEST_F(WidgetsTest, LookoutBarWorksFromTheKeyboard) {
  TLookoutBar bar;
  for (const char* caption : {"Today", "Customers", "Invoices"}) bar.AddItem(caption, QIcon());
  bar.SetSelectedItem(0);
  QSignalSpy items(&bar, &TLookoutBar::ItemClick);
  // Down keys move the selection without emitting ItemClick; from item 0, three presses stop at 2,
  // and only Return emits it.
  QTest::keyClick(&bar, Qt::Key_Down);
  QTest::keyClick(&bar, Qt::Key_Down);
  QTest::keyClick(&bar, Qt::Key_Down);  // stays on the last item
  QTest::keyClick(&bar, Qt::Key_Return);
  ASSERT_EQ(items.count(), 1);
  EXPECT_EQ(items[0][0].toInt(), 2);
}

TEST_F(WidgetsTest, TipsNeverRepeatTheTipJustShownAndEveryTipCanAppear) {
  QStringList tips;
  for (int i = 0; i < 5; ++i) tips << QString("Tip %1").arg(i);
  TTipsDialog dialog("Tips", "Did You Know ... ?", tips);
  std::set<int> seen;
  int previous = -1;
  dialog.ShowNextTip();
  // 300 presses of Next give enough draws to meet all 5 tips while checking that consecutive tips
  // differ and the text matches the index.
  for (int i = 0; i < 300; ++i) {
    int current = dialog.CurrentTip();
    ASSERT_NE(current, previous);
    ASSERT_EQ(dialog.CurrentText(), tips[current]);
    seen.insert(current);
    previous = current;
    QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(WidgetsTest, TipsDrawSkipsOverTheCurrentTip) {
  TTipsDialog dialog("Tips", "Heading", {"a", "b", "c"});
  // SetRandom replaces the draw with a function of the bound; returning 0 on the first draw shows
  // tip 0.
  dialog.SetRandom([](int) { return 0; });
  dialog.ShowNextTip();
  EXPECT_EQ(dialog.CurrentTip(), 0);
  dialog.ShowNextTip();  // draw 0 among the two others: the first one after skipping tip 0
  EXPECT_EQ(dialog.CurrentTip(), 1);
  // From tip 1, draw 0 among tips 0 and 2 gives tip 0.
  dialog.ShowNextTip();
  EXPECT_EQ(dialog.CurrentTip(), 0);
  // Returning bound - 1 gives 1 among the two tips other than 0, that is tip 2.
  dialog.SetRandom([](int bound) { return bound - 1; });
  dialog.ShowNextTip();
  EXPECT_EQ(dialog.CurrentTip(), 2);
}

TEST_F(WidgetsTest, SecondClaimFailsAndBringsTheFirstForward) {
  // A fresh name per run keeps parallel runs from claiming the same instance.
  QString name = "ll-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QWidget window;
  window.show();
  // The window is minimized so that bringing it forward must visibly restore it.
  window.showMinimized();
  TAppManager first;
  first.SetMainWindow(&window);
  ASSERT_TRUE(first.ClaimSingleInstance(name));
  QSignalSpy forward(&first, &TAppManager::BroughtForward);
  {
    // The second manager fails its claim and is destroyed; wait then runs events so the first can
    // receive its request.
    TAppManager second;
    EXPECT_FALSE(second.ClaimSingleInstance(name));
  }
  EXPECT_TRUE(forward.wait(3000));
  EXPECT_FALSE(window.isMinimized());
}

TEST_F(WidgetsTest, NamesDifferPerFolder) {
  EXPECT_NE(TAppManager::DefaultInstanceName("/opt/a/"), TAppManager::DefaultInstanceName("/opt/b/"));
  // Names depend on the folder, and a trailing slash does not change the name.
  EXPECT_EQ(TAppManager::DefaultInstanceName("/opt/a/"), TAppManager::DefaultInstanceName("/opt/a"));
}

}  // namespace
}  // namespace ll
