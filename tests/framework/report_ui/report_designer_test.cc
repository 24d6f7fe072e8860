// The template designer driven as a user drives it: mouse and keys on the page, the property
// panel, the expression editor, undo and redo, preview and save.
#include "framework/report_ui/report_designer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>
#include <tuple>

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

// An object as the reader will know it: its name, else its first line of text.
std::string Label(const TfrTemplateEditor& e, TfrObjectRef ref) {
  const TfrView* v = e.Object(ref);
  if (!v) return "?";
  return !v->Name.empty() ? v->Name : v->Memo.empty() ? std::string() : v->Memo[0];
}

std::vector<std::string> SelectedLabels(const TfrTemplateEditor& e) {
  std::vector<std::string> out;
  for (TfrObjectRef ref : e.Selected()) out.push_back(Label(e, ref));
  return out;
}

// One object's line in the template file, without its name and place.
std::string PropertiesText(TfrView v) {
  v.Name.clear();
  v.X = v.Y = 0;
  TfrTemplate t;
  t.Bands.push_back({});
  t.Bands[0].Objects.push_back(std::move(v));
  return WriteTemplate(t);
}

class DesignerTest : public ::testing::Test {
 public:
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
  // The window active and the page holding the keyboard, as when the user works in it.
  void FocusPage() {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    Canvas()->setFocus();
    QApplication::processEvents();
  }
  void Click(const std::string& name, Qt::KeyboardModifiers mods = {}) {
    TfrObjectRef ref = FindNamed(window_->Editor().Template(), name);
    ASSERT_TRUE(ref.Valid()) << name;
    QTest::mouseClick(Canvas(), Qt::LeftButton, mods, Middle(ref));
  }
  // A widget point in band `band`, `x` units from its left edge and `y` below its top.
  QPoint InBand(int band, int x, int y) {
    TfrDesignRect r = window_->Editor().BandRect(band);
    return Canvas()->ToWidget(r.x + x, r.y + y);
  }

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

struct KeySelectCase {
  const char* start;  // object selected first ("" for none)
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  std::vector<std::string> selected;  // afterwards, by label
};

// Reading order of the test template: Heading; Forward; No., Description, Amount (column
// header); LineNo, Desc, Amount (data); PageSum, Carried, PageNo (page footer, two rows);
// Total (summary, below the page footer on the design page as in the file).
TEST_F(DesignerTest, TabShiftTabAndEscapeSelectInReadingOrder) {
  const KeySelectCase cases[] = {
      {"", Qt::Key_Tab, {}, {"Heading"}},
      {"", Qt::Key_Backtab, Qt::ShiftModifier, {"Total"}},
      {"", Qt::Key_Tab, Qt::ShiftModifier, {"Total"}},
      {"Heading", Qt::Key_Tab, {}, {"Forward"}},
      {"Forward", Qt::Key_Tab, {}, {"No."}},
      {"LineNo", Qt::Key_Tab, {}, {"Desc"}},
      {"Carried", Qt::Key_Tab, {}, {"PageNo"}},
      {"PageNo", Qt::Key_Tab, {}, {"Total"}},
      {"Total", Qt::Key_Tab, {}, {"Heading"}},  // round from the last to the first
      {"Heading", Qt::Key_Backtab, Qt::ShiftModifier, {"Total"}},
      {"LineNo", Qt::Key_Backtab, Qt::ShiftModifier, {"Amount"}},  // the column header's
      {"Desc", Qt::Key_Escape, {}, {}},
  };
  FocusPage();
  TfrTemplateEditor& e = window_->Editor();
  for (const KeySelectCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " key " + std::to_string(c.key));
    if (*c.start)
      Click(c.start);
    else
      QTest::mouseClick(Canvas(), Qt::LeftButton, {}, InBand(0, 600, 50));  // empty page
    ASSERT_EQ(QApplication::focusWidget(), Canvas());
    QTest::keyClick(Canvas(), c.key, c.mods);
    EXPECT_EQ(SelectedLabels(e), c.selected);
    EXPECT_EQ(QApplication::focusWidget(), Canvas());  // Tab stays on the page
    EXPECT_TRUE(window_->isVisible());
  }
  // Several selected: Tab goes on from the last one clicked, to it alone.
  Click("LineNo");
  Click("Amount", Qt::ShiftModifier);
  Click("Desc", Qt::ShiftModifier);
  QTest::keyClick(Canvas(), Qt::Key_Tab);
  EXPECT_EQ(SelectedLabels(e), std::vector<std::string>{"Amount"});
  // The template did not change, so Escape with nothing selected closes without asking.
  QTest::keyClick(Canvas(), Qt::Key_Escape);
  EXPECT_TRUE(window_->isVisible());
  QTest::keyClick(Canvas(), Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
}

TEST_F(DesignerTest, ShiftAndCtrlClickToggleAndARubberBandSelectsWhatItTouches) {
  // The data band (3): LineNo 0-60, Desc 60-460, Amount 560-677; nothing from 460 to 560.
  struct MouseSelectCase {
    const char* what;
    std::function<void(DesignerTest&)> act;
    std::vector<std::string> selected;
  };
  const MouseSelectCase cases[] = {
      {"click, Shift+click",
       [](DesignerTest& t) {
         t.Click("Desc");
         t.Click("Amount", Qt::ShiftModifier);
       },
       {"Desc", "Amount"}},
      {"Ctrl+click toggles out",
       [](DesignerTest& t) {
         t.Click("Desc");
         t.Click("Amount", Qt::ControlModifier);
         t.Click("Desc", Qt::ControlModifier);
       },
       {"Amount"}},
      {"plain click replaces",
       [](DesignerTest& t) {
         t.Click("Desc");
         t.Click("LineNo", Qt::ShiftModifier);
         t.Click("Amount");
       },
       {"Amount"}},
      {"click without moving on one of several selected selects it alone",
       [](DesignerTest& t) {
         t.Click("Desc");
         t.Click("LineNo", Qt::ShiftModifier);
         t.Click("Desc");
       },
       {"Desc"}},
      {"click on empty page clears",
       [](DesignerTest& t) {
         t.Click("Desc");
         QTest::mouseClick(t.Canvas(), Qt::LeftButton, {}, t.InBand(3, 500, 5));
       },
       {}},
      {"rubber band from empty page leftwards",
       [](DesignerTest& t) {
         t.Click("Amount");
         t.Drag(t.InBand(3, 500, 4), t.InBand(3, 30, 10));
       },
       {"LineNo", "Desc"}},
      {"rubber band with Shift adds",
       [](DesignerTest& t) {
         t.Click("Amount");
         QPoint from = t.InBand(3, 500, 4), to = t.InBand(3, 30, 10);
         QTest::mousePress(t.Canvas(), Qt::LeftButton, Qt::ShiftModifier, from);
         QTest::mouseMove(t.Canvas(), to);
         QTest::mouseRelease(t.Canvas(), Qt::LeftButton, Qt::ShiftModifier, to);
       },
       {"LineNo", "Desc", "Amount"}},
      {"rubber band over two bands, touching edges",
       [](DesignerTest& t) { t.Drag(t.InBand(4, 690, 25), t.InBand(3, 677, 17)); },
       {"Amount", "Carried", "PageNo"}},
  };
  TfrTemplateEditor& e = window_->Editor();
  for (const MouseSelectCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(*this);
    EXPECT_EQ(SelectedLabels(e), c.selected);
    EXPECT_FALSE(e.Modified());
  }
  // Several selected: the panel shows how many instead of one object's fields.
  Click("Desc");
  Click("Amount", Qt::ShiftModifier);
  EXPECT_FALSE(window_->findChild<QSpinBox*>("x")->isVisible());
  EXPECT_TRUE(window_->findChild<QLabel*>("selectionHint")->isVisible());
  EXPECT_TRUE(
      window_->findChild<QLabel*>("selectionHint")->text().startsWith("2 objects selected."));
  EXPECT_TRUE(window_->findChild<QLabel*>("status")->text().startsWith("2 objects selected"));
}

TEST_F(DesignerTest, TheSelectionMovesAndResizesTogetherEachActionOneUndoStep) {
  TfrTemplateEditor& e = window_->Editor();
  FocusPage();
  Click("LineNo");
  Click("Desc", Qt::ShiftModifier);
  auto geometry = [&](const char* name) {
    const TfrView* v = e.Object(FindNamed(e.Template(), name));
    return std::vector<int>{v->X, v->Y, v->Width, v->Height};
  };
  const std::string start = WriteTemplate(e.Template());
  // Drag Desc 41 units right: the anchor lands on the grid, LineNo follows by as much.
  double s = Canvas()->Scale();
  QPoint from = Middle(FindNamed(e.Template(), "Desc"));
  Drag(from, from + QPoint(static_cast<int>(std::lround(41 * s)), 0));
  EXPECT_EQ(geometry("Desc"), (std::vector<int>{100, 0, 400, 18}));
  EXPECT_EQ(geometry("LineNo"), (std::vector<int>{40, 0, 60, 18}));
  EXPECT_EQ(geometry("Amount"), (std::vector<int>{560, 0, 117, 18}));
  const std::string dragged = WriteTemplate(e.Template());

  struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<int> lineNo, desc;
  };
  const KeyCase keys[] = {
      {Qt::Key_Right, {}, {44, 0, 60, 18}, {104, 0, 400, 18}},                  // grid step
      {Qt::Key_Left, Qt::ControlModifier, {43, 0, 60, 18}, {103, 0, 400, 18}},  // one unit
      {Qt::Key_Right, Qt::ShiftModifier, {43, 0, 64, 18}, {103, 0, 404, 18}},   // wider by a step
      {Qt::Key_Left,
       Qt::ShiftModifier | Qt::ControlModifier,
       {43, 0, 63, 18},
       {103, 0, 403, 18}},                                     // by a unit
      {Qt::Key_Down, {}, {43, 0, 63, 18}, {103, 0, 403, 18}},  // the band is 18 high: nowhere to go
  };
  std::vector<std::string> steps;
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(std::to_string(k.key));
    QTest::keyClick(Canvas(), k.key, k.mods);
    EXPECT_EQ(geometry("LineNo"), k.lineNo);
    EXPECT_EQ(geometry("Desc"), k.desc);
    steps.push_back(WriteTemplate(e.Template()));
  }
  // Far left: LineNo stops at the band's edge and Desc keeps its distance from it.
  for (int i = 0; i < 20; ++i) QTest::keyClick(Canvas(), Qt::Key_Left);
  EXPECT_EQ(geometry("LineNo")[0], 0);
  EXPECT_EQ(geometry("Desc")[0], 60);
  // Each key that changed something is one step (the first left step puts Desc on the grid,
  // ten more take LineNo to the edge); the drag is one step.
  for (int i = 0; i < 11; ++i) Trigger("undo");
  EXPECT_EQ(WriteTemplate(e.Template()), steps[3]);  // the Down key changed nothing, left no step
  for (int i = 2; i >= 0; --i) {
    Trigger("undo");
    EXPECT_EQ(WriteTemplate(e.Template()), steps[static_cast<size_t>(i)]) << i;
  }
  Trigger("undo");
  EXPECT_EQ(WriteTemplate(e.Template()), dragged);
  Trigger("undo");
  EXPECT_EQ(WriteTemplate(e.Template()), start);
  EXPECT_FALSE(e.CanUndo());
  EXPECT_EQ(SelectedLabels(e), (std::vector<std::string>{"LineNo", "Desc"}));
  // Delete removes the whole selection as one step.
  QTest::keyClick(Canvas(), Qt::Key_Delete);
  EXPECT_FALSE(FindNamed(e.Template(), "LineNo").Valid());
  EXPECT_FALSE(FindNamed(e.Template(), "Desc").Valid());
  EXPECT_TRUE(FindNamed(e.Template(), "Amount").Valid());
  Trigger("undo");
  EXPECT_EQ(WriteTemplate(e.Template()), start);
}

TEST_F(DesignerTest, CopiedObjectsPasteOffsetIntoTheCurrentBandAndSurviveSaveAndReload) {
  TfrTemplateEditor& e = window_->Editor();
  FocusPage();
  QApplication::clipboard()->clear();
  Click("Desc");
  Click("Amount", Qt::ControlModifier);
  const TfrView desc = *e.Object(FindNamed(e.Template(), "Desc"));
  const TfrView amount = *e.Object(FindNamed(e.Template(), "Amount"));
  QTest::keyClick(Canvas(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasFormat(TfrDesignerWindow::kClipboardFormat));
  EXPECT_TRUE(data->text().startsWith("ledgerlark-report 1\n")) << data->text().toStdString();
  EXPECT_FALSE(e.Modified());

  // Into the page footer (40 high), chosen by clicking its empty part: offset 8 right and down,
  // names numbered, the copies selected; Amount's copy keeps to the band's right edge.
  const size_t footer = 4;
  QTest::mouseClick(Canvas(), Qt::LeftButton, {}, InBand(static_cast<int>(footer), 690, 10));
  const std::string before = WriteTemplate(e.Template());
  QTest::keyClick(Canvas(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(SelectedLabels(e), (std::vector<std::string>{"Desc2", "Amount2"}));
  for (TfrObjectRef ref : e.Selected()) EXPECT_EQ(ref.band, static_cast<int>(footer));
  const TfrView* desc2 = e.Object(FindNamed(e.Template(), "Desc2"));
  const TfrView* amount2 = e.Object(FindNamed(e.Template(), "Amount2"));
  EXPECT_EQ(desc2->X, desc.X + 8);
  EXPECT_EQ(desc2->Y, 8);
  EXPECT_EQ(amount2->X, 560);
  EXPECT_EQ(amount2->Y, 8);
  // Pasting again goes further.
  Trigger("paste");
  EXPECT_EQ(SelectedLabels(e), (std::vector<std::string>{"Desc3", "Amount3"}));
  EXPECT_EQ(e.Object(FindNamed(e.Template(), "Desc3"))->X, 60 + 16);
  // Each paste is one undo step.
  const std::string pastedOnce = [&] {
    Trigger("undo");
    return WriteTemplate(e.Template());
  }();
  EXPECT_FALSE(FindNamed(e.Template(), "Desc3").Valid());
  EXPECT_EQ(SelectedLabels(e), (std::vector<std::string>{"Desc2", "Amount2"}));
  Trigger("undo");
  EXPECT_EQ(WriteTemplate(e.Template()), before);
  Trigger("redo");
  EXPECT_EQ(WriteTemplate(e.Template()), pastedOnce);

  ASSERT_TRUE(window_->Save());
  TfrReport reloaded;
  reloaded.LoadFromFile(file_);
  EXPECT_EQ(WriteTemplate(reloaded.Template()), pastedOnce);
  const TfrTemplate& t = reloaded.Template();
  TfrObjectRef d = FindNamed(t, "Desc2"), a = FindNamed(t, "Amount2");
  ASSERT_TRUE(d.Valid() && a.Valid());
  EXPECT_EQ(d.band, static_cast<int>(footer));
  const TfrView& dv = t.Bands[footer].Objects[static_cast<size_t>(d.object)];
  const TfrView& av = t.Bands[footer].Objects[static_cast<size_t>(a.object)];
  EXPECT_EQ(PropertiesText(dv), PropertiesText(desc));
  EXPECT_EQ(PropertiesText(av), PropertiesText(amount));
  EXPECT_EQ(av.DisplayFormat, "#,##0.00");
  EXPECT_EQ(av.Align, TfrAlign::Right);
  // The originals are untouched.
  EXPECT_EQ(PropertiesText(*e.Object(FindNamed(e.Template(), "Desc"))), PropertiesText(desc));

  // Cut in one window, paste in another designer on another template.
  QTest::keyClick(Canvas(), Qt::Key_X, Qt::ControlModifier);  // cuts Desc2 and Amount2
  EXPECT_FALSE(FindNamed(e.Template(), "Desc2").Valid());
  TfrReport other;
  std::string otherFile = dir_.filePath("QUOTE.FRF").toStdString();
  std::ofstream(otherFile) << "ledgerlark-report 1\nband ReportTitle height=80\nend\n";
  other.LoadFromFile(otherFile);
  TfrDesignerWindow second(other, otherFile, &dialogs_);
  second.show();
  second.Paste();
  ASSERT_EQ(second.Editor().Template().Bands[0].Objects.size(), 2u);
  EXPECT_EQ(SelectedLabels(second.Editor()), (std::vector<std::string>{"Desc2", "Amount2"}));
  EXPECT_EQ(second.Editor().Object({0, 0})->Y, 16);  // 8 in the footer, 8 more
  ASSERT_TRUE(second.Save());
  TfrReport otherReloaded;
  otherReloaded.LoadFromFile(otherFile);
  EXPECT_EQ(PropertiesText(otherReloaded.Template().Bands[0].Objects[1]), PropertiesText(amount));

  // Text that is no template: said so, nothing added.
  QApplication::clipboard()->setText("Dear customer,");
  const std::string now = WriteTemplate(e.Template());
  Trigger("paste");
  EXPECT_EQ(WriteTemplate(e.Template()), now);
  ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
  EXPECT_TRUE(
      dialogs_.MessageTexts().back().startsWith("The clipboard holds no report objects to paste"))
      << dialogs_.MessageTexts().back().toStdString();
}

TEST_F(DesignerTest, EditMenuHoldsTheObjectCommandsAndTabVisitsEveryControlInReadingOrder) {
  auto* edit = window_->findChild<QMenu*>("editMenu");
  ASSERT_NE(edit, nullptr);
  QStringList items;
  for (QAction* a : edit->actions())
    if (!a->isSeparator()) items << a->text() + " " + a->shortcut().toString();
  auto key = [](QKeySequence::StandardKey k) { return QKeySequence(k).toString(); };
  EXPECT_EQ(items, (QStringList{"&Undo " + key(QKeySequence::Undo),
                                "&Redo " + key(QKeySequence::Redo), "Cu&t Ctrl+X", "&Copy Ctrl+C",
                                "&Paste Ctrl+V", "&Delete Del", "Select &all Ctrl+A"}));
  FocusPage();
  Click("Desc");
  // Ctrl+Tab leaves the page; Tab goes on through the panel and the toolbar back to the page.
  QTest::keyClick(Canvas(), Qt::Key_Tab, Qt::ControlModifier);
  QStringList order;
  for (int i = 0; i < 30 && QApplication::focusWidget() != Canvas(); ++i) {
    order << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, (QStringList{"name", "x", "y", "width", "height", "text", "insertFieldButton",
                                "fontSize", "bold", "italic", "align", "frame", "wordWrap",
                                "stretch", "format", "bandType", "zoom"}));
  // In a text field Ctrl+C copies text, not objects.
  QApplication::clipboard()->clear();
  auto* name = window_->findChild<QLineEdit*>("name");
  name->setFocus();
  name->selectAll();
  QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "Desc");
  EXPECT_FALSE(
      QApplication::clipboard()->mimeData()->hasFormat(TfrDesignerWindow::kClipboardFormat));
}

// For looking at: the designer with one object selected, then with two, at this run's screen
// scaling.
TEST_F(DesignerTest, Screenshot) {
  QDir dir(QStringLiteral(LL_BINARY_DIR "/screenshots"));
  dir.mkpath(".");
  int percent = qRound(window_->devicePixelRatioF() * 100);
  Click("Desc");
  QApplication::processEvents();
  EXPECT_TRUE(window_->grab().save(dir.filePath(QStringLiteral("report_designer_%1.png").arg(percent))));
  Click("Amount", Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_TRUE(window_->grab().save(
      dir.filePath(QStringLiteral("report_designer_selection_%1.png").arg(percent))));
}

}  // namespace
}  // namespace ll::report
