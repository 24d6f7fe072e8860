#include "framework/report/template_editor.h"

#include <gtest/gtest.h>

#include "framework/report/template_format.h"

namespace ll::report {
namespace {

// Two bands: a page header 40 high with one memo, a data band 20 high with two.
TfrTemplate TwoBands() {
  return ParseTemplate(
      "ledgerlark-report 1\n"
      "page paper=A4 margins=38,38,38,38\n"
      "band PageHeader height=40\n  memo name=Title x=0 y=0 w=200 h=20\n  | INVOICE\nend\n"
      "band MasterData height=20\n  memo name=A x=0 y=0 w=100 h=20\n  memo name=B x=100 y=0 w=100 h=20\nend\n");
}

TEST(TemplateEditor, BandsStackUnderTheirCaptionsAndHitTestingFindsTheTopmostObject) {
  TfrTemplateEditor e(TwoBands());
  EXPECT_EQ(e.BandTop(0), 38 + kBandCaptionHeight);
  EXPECT_EQ(e.BandTop(1), 38 + kBandCaptionHeight + 40 + kBandCaptionHeight);
  TfrDesignRect b = e.ObjectRect({1, 1});
  EXPECT_EQ(b.x, 38 + 100);
  EXPECT_EQ(b.y, e.BandTop(1));
  EXPECT_EQ(e.HitTest(b.x + 5, b.y + 5), (TfrObjectRef{1, 1}));
  EXPECT_EQ(e.HitTest(38 + 300, e.BandTop(1) + 5), TfrObjectRef{});
  EXPECT_EQ(e.BandAt(e.BandTop(1) - 3), 1);  // the caption belongs to its band
  EXPECT_EQ(e.BandAt(5), -1);
}

struct SnapCase {
  int grid;
  bool snap;
  int in, out;
};

TEST(TemplateEditor, SnapsToTheNearestGridLine) {
  const SnapCase cases[] = {{4, true, 5, 4}, {4, true, 6, 8}, {4, true, -5, -4}, {8, true, 12, 16},
                            {8, false, 13, 13}, {1, true, 13, 13}};
  TfrTemplateEditor e(TwoBands());
  for (const SnapCase& c : cases) {
    e.Grid = c.grid;
    e.SnapToGrid = c.snap;
    EXPECT_EQ(e.Snap(c.in), c.out) << c.grid << " " << c.in;
  }
}

TEST(TemplateEditor, ObjectsStayOnTheirBand) {
  TfrTemplateEditor e(TwoBands());
  int bandWidth = 753 - 38 - 38;
  e.SetGeometry({1, 0}, -50, 90, 100, 20);
  EXPECT_EQ(e.Object({1, 0})->X, 0);
  EXPECT_EQ(e.Object({1, 0})->Y, 0);  // the band is 20 high
  e.SetGeometry({1, 0}, 5000, 0, 5000, -3);
  EXPECT_EQ(e.Object({1, 0})->Width, bandWidth);
  EXPECT_EQ(e.Object({1, 0})->X, 0);
  EXPECT_EQ(e.Object({1, 0})->Height, kMinObjectSize);
}

TEST(TemplateEditor, UndoAndRedoWalkBackAndForthThroughEachStep) {
  TfrTemplateEditor e(TwoBands());
  const std::string start = WriteTemplate(e.Template());
  EXPECT_FALSE(e.CanUndo());
  e.Select({1, 0});
  // A drag through many positions is one step.
  e.BeginDrag();
  for (int x = 1; x <= 40; ++x) e.SetGeometry({1, 0}, x, 0, 100, 20);
  e.EndDrag();
  const std::string dragged = WriteTemplate(e.Template());
  // Typing into one property is one step.
  TfrView v = *e.Object({1, 0});
  for (const char* t : {"T", "To", "Tot", "Total"}) {
    v.Memo = {t};
    e.ChangeObject({1, 0}, v, "text");
  }
  const std::string typed = WriteTemplate(e.Template());
  e.NudgeSelection(1, 0);
  EXPECT_EQ(e.Object({1, 0})->X, 44);
  e.DeleteSelection();
  EXPECT_EQ(e.Template().Bands[1].Objects.size(), 1u);
  EXPECT_TRUE(e.Modified());

  e.Undo();  // the deletion
  EXPECT_EQ(e.Template().Bands[1].Objects.size(), 2u);
  EXPECT_EQ(e.Selection(), (TfrObjectRef{1, 0}));
  e.Undo();  // the nudge
  EXPECT_EQ(WriteTemplate(e.Template()), typed);
  e.Undo();  // the typing
  EXPECT_EQ(WriteTemplate(e.Template()), dragged);
  e.Undo();  // the drag
  EXPECT_EQ(WriteTemplate(e.Template()), start);
  EXPECT_FALSE(e.CanUndo());
  EXPECT_FALSE(e.Modified());
  e.Redo();
  e.Redo();
  EXPECT_EQ(WriteTemplate(e.Template()), typed);
  // A new change drops what could be redone.
  e.SetGeometry({1, 1}, 200, 0, 100, 20);
  EXPECT_FALSE(e.CanRedo());
  // A click that moves nothing adds no step.
  size_t before = 0;
  while (e.CanUndo()) {
    e.Undo();
    ++before;
  }
  while (e.CanRedo()) e.Redo();
  e.BeginDrag();
  e.EndDrag();
  size_t after = 0;
  while (e.CanUndo()) {
    e.Undo();
    ++after;
  }
  EXPECT_EQ(after, before);
}

TEST(TemplateEditor, AddedObjectsAndBandsAreSelectedAndWrittenOut) {
  TfrTemplateEditor e(TwoBands());
  int band = e.AddBand(TfrBandType::GroupHeader);
  EXPECT_EQ(band, 2);
  TfrView v;
  v.X = 9;
  v.Y = 3;
  v.Width = 50;
  v.Height = 10;
  v.Memo = {"[DB_Items.\"Description\"]"};
  TfrObjectRef ref = e.AddObject(band, v);
  EXPECT_EQ(e.Selection(), ref);
  EXPECT_EQ(e.Object(ref)->X, 8);
  // What the editor holds is a template the loader takes back unchanged.
  std::string text = WriteTemplate(e.Template());
  EXPECT_EQ(WriteTemplate(ParseTemplate(text)), text);
  e.SetSaved();
  EXPECT_FALSE(e.Modified());
}

struct MoveCase {
  int dx, dy;
  int ax, bx;  // A's and B's left edge afterwards
};

TEST(TemplateEditor, ASelectionMovesAsOneAndStopsWhereTheFirstObjectMeetsTheBandEdge) {
  // A at 0 and B at 100, both 100 wide, on a data band 677 wide and 20 high.
  const MoveCase cases[] = {
      {30, 0, 30, 130}, {-10, 0, 0, 100}, {1000, 0, 477, 577}, {0, 5, 0, 100}, {-1000, -9, 0, 100}};
  for (const MoveCase& c : cases) {
    TfrTemplateEditor e(TwoBands());
    e.Select({1, 0});
    e.ToggleSelected({1, 1});
    e.MoveSelection(c.dx, c.dy);
    EXPECT_EQ(e.Object({1, 0})->X, c.ax) << c.dx;
    EXPECT_EQ(e.Object({1, 1})->X, c.bx) << c.dx;
    EXPECT_EQ(e.Object({1, 0})->Y, 0);
    EXPECT_EQ(e.CanUndo(), c.ax != 0) << c.dx;  // no step when nothing moved
  }
}

TEST(TemplateEditor, PastedObjectsGetFreeNamesAndAPastThatCannotBeTakenAddsNothing) {
  TfrTemplateEditor e(TwoBands());
  e.Select({1, 0});
  e.ToggleSelected({1, 1});
  const std::string copied = e.CopySelection();
  // The copy holds just the selected objects, with the band they came from.
  TfrTemplate fragment = ParseTemplate(copied);
  ASSERT_EQ(fragment.Bands.size(), 1u);
  EXPECT_EQ(fragment.Bands[0].Type, TfrBandType::MasterData);
  EXPECT_EQ(fragment.Bands[0].Objects.size(), 2u);

  std::vector<TfrObjectRef> pasted = e.Paste(copied, 0);
  ASSERT_EQ(pasted.size(), 2u);
  EXPECT_EQ(e.Object(pasted[0])->Name, "A2");
  EXPECT_EQ(e.Object(pasted[1])->Name, "B2");
  EXPECT_EQ(e.Object(pasted[1])->X, 100 + TfrTemplateEditor::kPasteOffset);
  EXPECT_EQ(e.Selected(), pasted);
  EXPECT_EQ(e.Anchor(), pasted[0]);
  EXPECT_EQ(e.CurrentBand(), 0);
  // Names go on counting, also from a copy of a copy.
  e.Select(pasted[0]);
  e.Paste(e.CopySelection(), 0);
  EXPECT_EQ(e.Object(e.Selection())->Name, "A3");
  e.Paste(copied, 1);
  EXPECT_EQ(e.Object(e.Selected()[0])->Name, "A4");
  EXPECT_EQ(e.Object(e.Selected()[1])->Name, "B3");

  const std::string before = WriteTemplate(e.Template());
  EXPECT_THROW(e.Paste("Total 12.50", 0), ETemplateError);
  EXPECT_TRUE(e.Paste(copied, 7).empty());                                      // no such band
  EXPECT_TRUE(e.Paste("ledgerlark-report 1\nband Summary\nend\n", 0).empty());  // no objects
  std::string many = "ledgerlark-report 1\nband Summary\n";
  for (int i = 0; i < kMaxObjectsPerBand; ++i) many += "  rect x=0 y=0 w=4 h=4\n";
  many += "end\n";
  EXPECT_TRUE(e.Paste(many, 0).empty());  // the band would hold more than a template may
  EXPECT_EQ(WriteTemplate(e.Template()), before);
  e.ClearSelection();
  EXPECT_EQ(e.CopySelection(), "");
}

}  // namespace
}  // namespace ll::report
