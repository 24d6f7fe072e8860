// The template designer driven as a user drives it: mouse and keys on the page, the property
// panel, the expression editor, undo and redo, preview and save.
#include "framework/report_ui/report_designer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "delivery/pdf/pdf_bitmap.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/dialogs/scripted_dialog_service.h"
#include "framework/report/template_format.h"
#include "framework/report_ui/design_canvas.h"
#include "framework/report_ui/expression_editor.h"
#include "tests/framework/report/report_test_support.h"

namespace ll::report {
namespace {

TfrObjectRef FindNamed(const TfrTemplate& t, const std::string& name) {
  for (size_t b = 0; b < t.Bands.size(); ++b)
    for (size_t o = 0; o < t.Bands[b].Objects.size(); ++o)
      if (t.Bands[b].Objects[o].Name == name) return {static_cast<int>(b), static_cast<int>(o)};
  return {};
}

class DesignerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "framework_report_ui_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    items_ = test::MakeItems(30);
    report_.AddDataSet(items_.get());
    report_.SetMainDataSet("DB_Items");
    report_.SetGlobalVariable("Number", TVariant(1042));
    file_ = dir_.filePath("INVOICE.FRF").toStdString();
    std::ofstream(file_) << test::InvoiceTemplate();
    report_.LoadFromFile(file_);
    window_ = std::make_unique<TfrDesignerWindow>(report_, file_, &dialogs_);
    window_->resize(1100, 800);
    window_->show();
    QApplication::processEvents();
  }
  TfrDesignCanvas* Canvas() { return window_->Canvas(); }
  // The widget point at the middle of an object.
  QPoint Middle(TfrObjectRef ref) {
    TfrDesignRect r = window_->Editor().ObjectRect(ref);
    return Canvas()->ToWidget(r.x + r.w / 2, r.y + r.h / 2);
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Canvas(), (from + to) / 2);
    QTest::mouseMove(Canvas(), to);
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, to);
  }
  void Trigger(const char* action) { window_->findChild<QAction*>(action)->trigger(); }

  std::unique_ptr<TfrUserDataset> items_;
  TfrReport report_;
  QTemporaryDir dir_;
  std::string file_;
  TScriptedDialogService dialogs_;
  std::unique_ptr<TfrDesignerWindow> window_;
};

TEST_F(DesignerTest, MovesAndResizesWithTheMouseOnTheGridSavesAndReloadsTheSameTemplate) {
  TfrTemplateEditor& e = window_->Editor();
  const std::string original = WriteTemplate(e.Template());
  TfrObjectRef desc = FindNamed(e.Template(), "Desc");
  ASSERT_TRUE(desc.Valid());
  const TfrView before = *e.Object(desc);

  // Drag the description 50 units right: it lands on the grid.
  double s = Canvas()->Scale();
  QPoint from = Middle(desc);
  Drag(from, from + QPoint(static_cast<int>(50 * s), 0));
  EXPECT_EQ(e.Selection(), desc);
  const TfrView* moved = e.Object(desc);
  EXPECT_EQ(moved->X % e.Grid, 0);
  EXPECT_NEAR(moved->X, before.X + 50, e.Grid);
  EXPECT_EQ(moved->Y, before.Y);
  EXPECT_EQ(moved->Width, before.Width);
  // The property panel follows.
  EXPECT_EQ(window_->findChild<QSpinBox*>("x")->value(), moved->X);

  // Drag the corner handle to make it 20 units narrower and 12 units taller.
  QPoint handle = Canvas()->ResizeHandle().center();
  Drag(handle, handle + QPoint(static_cast<int>(-20 * s), static_cast<int>(12 * s)));
  const TfrView* resized = e.Object(desc);
  EXPECT_NEAR(resized->Width, before.Width - 20, e.Grid);
  EXPECT_NEAR(resized->Height, before.Height + 12, e.Grid);
  EXPECT_EQ((resized->X + resized->Width) % e.Grid, 0);

  // Arrow keys: right moves by a grid step, Shift+Down grows by one.
  Canvas()->setFocus();
  int x = resized->X, h = resized->Height;
  QTest::keyClick(Canvas(), Qt::Key_Right);
  QTest::keyClick(Canvas(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(e.Object(desc)->X, x + e.Grid);
  EXPECT_EQ(e.Object(desc)->Height, h + e.Grid);
  const std::string edited = WriteTemplate(e.Template());
  EXPECT_NE(edited, original);

  ASSERT_TRUE(window_->Save());
  EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join('\n').toStdString();
  EXPECT_FALSE(e.Modified());
  TfrReport reloaded;
  reloaded.LoadFromFile(file_);
  EXPECT_EQ(WriteTemplate(reloaded.Template()), edited);
  TfrObjectRef again = FindNamed(reloaded.Template(), "Desc");
  const TfrView& r = reloaded.Template().Bands[static_cast<size_t>(again.band)].Objects[static_cast<size_t>(again.object)];
  EXPECT_EQ(std::tie(r.X, r.Y, r.Width, r.Height), std::tie(e.Object(desc)->X, e.Object(desc)->Y,
                                                          e.Object(desc)->Width, e.Object(desc)->Height));

  // Undo walks back through the keys, the resize and the move to the original; redo returns.
  for (int i = 0; i < 4; ++i) Trigger("undo");
  EXPECT_EQ(WriteTemplate(e.Template()), original);
  EXPECT_FALSE(window_->findChild<QAction*>("undo")->isEnabled());
  for (int i = 0; i < 4; ++i) Trigger("redo");
  EXPECT_EQ(WriteTemplate(e.Template()), edited);
  EXPECT_FALSE(e.Modified());
}

TEST_F(DesignerTest, AFieldChosenByNameInTheExpressionEditorPrintsInThePreview) {
  TfrTemplateEditor& e = window_->Editor();
  // The editor offers the report's datasets and their fields by name.
  TfrExpressionEditor expressions(report_);
  EXPECT_FALSE(expressions.InsertEntry("DB_Items/NoSuchField"));
  ASSERT_TRUE(expressions.InsertEntry("DB_Items/Description"));
  EXPECT_EQ(expressions.MemoText(), "[DB_Items.\"Description\"]");
  expressions.SetExpression("");
  ASSERT_TRUE(expressions.InsertEntry("Functions/UPPER"));
  ASSERT_TRUE(expressions.InsertEntry("DB_Items/Description"));
  EXPECT_EQ(expressions.Expression(), "UPPER(DB_Items.\"Description\")");

  // A new text object on the data band, its text typed in the panel and a field added.
  TfrObjectRef desc = FindNamed(e.Template(), "Desc");
  QTest::mouseClick(Canvas(), Qt::LeftButton, {}, Middle(desc));
  Trigger("addMemo");
  TfrObjectRef added = e.Selection();
  ASSERT_TRUE(added.Valid());
  EXPECT_EQ(added.band, desc.band);
  auto* text = window_->findChild<QPlainTextEdit*>("text");
  text->setPlainText("Upper: ");
  window_->InsertText(expressions.MemoText());
  EXPECT_EQ(e.Object(added)->Memo, std::vector<std::string>{"Upper: [UPPER(DB_Items.\"Description\")]"});
  // Typing and inserting are two steps.
  Trigger("undo");
  EXPECT_EQ(e.Object(added)->Memo, std::vector<std::string>{"Upper: "});
  Trigger("redo");

  int previews = 0;
  window_->OnPreview = [&](TfrReport& r) {
    ++previews;
    EXPECT_NE(r.Prepared().PageText(0).find("Upper: ITEM 1"), std::string::npos) << r.Prepared().PageText(0);
  };
  Trigger("preview");
  EXPECT_EQ(previews, 1);

  // An expression naming a missing field: the report's error, and no preview.
  window_->InsertText("[DB_Items.\"Nothing\"]");
  Trigger("preview");
  EXPECT_EQ(previews, 1);
  ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
  EXPECT_TRUE(dialogs_.MessageTexts()[0].contains("Nothing")) << dialogs_.MessageTexts()[0].toStdString();
}

TEST_F(DesignerTest, ClosingWithChangesAsksAndCancelKeepsTheWindowOpen) {
  TfrObjectRef desc = FindNamed(window_->Editor().Template(), "Desc");
  QTest::mouseClick(Canvas(), Qt::LeftButton, {}, Middle(desc));
  QTest::keyClick(Canvas(), Qt::Key_Delete);
  EXPECT_FALSE(FindNamed(window_->Editor().Template(), "Desc").Valid());
  dialogs_.AnswerMessage(mrCancel);
  window_->reject();
  EXPECT_TRUE(window_->isVisible());
  ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
  EXPECT_EQ(dialogs_.MessageTexts()[0], "Save the changes to INVOICE.FRF?");
  dialogs_.AnswerMessage(mrNo);
  window_->reject();
  EXPECT_FALSE(window_->isVisible());
  // Nothing was written.
  TfrReport reloaded;
  reloaded.LoadFromFile(file_);
  EXPECT_TRUE(FindNamed(reloaded.Template(), "Desc").Valid());
}

TEST_F(DesignerTest, APictureChosenBesideTheTemplateIsNamedRelativelyAndShown) {
  QImage logo(8, 4, QImage::Format_RGB888);
  logo.fill(QColor(200, 30, 30));
  QString file = dir_.filePath("logo.bmp");
  ASSERT_TRUE(logo.save(file));
  TfrObjectRef heading = FindNamed(window_->Editor().Template(), "Heading");
  QTest::mouseClick(Canvas(), Qt::LeftButton, {}, Middle(heading));
  dialogs_.AnswerFile(file);
  Trigger("addPicture");
  const TfrView* v = window_->Editor().Object(window_->Editor().Selection());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Kind, TfrObjectKind::Picture);
  EXPECT_EQ(v->PictureFile, "logo.bmp");
  ASSERT_NE(v->Picture, nullptr);
  EXPECT_EQ(v->Picture->Width(), 8);
  // Cancelling the file dialog adds nothing.
  size_t objects = window_->Editor().Template().Bands[static_cast<size_t>(heading.band)].Objects.size();
  dialogs_.AnswerFile(std::nullopt);
  Trigger("addPicture");
  EXPECT_EQ(window_->Editor().Template().Bands[static_cast<size_t>(heading.band)].Objects.size(), objects);
}

// For looking at: the designer with an object selected, at this run's screen scaling.
TEST_F(DesignerTest, Screenshot) {
  TfrObjectRef desc = FindNamed(window_->Editor().Template(), "Desc");
  QTest::mouseClick(Canvas(), Qt::LeftButton, {}, Middle(desc));
  QApplication::processEvents();
  QDir dir(QStringLiteral(LL_BINARY_DIR "/screenshots"));
  dir.mkpath(".");
  int percent = qRound(window_->devicePixelRatioF() * 100);
  EXPECT_TRUE(window_->grab().save(dir.filePath(QStringLiteral("report_designer_%1.png").arg(percent))));
}

}  // namespace
}  // namespace ll::report
