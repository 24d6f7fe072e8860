// The page-layout components: their properties, what each prints, and whole documents checked
// by independent readers.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <set>

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_report.h"
#include "delivery/pdf/pdf_report_image.h"
#include "delivery/pdf/pdf_report_label.h"
#include "delivery/pdf/pdf_report_shape.h"
#include "tests/delivery/pdf/pdf_test_support.h"
#include "tools/pdf_showcase/showcase_document.h"

namespace ll::pdf {
namespace {

// A report with an open document and one page whose panel sits at the page's top-left corner.
class ReportTest : public ::testing::Test {
 protected:
  // With zero margins and a panel covering the page, item positions are measured from the page's
  // top-left corner; the settings come before BeginDoc because they are refused while a document
  // is open.
  void SetUp() override {
    report_.SetClock(test::FixedNow);
    report_.SetCreationDate(test::FixedNow());
    page_.SetMarginTop(0);
    page_.SetMarginLeft(0);
    panel_ = &page_.AddPanel();
    panel_->SetBounds(0, 0, page_.Width(), page_.Height());
    report_.BeginDoc();
  }
  // Prints the page and returns what followed the page's opening "/F0 10 Tf" line.
  std::string PrintPage() {
    report_.Print(page_);
    const std::string content = test::PageContent(*report_.GetPdfDoc());
    EXPECT_EQ(content.rfind("/F0 10 Tf\n", 0), 0u);
    return content.substr(10);
  }
  // EndDoc saves the document and closes it, so HasDoc is false afterwards.
  std::string Save() {
    TPdfMemoryStream stream;
    report_.EndDoc(stream);
    return stream.Data();
  }
  TPdfReport report_;
  TPdfReportPage page_;
  TPdfReportPanel* panel_ = nullptr;
};

TEST(ReportComponentsTest, Defaults) {
  TPdfReportPage page;
  EXPECT_EQ(page.Width(), 596);
  EXPECT_EQ(page.Height(), 842);
  EXPECT_EQ(page.MarginTop(), 32);
  EXPECT_EQ(page.MarginBottom(), 32);
  TPdfReportPanel& panel = page.AddPanel();
  EXPECT_EQ(panel.Height(), 100);
  TPdfReportText& text = panel.Add<TPdfReportText>();
  EXPECT_EQ(text.Width(), 100);
  EXPECT_EQ(text.Height(), 30);
  EXPECT_TRUE(text.Printable);
  EXPECT_EQ(text.FontName, TPdfReportFontName::fnArial);
  EXPECT_EQ(text.FontSize(), 12);
  EXPECT_EQ(text.FontColor(), 0);
  EXPECT_EQ(text.Leading(), 14);
  EXPECT_FALSE(text.WordWrap);
  TPdfReportRect& rect = panel.Add<TPdfReportRect>();
  EXPECT_EQ(rect.LineWidth(), 0);
  EXPECT_EQ(rect.LineColor, 0);
  EXPECT_EQ(rect.LineStyle, TPdfPenStyle::psSolid);
  EXPECT_EQ(rect.FillColor, 0x1FFFFFFF);
  TPdfReportImage& image = panel.Add<TPdfReportImage>();
  EXPECT_TRUE(image.SharedImage);
  EXPECT_TRUE(image.Stretch);
  TPdfReport report;
  EXPECT_EQ(report.FileName, "default.pdf");
  EXPECT_EQ(report.ModDate(), 0);
  EXPECT_EQ(report.PageLayout(), TPdfPageLayout::plSinglePage);
  EXPECT_EQ(report.PageMode(), TPdfPageMode::pmUseNone);
  EXPECT_FALSE(report.UseOutlines());
}

TEST(ReportComponentsTest, IgnoredAndRefusedValues) {
  TPdfReportPage page;
  // Negative margins are ignored, and 297 for the top is kept because it is below half of the 842
  // height.
  page.SetMarginLeft(-1);
  page.SetMarginRight(298);  // not below half the width
  page.SetMarginTop(297);
  page.SetMarginBottom(0);
  EXPECT_EQ(page.MarginLeft(), 32);
  EXPECT_EQ(page.MarginRight(), 32);
  EXPECT_EQ(page.MarginTop(), 297);
  EXPECT_EQ(page.MarginBottom(), 0);

  TPdfReportText text;
  text.SetFontSize(0);
  text.SetFontSize(-4);
  text.SetWordSpace(-1);
  text.SetLeading(-2);
  EXPECT_EQ(text.FontSize(), 12);
  EXPECT_EQ(text.WordSpace(), 0);
  EXPECT_EQ(text.Leading(), 14);
  text.SetFontColor(0x0FFFFFFF);
  text.SetFontColor(-2147483643);  // a system colour code is accepted
  try {
    // Values above 0x0FFFFFFF are refused and the previous colour is kept.
    text.SetFontColor(0x10000000);
    FAIL();
  } catch (const ll::Exception& e) {
    EXPECT_EQ(e.Message(), "the color you selected is not allowed.");
  }
  EXPECT_EQ(text.FontColor(), -2147483643);

  TPdfReportRect rect;
  // A negative line width is ignored.
  rect.SetLineWidth(-0.5f);
  EXPECT_EQ(rect.LineWidth(), 0);

  TPdfReportImage image;
  try {
    // Only bitmaps are accepted; the picture stays empty after the refusal.
    image.SetPicture(TPdfPicture::FromGraphic("metafile"));
    FAIL();
  } catch (const ll::Exception& e) {
    EXPECT_EQ(e.Message(), "only bitmap image is allowed.");
  }
  EXPECT_TRUE(image.Picture().IsEmpty());
}

TEST(ReportComponentsTest, FontTable) {
  struct Case {
    TPdfReportFontName name;
    bool bold, italic;
    const char* registered;
  };
  const Case cases[] = {
      {TPdfReportFontName::fnFixedWidth, false, false, "FixedWidth"},
      {TPdfReportFontName::fnFixedWidth, true, false, "FixedWidth-Bold"},
      {TPdfReportFontName::fnFixedWidth, false, true, "FixedWidth-Italic"},
      {TPdfReportFontName::fnFixedWidth, true, true, "FixedWidth-BoldItalic"},
      {TPdfReportFontName::fnArial, false, false, "Arial"},
      {TPdfReportFontName::fnArial, true, false, "Arial-Bold"},
      {TPdfReportFontName::fnArial, false, true, "Arial-Italic"},
      {TPdfReportFontName::fnArial, true, true, "Arial-BoldItalic"},
      {TPdfReportFontName::fnTimesRoman, false, false, "Times-Roman"},
      {TPdfReportFontName::fnTimesRoman, true, false, "Times-Bold"},
      {TPdfReportFontName::fnTimesRoman, false, true, "Times-Italic"},
      {TPdfReportFontName::fnTimesRoman, true, true, "Times-BoldItalic"},
  };
  // Family plus bold and italic selects one of the twelve registered names.
  for (const Case& c : cases) {
    EXPECT_EQ(RegisteredFontName(c.name, c.bold, c.italic), c.registered);
  }
}

TEST_F(ReportTest, SettingsCannotChangeWhileADocumentIsOpen) {
  struct Case {
    const char* message;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"SetAuthor --invalid operation.", [&] { report_.SetAuthor("a"); }},
      {"SetCreationDate --invalid operation.", [&] { report_.SetCreationDate(1); }},
      {"SetCreator --invalid operation.", [&] { report_.SetCreator("c"); }},
      {"SetKeyWords --invalid operation.", [&] { report_.SetKeywords("k"); }},
      {"SetModDate --invalid operation.", [&] { report_.SetModDate(1); }},
      {"SetSubject --invalid operation.", [&] { report_.SetSubject("s"); }},
      {"SetTitle --invalid operation.", [&] { report_.SetTitle("t"); }},
      {"SetPageLayout --invalid operation.",
       [&] { report_.SetPageLayout(TPdfPageLayout::plOneColumn); }},
      {"SetPageMode --invalid operation.", [&] { report_.SetPageMode(TPdfPageMode::pmUseThumbs); }},
      {"SetNonFullScreenPageMode --invalid operation.",
       [&] { report_.SetNonFullScreenPageMode(TPdfPageMode::pmUseThumbs); }},
      {"SetUseOutlines --invalid operation.", [&] { report_.SetUseOutlines(true); }},
      {"SetViewerPreference --invalid operation.", [&] { report_.SetViewerPreference({}); }},
  };
  for (const Case& c : cases) {
    try {
      // Every setter must throw EPdfInvalidOperation with exactly its message while BeginDoc's
      // document is open.
      c.call();
      ADD_FAILURE() << "no failure for: " << c.message;
    } catch (const EPdfInvalidOperation& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Once the document is aborted, the setters work again; a full-screen value for the
  // non-full-screen mode is stored as pmUseNone.
  report_.AbortDoc();
  report_.SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
  EXPECT_EQ(report_.NonFullScreenPageMode(), TPdfPageMode::pmUseNone);
  report_.SetAuthor("now allowed");
}

TEST_F(ReportTest, DocumentInformationAndCatalogOrder) {
  PrintPage();
  EXPECT_EQ(report_.PageCount(), 1);
  const std::string pdf = Save();
  EXPECT_FALSE(report_.HasDoc());
  // The report's catalog writes PageMode before PageLayout.
  EXPECT_NE(pdf.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseNone\r\n"
                     "/PageLayout /SinglePage\r\n>>"),
            std::string::npos);
  // The report writes every information key, even the empty ones.
  EXPECT_NE(pdf.find("2 0 obj\r\n<<\r\n/Producer (Folioforge version 0.9)\r\n/Author ()\r\n"
                     "/CreationDate (D:20260304050607)\r\n/Creator ()\r\n/Keywords ()\r\n"
                     "/Subject ()\r\n/Title ()\r\n/ModDate (D:20260304050607)\r\n>>"),
            std::string::npos);
}

TEST_F(ReportTest, TextItemPrintsStrippedLinesInItsFont) {
  auto& text = panel_->Add<TPdfReportText>();
  text.SetBounds(100, 50, 80, 20);
  text.Lines = {"  Total \t"};
  text.FontName = TPdfReportFontName::fnFixedWidth;
  text.FontBold = true;
  text.SetFontSize(10);
  text.SetFontColor(0x0000FF);
  // Fixed-width bold is the second font, hence F1; the spaces and tab around "Total" are stripped,
  // and 0x0000FF is written as "1 0 0 rg", red taken from the low byte.
  EXPECT_EQ(PrintPage(), "/F1 10 Tf\n1 0 0 rg\n14 TL\nBT\n100 783.5 Td\n(Total) Tj\nET\n");
  EXPECT_EQ(report_.GetPdfDoc()->GetFont("FixedWidth-Bold")->Data()->PdfNameByName("BaseFont")->Value(),
            "Courier-Bold");
}

TEST_F(ReportTest, TextItemCutsALineToItsWidth) {
  auto& text = panel_->Add<TPdfReportText>();
  text.SetBounds(0, 0, 40, 20);
  text.Lines = {"Description of work"};
  text.SetFontSize(10);
  // "Description " is 54.47 points; "Descrip" (33.35) fits 40, "Descript" (36.13) too, "Descripti" (38.35), "Descriptio" (43.91) not.
  EXPECT_NE(PrintPage().find("(Descripti) Tj"), std::string::npos);
}

TEST_F(ReportTest, PanelsOffsetTheirChildrenAndSkipUnprintableItems) {
  auto& inner = panel_->Add<TPdfReportPanel>();
  // The inner panel is offset by (10, 20), so the line at (5, 7) is drawn from x 15 to 64 (width
  // 50 ends at left + width - 1) at y 842 - 27 = 815; the unprintable rectangle writes nothing.
  inner.SetBounds(10, 20, 200, 100);
  auto& line = inner.Add<TPdfReportRect>();
  line.SetBounds(5, 7, 50, 0);
  auto& hidden = inner.Add<TPdfReportRect>();
  hidden.SetBounds(0, 0, 50, 50);
  hidden.Printable = false;
  EXPECT_EQ(PrintPage(), "[] 0 d\n0 0 0 RG\n0 w\n15 815 m\n64 815 l\nS\nn\n");
}

// Counts the non-overlapping occurrences of `needle`.
size_t Occurrences(const std::string& haystack, const std::string& needle) {
  // The search resumes after each match, so occurrences never overlap.
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// A table of framed cells in one style writes the style once; a row in another style (dashed
// blue frame, red bold text) and the rows after it still show their own colours.
TEST_F(ReportTest, CellsOfOneStyleWriteTheirStateOnce) {
  constexpr int kRows = 40;
  constexpr int kStyledRow = 30;
  for (int row = 0; row < kRows; ++row) {
    const bool styled = row == kStyledRow;
    auto& frame = panel_->Add<TPdfReportRect>();
    frame.SetBounds(10, 20 + row * 20, 200, 18);
    frame.LineColor = styled ? 0xFF0000 : 0;
    frame.LineStyle = styled ? TPdfPenStyle::psDash : TPdfPenStyle::psSolid;
    frame.SetLineWidth(styled ? 1.5f : 0.5f);
    auto& text = panel_->Add<TPdfReportText>();
    text.SetBounds(14, 22 + row * 20, 190, 14);
    text.Lines = {styled ? "Styled row" : "Row " + std::to_string(row)};
    text.SetFontSize(10);
    text.FontBold = styled;
    text.SetFontColor(styled ? 0x0000FF : 0);
  }
  const std::string content = PrintPage();
  // Each row has one text object and one frame, written either as a "re" or as a path closed with
  // "s".
  EXPECT_EQ(Occurrences(content, "BT\n"), size_t{kRows});
  EXPECT_EQ(Occurrences(content, " re\n") + Occurrences(content, "\ns\n"), size_t{kRows});
  // The plain dash, stroke colour, width and fill colour appear twice (before row 0 and again
  // after the styled row); the styled ones appear once.
  EXPECT_EQ(Occurrences(content, "[] 0 d\n"), 2u);
  EXPECT_EQ(Occurrences(content, "[16 8 ] 0 d\n"), 1u);
  EXPECT_EQ(Occurrences(content, "0 0 0 RG\n"), 2u);
  // The styled frame's 0xFF0000 is written as "0 0 1 RG", blue.
  EXPECT_EQ(Occurrences(content, "0 0 1 RG\n"), 1u);
  EXPECT_EQ(Occurrences(content, "0.5 w\n"), 2u);
  EXPECT_EQ(Occurrences(content, "1.5 w\n"), 1u);
  EXPECT_EQ(Occurrences(content, "0 0 0 rg\n"), 2u);
  EXPECT_EQ(Occurrences(content, "1 0 0 rg\n"), 1u);
  EXPECT_EQ(Occurrences(content, " Tf\n"), 2u);  // bold and back (the page opened with /F0 10)
  // Leading never changes, so TL is written only once.
  EXPECT_EQ(Occurrences(content, " TL\n"), 1u);
  // Each change comes before what it applies to, and the plain style returns before the row after.
  const size_t styledText = content.find("(Styled row) Tj");
  const size_t nextText = content.find("(Row 31) Tj");
  ASSERT_NE(styledText, std::string::npos);
  ASSERT_NE(nextText, std::string::npos);
  // Each styled setting is written before the styled row's text, and the plain fill colour returns
  // between that text and the text of row 31.
  EXPECT_LT(content.find("1 0 0 rg\n"), styledText);
  EXPECT_LT(content.find("/F1 10 Tf\n"), styledText);
  EXPECT_GT(content.rfind("0 0 0 rg\n"), styledText);
  EXPECT_LT(content.rfind("0 0 0 rg\n"), nextText);
  EXPECT_GT(content.rfind("[] 0 d\n"), styledText);
  EXPECT_GT(content.rfind("0.5 w\n"), styledText);

  test::TempDir dir;
  const auto path = dir.File("cells.pdf");
  {
    TPdfFileStream stream(path.string());
    report_.EndDoc(stream);
    stream.Close();
  }
  ASSERT_EQ(test::ValidateWithReaders(path), "");
  // The text layer must hold the first, styled and last rows.
  const std::string text = test::RunCommand("pdftotext -layout '" + path.string() + "' -").Out;
  EXPECT_NE(text.find("Row 0"), std::string::npos);
  EXPECT_NE(text.find("Styled row"), std::string::npos);
  EXPECT_NE(text.find("Row 39"), std::string::npos);

  // Rendered at one pixel per point: the styled row has red text and a blue frame, the row after
  // it is black again.
  const std::string stem = dir.File("cells").string();
  // At 72 dpi, one pixel is one point; -singlefile writes the page to stem.ppm without a page
  // number.
  ASSERT_EQ(test::RunCommand("pdftoppm -r 72 -singlefile '" + path.string() + "' '" + stem + "'")
                .ExitCode,
            0);
  const std::string ppm = test::ReadFile(stem + ".ppm");
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  ASSERT_EQ(magic, "P6");
  // A single whitespace byte follows the maximum value before the pixel data starts.
  const size_t pixels = static_cast<size_t>(header.tellg()) + 1;
  // The size check guarantees that every index computed below lies inside the data.
  ASSERT_EQ(ppm.size(), pixels + static_cast<size_t>(width) * height * 3);
  struct Counts {
    int red = 0, blue = 0, dark = 0, grey = 0;
  };
  // Pixels of the rows from y0 to y1 (from the top) and x0 to x1.
  auto count = [&](int x0, int x1, int y0, int y1) {
    Counts c;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const size_t at = pixels + (static_cast<size_t>(y) * width + x) * 3;
        const int r = static_cast<unsigned char>(ppm[at]);
        const int g = static_cast<unsigned char>(ppm[at + 1]);
        const int b = static_cast<unsigned char>(ppm[at + 2]);
        // The thresholds sort a pixel into red, blue, dark or grey; a pixel may count in more than
        // one class.
        if (r > 160 && g < 100 && b < 100) ++c.red;
        if (b > 160 && r < 100 && g < 100) ++c.blue;
        if (r < 100 && g < 100 && b < 100) ++c.dark;
        if (r < 230 && std::abs(r - g) < 30 && std::abs(r - b) < 30) ++c.grey;
      }
    }
    return c;
  };
  // styledTop is 20 + 30 * 20 = 620; the inside band (623 to 635) lies within that row's text box,
  // which starts at 622, and the frame band (619 to 621) covers the frame's top edge.
  const int styledTop = 20 + kStyledRow * 20;
  const Counts styledInside = count(14, 200, styledTop + 3, styledTop + 16);
  const Counts styledFrame = count(8, 212, styledTop - 1, styledTop + 2);
  const Counts nextInside = count(14, 200, styledTop + 23, styledTop + 36);
  const Counts nextFrame = count(8, 212, styledTop + 19, styledTop + 22);
  EXPECT_GT(styledInside.red, 0);
  EXPECT_EQ(styledInside.dark, 0);
  EXPECT_GT(styledFrame.blue, 0);
  EXPECT_EQ(nextInside.red, 0);
  EXPECT_GT(nextInside.dark, 0);
  EXPECT_EQ(nextFrame.blue, 0);
  EXPECT_GT(nextFrame.grey, 0);  // a thin black line is drawn grey
}

struct RectCase {
  const char* what;
  int width, height;
  TColor lineColor;
  TPdfPenStyle style;
  TColor fillColor;
  const char* written;
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.what; }

// The ReportTest fixture with a RectCase parameter.
class RectItemTest : public ReportTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectItemTest, PrintsTheOperatorsOfItsKind) {
  const RectCase& c = GetParam();
  auto& rect = panel_->Add<TPdfReportRect>();
  rect.SetBounds(10, 20, c.width, c.height);
  rect.LineColor = c.lineColor;
  rect.LineStyle = c.style;
  rect.FillColor = c.fillColor;
  rect.SetLineWidth(0.5f);
  EXPECT_EQ(PrintPage(), c.written) << c.what;
}

// Each rectangle at (10, 20) spans x 10 to 109 and y 822 down to 773; a frame closes with s, a
// fill with h then f, and both with b; with width 1 it becomes a vertical line, with height 0 a
// horizontal one; a clear pen paints no stroke but still writes the stroke colour and width; a 1
// by 1 item and items with nothing to paint write nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RectItemTest,
    ::testing::Values(
        RectCase{"framed", 100, 50, 0, TPdfPenStyle::psSolid, kNoColor,
                 "[] 0 d\n0 0 0 RG\n0.5 w\n10 822 m\n109 822 l\n109 773 l\n10 773 l\ns\n"},
        RectCase{"filled and framed", 100, 50, 0x0000FF, TPdfPenStyle::psDash, 0x00FF00,
                 "[16 8 ] 0 d\n0 1 0 rg\n1 0 0 RG\n0.5 w\n10 822 m\n109 822 l\n109 773 l\n"
                 "10 773 l\nb\n"},
        RectCase{"filled only", 100, 50, kNoColor, TPdfPenStyle::psSolid, 0x00FF00,
                 "[] 0 d\n0 1 0 rg\n10 822 m\n109 822 l\n109 773 l\n10 773 l\nh\nf\n"},
        RectCase{"filled, pen none", 100, 50, 0, TPdfPenStyle::psClear, 0x00FF00,
                 "0 1 0 rg\n0 0 0 RG\n0.5 w\n10 822 m\n109 822 l\n109 773 l\n10 773 l\nh\nf\n"},
        RectCase{"horizontal dotted line", 100, 0, 0, TPdfPenStyle::psDot, kNoColor,
                 "[3 ] 0 d\n0 0 0 RG\n0.5 w\n10 822 m\n109 822 l\nS\nn\n"},
        RectCase{"vertical dash-dot line", 1, 60, 0, TPdfPenStyle::psDashDot, kNoColor,
                 "[8 7 2 7 ] 0 d\n0 0 0 RG\n0.5 w\n10 822 m\n10 763 l\nS\nn\n"},
        RectCase{"dash-dot-dot", 100, 0, 0, TPdfPenStyle::psDashDotDot, kNoColor,
                 "[8 4 2 4 2 4 ] 0 d\n0 0 0 RG\n0.5 w\n10 822 m\n109 822 l\nS\nn\n"},
        RectCase{"inside frame is solid", 100, 0, 0, TPdfPenStyle::psInsideFrame, kNoColor,
                 "[] 0 d\n0 0 0 RG\n0.5 w\n10 822 m\n109 822 l\nS\nn\n"},
        RectCase{"a dot", 1, 1, 0, TPdfPenStyle::psSolid, kNoColor, ""},
        RectCase{"invisible line", 100, 0, kNoColor, TPdfPenStyle::psSolid, kNoColor, ""},
        RectCase{"line with pen none", 100, 1, 0, TPdfPenStyle::psClear, 0x00FF00, ""},
        RectCase{"rectangle with nothing to paint", 100, 50, kNoColor, TPdfPenStyle::psSolid,
                 kNoColor, ""}),
    [](const ::testing::TestParamInfo<RectCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        // Every character that is not a letter or digit becomes '_' in the test name.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST_F(ReportTest, SharedImagesAreEmbeddedOnceAndUnsharedOnesEachTime) {
  // Seeding the generator makes the numbers given to unshared images repeat from run to run.
  TPdfReportImage::NameGenerator().seed(7);
  const TPdfPicture logo =
      TPdfPicture::FromBitmap(MakeShowcaseBitmap(8, 4, TPdfPixelFormat::pf24Bit));
  for (int i = 0; i < 2; ++i) {
    auto& shared = panel_->Add<TPdfReportImage>();
    shared.Name = "Logo";
    shared.SetPicture(logo);
    shared.SetBounds(i * 50, 0, 40, 20);
    auto& unshared = panel_->Add<TPdfReportImage>();
    unshared.SharedImage = false;
    unshared.SetPicture(logo);
    unshared.SetBounds(i * 50, 100, 40, 20);
  }
  panel_->Add<TPdfReportImage>().SetBounds(0, 200, 10, 10);  // empty picture: nothing
  auto& clipped = panel_->Add<TPdfReportImage>();
  clipped.Name = "Clip";
  clipped.Stretch = false;
  clipped.SetPicture(logo);
  clipped.SetBounds(300, 10, 5, 3);
  const std::string content = PrintPage();
  TPdfDoc* doc = report_.GetPdfDoc();
  // Unshared images are named by their number alone: "/<digits> Do".
  std::vector<std::string> names;
  // Only the names made entirely of digits are kept, which are those of the unshared images.
  for (size_t pos = content.find(" Do\n"); pos != std::string::npos;
       pos = content.find(" Do\n", pos + 1)) {
    const size_t slash = content.rfind('/', pos);
    const std::string name = content.substr(slash + 1, pos - slash - 1);
    if (name.find_first_not_of("0123456789") == std::string::npos) names.push_back(name);
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  // The two unshared drawings use different image objects.
  EXPECT_NE(doc->GetXObject(names[0]), doc->GetXObject(names[1]));
  // A stretched image is scaled to its 40 by 20 box, drawn at y 842 - 20 = 822.
  EXPECT_NE(content.find("q\n40 0 0 20 0 822 cm\n/Logo Do\nQ\n"), std::string::npos);
  // An unstretched image keeps its 8 by 4 size at y 842 - 10 - 4 = 828, clipped to the 5 by 3 box
  // at y 829.
  EXPECT_NE(content.find("q\n300 829 5 3 re\nW\nn\n8 0 0 4 300 828 cm\n/Clip Do\nQ\n"),
            std::string::npos);
  test::TempDir dir;
  const auto path = dir.File("images.pdf");
  {
    TPdfFileStream stream(path.string());
    report_.EndDoc(stream);
    stream.Close();
  }
  EXPECT_EQ(test::ValidateWithReaders(path), "");
  // Five drawings of four image objects: Logo twice, two unshared copies and Clip.
  const test::CommandResult list = test::RunCommand("pdfimages -list '" + path.string() + "'");
  // pdfimages lists one row per drawing, and the object column tells which drawings share an
  // object.
  std::set<std::string> objects;
  int drawings = 0;
  std::istringstream rows(list.Out);
  std::string row;
  while (std::getline(rows, row)) {
    std::istringstream fields(row);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
        object;
    // Header and separator rows have no "image" type and are skipped.
    if (type != "image") continue;
    EXPECT_EQ(width + "x" + height + " " + color, "8x4 rgb");
    objects.insert(object);
    ++drawings;
  }
  EXPECT_EQ(drawings, 5) << list.Out;
  EXPECT_EQ(objects.size(), 4u) << list.Out;
}

TEST_F(ReportTest, RefusedValuesSurfaceWhenTheItemPrints) {
  auto& text = panel_->Add<TPdfReportText>();
  text.Lines = {"huge"};
  // The size is stored, but the canvas refuses it when the item prints.
  text.SetFontSize(301);
  try {
    report_.Print(page_);
    FAIL();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_EQ(e.Message(), "SetCharSpace --invalid font size");
  }
  // A caller that carries on anyway still gets a readable file.
  test::TempDir dir;
  const auto path = dir.File("refused.pdf");
  {
    TPdfFileStream stream(path.string());
    report_.EndDoc(stream);
    stream.Close();
  }
  EXPECT_EQ(test::ValidateWithReaders(path), "");
}

TEST(ReportDocumentTest, ReportWithoutPagesWritesNothing) {
  TPdfReport report;
  report.BeginDoc();
  TPdfMemoryStream stream;
  try {
    report.EndDoc(stream);
    FAIL();
  } catch (const EPdfInvalidOperation& e) {
    // EndDoc throws before writing anything, and the document is left without a page.
    EXPECT_EQ(e.Message(), "GetPage --the Page is nil");
  }
  EXPECT_TRUE(stream.Data().empty());
  EXPECT_THROW(report.GetPdfDoc()->GetCanvas()->GetPage(), EPdfInvalidOperation);
}

TEST(ReportDocumentTest, PageSizeAndPrintEvent) {
  TPdfReport report;
  report.BeginDoc();
  TPdfReportPage page;
  // The custom size becomes the page's MediaBox.
  page.SetWidth(595);
  page.SetHeight(841);
  int calls = 0;
  // The event gets the printed page and the canvas, and what it draws goes into that page's
  // content.
  page.OnPrintPage = [&](TPdfReportPage& printed, TPdfCanvas& canvas) {
    ++calls;
    EXPECT_EQ(&printed, &page);
    canvas.SetLineWidth(2);
  };
  report.Print(page);
  EXPECT_EQ(calls, 1);
  std::string box;
  report.GetPdfDoc()->GetCanvas()->GetPage()->PdfArrayByName("MediaBox")->WriteValueToStream(box);
  EXPECT_EQ(box, "[0 0 595 841 ]");
  EXPECT_EQ(test::PageContent(*report.GetPdfDoc()), "/F0 10 Tf\n2 w\n");
  EXPECT_EQ(report.Canvas().PdfCanvas(), report.GetPdfDoc()->GetCanvas());
}

// The showcase document, read back by qpdf, pdftotext, Ghostscript and rendered by pdftoppm.
TEST(ShowcaseTest, IndependentReadersAcceptAndShowIt) {
  TPdfReport report;
  report.SetTitle("Showcase");
  // Byte 0x80 in the keywords is written as UTF-16, so pdfinfo shows a euro sign.
  report.SetKeywords("\x80 euro");
  report.BeginDoc();
  PrintShowcase(report);
  test::TempDir dir;
  const auto path = dir.File("showcase.pdf");
  {
    TPdfFileStream stream(path.string());
    report.EndDoc(stream);
    stream.Close();
  }
  EXPECT_EQ(test::ValidateWithReaders(path), "");
  const std::string quoted = "'" + path.string() + "'";
  const test::CommandResult text = test::RunCommand("pdftotext -layout " + quoted + " -");
  // pdftotext prints UTF-8, so the euro sign's 0x80 byte comes out as E2 82 AC.
  for (const char* expected :
       {"Times-BoldItalic: Invoice (No. 1042) total \xE2\x82\xAC 1,234.50 - path C:\\Ledgerlark\\",
        "Line two (after CR LF)", "TOTAL DUE",  "\xE2\x82\xAC 2,469.00",
        "Payment is due within thirty days of the invoice date. Ple"}) {
    EXPECT_NE(text.Out.find(expected), std::string::npos) << expected;
  }
  EXPECT_NE(test::RunCommand("pdfinfo " + quoted).Out.find("\xE2\x82\xAC euro"),
            std::string::npos);
  const test::CommandResult render =
      test::RunCommand("pdftoppm -png -r 20 " + quoted + " '" + dir.File("page").string() + "'");
  EXPECT_EQ(render.ExitCode, 0) << render.Err;
  EXPECT_TRUE(render.Err.empty()) << render.Err;
  // The showcase must render as three pages.
  for (const char* png : {"page-1.png", "page-2.png", "page-3.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.File(png))) << png;
  }
}

}  // namespace
}  // namespace ll::pdf
