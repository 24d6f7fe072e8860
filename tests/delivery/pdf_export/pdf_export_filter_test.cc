/*
 * Tests the PDF export filter from the unit conversions up to whole files. The unit tests call the
 * filter's callbacks directly, starting with OnBeginPage and then OnData or OnText. They then
 * inspect the items that land in panel 0 of the current page. The file tests export prepared
 * reports to disk and pass the results through the external readers and the xref check. They also
 * check that a failed export leaves an existing target unchanged.
 */
#include "delivery/pdf_export/pdf_export_filter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "delivery/pdf/pdf_report_image.h"
#include "delivery/pdf/pdf_report_label.h"
#include "delivery/pdf/pdf_report_shape.h"
#include "framework/report/report.h"
#include "framework/report/text_measure.h"
#include "tests/delivery/pdf/pdf_test_support.h"
#include "tests/framework/report/report_test_support.h"

namespace ll::report {
namespace {

using pdf::test::RunCommand;

// The expected results of the four conversions for one value in report units.
struct ScaleCase {
  int units;
  int roundX, roundY, truncX, truncY;
};

class Conversion : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Conversion, RoundsHalvesDownAndTruncatesPageSizesBelowWholeProducts) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(PdfRoundX(c.units), c.roundX);
  EXPECT_EQ(PdfRoundY(c.units), c.roundY);
  EXPECT_EQ(PdfTruncX(c.units), c.truncX);
  EXPECT_EQ(PdfTruncY(c.units), c.truncY);
}

// Rounding is used for positions and truncation for page sizes. For example, 1000 units is
// 791.5007 points across, which rounds to 792 and truncates to 791. The expectations also have 1
// unit truncating to 0, and negative values truncating to 0 while they round to -8.
const ScaleCase kScales[] = {
    // An A4 page: 596 x 842 exactly, so the page size drops to 595 x 841, positions do not.
    {753, 596, 591, 595, 591},
    {1072, 848, 842, 848, 841},
    // 1000 units: 791.5007 (x) and 785.45 (y).
    {1000, 792, 785, 791, 785},
    // 268 units is 210.5 points high exactly: the half goes down; 804 units is 631.5.
    {268, 212, 210, 212, 210},
    {804, 636, 631, 636, 631},
    {0, 0, 0, 0, 0},
    {1, 1, 1, 0, 0},
    {-10, -8, -8, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, ::testing::ValuesIn(kScales));

// The layout items one object makes, as (kind, left, top, width, height, line width).
struct Item {
  char kind;  // 'R' rectangle, 'I' image, 'T' text
  int left, top, width, height;
  // Only rectangles set this; other items keep 0.
  float lineWidth;
  // The defaulted comparison checks every field, including the float line width, which must match
  // exactly.
  bool operator==(const Item&) const = default;
};

// Lets gtest print the items when an expectation on a vector of items fails.
std::ostream& operator<<(std::ostream& os, const Item& i) {
  return os << i.kind << "(" << i.left << "," << i.top << "," << i.width << "," << i.height << ","
            << i.lineWidth << ")";
}

// Children are listed in panel order, so expected vectors must give items in the order the filter
// adds them.
std::vector<Item> ItemsOf(TfrPDFExportFilter& f) {
  std::vector<Item> out;
  pdf::TPdfReportPanel& panel = f.CurrentPage()->Panel(0);
  for (int i = 0; i < panel.ChildCount(); ++i) {
    auto& c = panel.Child(i);
    // Starts as '?' so that an item of any other class still shows up in the comparison.
    Item it{'?', c.Left(), c.Top(), c.Width(), c.Height(), 0};
    if (auto* r = dynamic_cast<pdf::TPdfReportRect*>(&c)) {
      it.kind = 'R';
      it.lineWidth = r->LineWidth();
    } else if (dynamic_cast<pdf::TPdfReportImage*>(&c)) {
      it.kind = 'I';
    } else if (dynamic_cast<pdf::TPdfReportText*>(&c)) {
      it.kind = 'T';
    }
    out.push_back(it);
  }
  return out;
}

struct FrameCase {
  const char* name;
  int frameTyp, frameStyle;
  double frameWidth;
  TfrColor fill;
  std::vector<Item> items;
};

class FrameRules : public ::testing::TestWithParam<FrameCase> {};

// An object at (100, 200) of 300 x 40 units: X 79, Y 157, W 237 + 1, H 31 + 1.
TEST_P(FrameRules, MakeTheItemsOfTheFillAndEachSide) {
  const FrameCase& c = GetParam();
  pdf::TPdfMemoryStream stream;
  TfrPDFExportFilter filter(stream);
  // A page must be begun before OnData or OnText, since items go into the current page's panel.
  filter.OnBeginPage(TfrPreparedPage{});
  TfrView v;
  v.Kind = TfrObjectKind::Rect;
  v.Width = 300;
  v.Height = 40;
  v.FrameTyp = c.frameTyp;
  v.FrameStyle = c.frameStyle;
  v.FrameWidth = c.frameWidth;
  v.FillColor = c.fill;
  filter.OnData(100, 200, v);
  EXPECT_EQ(ItemsOf(filter), c.items);
}

const FrameCase kFrames[] = {
    {"all_solid_one_rectangle", 15, 0, 1, kfrNoColor, {{'R', 79, 157, 238, 32, 0.5f}}},
    {"all_dashed_four_sides", 15, 1, 1, kfrNoColor,
     {{'R', 317, 157, 0, 33, 0.5f}, {'R', 79, 157, 0, 33, 0.5f}, {'R', 79, 189, 238, 0, 0.5f},
      {'R', 79, 157, 238, 0, 0.5f}}},
    {"right_and_bottom", 3, 0, 2, kfrNoColor, {{'R', 317, 157, 0, 33, 1.5f}, {'R', 79, 189, 238, 0, 1.5f}}},
    {"top_only_zero_width", 8, 0, 0, kfrNoColor, {{'R', 79, 157, 238, 0, 0.0f}}},
    {"fill_then_frame", 4, 0, 1, 0x00FFFFFF, {{'R', 79, 157, 238, 32, 0.0f}, {'R', 79, 157, 0, 33, 0.5f}}},
    {"nothing", 0, 0, 1, kfrNoColor, {}},
};

// Names each instance after its case so failures read by name.
INSTANTIATE_TEST_SUITE_P(Cases, FrameRules, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRules, ABarCodeHasNoFrameAndBecomesAnImage) {
  pdf::TPdfMemoryStream stream;
  TfrPDFExportFilter filter(stream);
  filter.OnBeginPage(TfrPreparedPage{});
  TfrView v;
  v.Kind = TfrObjectKind::BarCode;
  v.Width = 300;
  v.Height = 40;
  v.FrameTyp = 15;
  v.Memo = {"INV1042"};
  filter.OnData(100, 200, v);
  // FrameTyp 15 is set, yet only the image item is expected, with no frame lines.
  EXPECT_EQ(ItemsOf(filter), (std::vector<Item>{{'I', 79, 157, 238, 32, 0}}));
}

struct TextCase {
  const char* name;
  TfrAlign align;
  const char* text;
  int objectWidth;
};

class TextPlacement : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextPlacement, KeepsEveryCharacterAndFollowsTheAlignment) {
  const TextCase& c = GetParam();
  pdf::TPdfMemoryStream stream;
  TfrPDFExportFilter filter(stream);
  filter.OnBeginPage(TfrPreparedPage{});
  TfrView v;
  v.Width = c.objectWidth;
  v.Height = 18;
  v.Align = c.align;
  v.Font.Size = 10;
  filter.OnText(100, 200, c.text, v);
  auto& item = dynamic_cast<pdf::TPdfReportText&>(filter.CurrentPage()->Panel(0).Child(0));
  // The width the text needs in points, for the same font the filter was given.
  double textWidth = TextWidthPoints(v.Font, c.text);
  EXPECT_GE(item.Width(), textWidth) << "the canvas would cut the line";
  // The text area lies one point inside each side of the object. With X 79 for 100 units, the left
  // edge is 80.
  int left = PdfRoundX(100) + 1, right = left + PdfRoundX(c.objectWidth) - 2;
  double textRight = item.Left() + textWidth;
  // Alignment is checked only when the text fits. For text that is too wide, only right alignment
  // is pinned, to the right edge; too-wide left text is checked just for width and top.
  if (textWidth <= PdfRoundX(c.objectWidth) - 2) {
    switch (c.align) {
      case TfrAlign::Left: EXPECT_EQ(item.Left(), left); break;
      case TfrAlign::Right: EXPECT_NEAR(textRight, right, 1.0); break;
      case TfrAlign::Center: EXPECT_NEAR((item.Left() + textRight) / 2, (left + right) / 2.0, 1.0); break;
    }
  } else if (c.align == TfrAlign::Right) {
    EXPECT_NEAR(textRight, right, 1.0) << "a right-aligned amount grows to the left";
  }
  // The top is one point below the object's rounded top.
  EXPECT_EQ(item.Top(), PdfRoundY(200) + 1);
}

const TextCase kTexts[] = {
    {"left", TfrAlign::Left, "Total", 200},
    {"right", TfrAlign::Right, "1,234.56", 200},
    {"center", TfrAlign::Center, "Page 1 of 3", 300},
    {"left_too_wide", TfrAlign::Left, "123,456,789.00 and more digits", 40},
    {"right_too_wide", TfrAlign::Right, "123,456,789.00", 40},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextPlacement, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFonts, FollowTheFontNameAndKeepOutOfRangeColoursBlack) {
  struct Case {
    const char* font;
    bool bold;
    TfrColor color;
    pdf::TPdfReportFontName name;
    pdf::TColor pdfColor;
  } cases[] = {{"Courier New", true, 0xFF, pdf::TPdfReportFontName::fnFixedWidth, 0xFF},
               {"Tahoma", false, 0, pdf::TPdfReportFontName::fnArial, 0},
               {"Times New Roman", false, 0x10000000, pdf::TPdfReportFontName::fnTimesRoman, 0},
               {"Arial", false, -16777201, pdf::TPdfReportFontName::fnArial, -16777201}};
  for (const Case& c : cases) {
    pdf::TPdfMemoryStream stream;
    TfrPDFExportFilter filter(stream);
    filter.OnBeginPage(TfrPreparedPage{});
    TfrView v;
    v.Width = 100;
    v.Height = 20;
    v.Font.Name = c.font;
    v.Font.Bold = c.bold;
    v.Font.Color = c.color;
    filter.OnText(0, 0, "x", v);
    auto& item = dynamic_cast<pdf::TPdfReportText&>(filter.CurrentPage()->Panel(0).Child(0));
    EXPECT_EQ(item.FontName, c.name) << c.font;
    EXPECT_EQ(item.FontBold, c.bold);
    EXPECT_EQ(item.FontColor(), c.pdfColor) << c.font;
  }
}

TEST(TextItems, EachPageHoldsItsOwnLinesWhateverThePageBeforeHeld) {
  // Later pages reuse what earlier pages' items held: long, short, and more lines than before.
  const std::vector<std::vector<std::string>> pages = {
      {"Supply and install LED batten 1200mm, 40W", "12", "Labour - licensed electrician (per hour)"},
      {"x", "Cable TPS 2.5mm twin and earth (per metre)"},
      {"", "a", "bb", "Emergency exit light, maintained, wall mounted", "ccc"}};
  pdf::TPdfMemoryStream stream;
  TfrPDFExportFilter filter(stream);
  TfrView v;
  v.Width = 600;
  v.Height = 18;
  for (const std::vector<std::string>& lines : pages) {
    // Each page begins fresh, and blank lines are sent too, so the test sees whether they make
    // items.
    filter.OnBeginPage(TfrPreparedPage{});
    for (const std::string& line : lines) filter.OnText(0, 0, line, v);
    std::vector<std::string> held;
    pdf::TPdfReportPanel& panel = filter.CurrentPage()->Panel(0);
    for (int i = 0; i < panel.ChildCount(); ++i) {
      auto& item = dynamic_cast<pdf::TPdfReportText&>(panel.Child(i));
      ASSERT_EQ(item.Lines.size(), 1u);
      held.push_back(item.Lines[0]);
    }
    std::vector<std::string> printed;  // a blank line makes no item
    for (const std::string& line : lines)
      if (!line.empty()) printed.push_back(line);
    EXPECT_EQ(held, printed);
    // Ends this page before the next OnBeginPage.
    filter.OnEndPage();
  }
  filter.Finish();
  // Finish writes the document to the stream; the parentheses in the text must appear escaped with
  // backslashes inside the string that Tj shows.
  EXPECT_NE(stream.Data().find("(Cable TPS 2.5mm twin and earth \\(per metre\\)) Tj"), std::string::npos);
}

// Each test gets its own TempDir, removed when the fixture is destroyed.
class PdfFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name).string(); }
  pdf::test::TempDir dir_;
};

TEST_F(PdfFile, A200LineInvoicePassesTheReadersWithItsTextAndTotals) {
  auto items = test::MakeItems(200);
  TfrReport report;
  report.AddDataSet(items.get());
  report.SetMainDataSet("DB_Items");
  report.SetGlobalVariable("Number", TVariant(1042));
  report.LoadFromText(test::InvoiceTemplate());
  report.PrepareReport();
  // The filter must be registered before it can be looked up by its description.
  RegisterPdfExportFilter();
  // The lookup uses the exact description string, including the two spaces.
  const TfrExportFilterClass* filterClass = FindExportFilter("Adobe Acrobat Pdf  (*.pdf)");
  ASSERT_NE(filterClass, nullptr);
  EXPECT_EQ(filterClass->FileMask, "*.pdf");
  std::string file = Path("INVOICE_1042.PDF");
  report.ExportTo(*filterClass, file);
  EXPECT_EQ(pdf::test::ValidateWithReaders(file), "");
  std::string text = RunCommand("pdftotext -layout '" + file + "' -").Out;
  EXPECT_NE(text.find("INVOICE 1042"), std::string::npos);
  // The total, the "Page N of N" on the last page, and the line amount are read from pdftotext's
  // layout output, so they must come out as real text.
  EXPECT_NE(text.find("Total 20100.00"), std::string::npos);
  size_t pages = report.Prepared().Pages.size();
  EXPECT_NE(text.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos);
  EXPECT_NE(text.find("200.00"), std::string::npos);
  // The expectations require that no leftover file named with a .part suffix remains beside the
  // target after a successful export.
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

TEST_F(PdfFile, EachPageTakesItsOwnSize) {
  TfrPreparedReport r;
  r.Pages.resize(2);
  r.Pages[0].Width = 1072;
  r.Pages[0].Height = 753;
  std::string file = Path("mixed.pdf");
  // The first page is 1072 x 753 units, which truncates to a 848 x 591 MediaBox. The second page
  // has no size set and is expected as 595 x 841.
  ExportToFile(r, PdfExportFilterClass(), file);
  std::string pdf = pdf::test::ReadFile(file);
  EXPECT_NE(pdf.find("/MediaBox [0 0 848 591 ]"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 595 841 ]"), std::string::npos);
  EXPECT_EQ(pdf::test::ValidateWithReaders(file), "");
}

TEST_F(PdfFile, AFailedExportLeavesTheTargetAsItWas) {
  std::string file = Path("QUOTE_7.PDF");
  pdf::test::WriteFile(file, "previous");
  TfrPreparedReport empty;  // no pages: the document cannot be saved
  // The target must keep its old bytes, and no .part file may remain.
  EXPECT_THROW(ExportToFile(empty, PdfExportFilterClass(), file), Exception);
  EXPECT_EQ(pdf::test::ReadFile(file), "previous");
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  // A folder that does not exist: an error, no file.
  std::string nowhere = Path("missing/INVOICE_1.PDF");
  TfrPreparedReport one;
  one.Pages.resize(1);
  EXPECT_THROW(ExportToFile(one, PdfExportFilterClass(), nowhere), Exception);
  // The export into a folder that does not exist must throw and must not create the target.
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST(Filter, DestroyedWithoutFinishingWritesNothingAndDoesNotThrow) {
  pdf::TPdfMemoryStream stream;
  {
    TfrPDFExportFilter filter(stream);
    filter.OnBeginPage(TfrPreparedPage{});
  }
  // Destroying the filter without calling Finish must leave the stream empty.
  EXPECT_TRUE(stream.Data().empty());
}

}  // namespace
}  // namespace ll::report
