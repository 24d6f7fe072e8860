// TPdfCanvas: operators, the page's text state, measurement and laying text out in rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_doc.h"
#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_image.h"
#include "tests/delivery/pdf/pdf_test_support.h"

namespace ll::pdf {
namespace {

// Each test gets a new document with a fixed clock, so the output does not depend on the time, and
// one page; canvas_ is the document's canvas for the current page.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.SetClock(test::FixedNow);
    doc_.NewDoc();
    doc_.AddPage();
    canvas_ = doc_.GetCanvas();
  }
  // What was written after the page's opening "/F0 10 Tf" line.
  std::string Written() {
    const std::string content = test::PageContent(doc_);
    // The prefix must sit at position 0; "/F0 10 Tf\n" is 10 characters long, so substr(10) drops
    // exactly that line.
    EXPECT_EQ(content.rfind("/F0 10 Tf\n", 0), 0u);
    return content.substr(10);
  }
  TPdfDoc doc_;
  TPdfCanvas* canvas_ = nullptr;
};

// Colours keep red in the low byte: 255 is "1 0 0", and 0x00FF8000 gives red 0, green 0x80/255 =
// 0.5 and blue 1. 0x7F123456 gives 0x56/255 = 0.34, 0x34/255 = 0.2 and 0x12/255 = 0.07, rounded to
// two places. A dash array starting with 0 is written as a solid "[]", and ShowText escapes
// parentheses, backslash, CR and LF.
TEST_F(CanvasTest, OperatorsAreWrittenOneLineEach) {
  canvas_->GSave();
  canvas_->Concat(1, 0, 0, 1, 10.5, -2.25);
  canvas_->SetDash({0}, 0);
  canvas_->SetDash({16, 8}, 0);
  canvas_->SetDash({}, 3);
  canvas_->SetLineWidth(0.5);
  canvas_->MoveTo(1, 2);
  canvas_->LineTo(3, 4);
  canvas_->Rectangle(1, 2, 3, 4);
  canvas_->ClosePath();
  canvas_->EndPath();
  canvas_->Stroke();
  canvas_->ClosePathStroke();
  canvas_->Fill();
  canvas_->ClosePathFillStroke();
  canvas_->Clip();
  canvas_->SetRGBFillColor(255);
  canvas_->SetRGBStrokeColor(0x00FF8000);
  canvas_->SetRGBFillColor(-2147483643);  // a system colour code prints black
  canvas_->SetRGBFillColor(0x7F123456);   // the top byte is ignored
  canvas_->BeginText();
  canvas_->MoveTextPoint(72, 700);
  canvas_->MoveToNextLine();
  canvas_->ShowText("a (b) c\\d\r\n");
  canvas_->EndText();
  canvas_->GRestore();
  EXPECT_EQ(Written(),
            "q\n1 0 0 1 10.5 -2.25 cm\n[] 0 d\n[16 8 ] 0 d\n[] 3 d\n0.5 w\n1 2 m\n3 4 l\n"
            "1 2 3 4 re\nh\nn\nS\ns\nf\nb\nW\n1 0 0 rg\n0 0.5 1 RG\n0 0 0 rg\n0.34 0.2 0.07 rg\n"
            "BT\n72 700 Td\nT*\n(a \\(b\\) c\\\\d\\r\\n) Tj\nET\nQ\n");
}

TEST_F(CanvasTest, TextStateIsWrittenOnlyWhenItChanges) {
  canvas_->SetFont("Arial", 10);  // already current: nothing
  canvas_->SetFont("Arial", 12);
  canvas_->SetFont("Arial", 12);
  canvas_->SetCharSpace(0);  // the page default: nothing
  canvas_->SetCharSpace(1.5f);
  canvas_->SetCharSpace(1.5f);
  canvas_->SetWordSpace(2);
  canvas_->SetWordSpace(2);
  canvas_->SetLeading(14);
  canvas_->SetLeading(14);
  // 100 is the default horizontal scaling, so only 80 is written.
  canvas_->SetHorizontalScaling(100);
  canvas_->SetHorizontalScaling(80);
  // A second font on the page gets the next resource name, F1.
  canvas_->SetFont("Times-Italic", 12);
  EXPECT_EQ(Written(), "/F0 12 Tf\n1.5 Tc\n2 Tw\n14 TL\n80 Tz\n/F1 12 Tf\n");
}

// Colours, line width and dash are written when they differ from what the content last set; q
// and Q save and restore that knowledge (the text state with it), and another page starts unknown.
TEST_F(CanvasTest, GraphicsStateIsWrittenOnlyWhenItChanges) {
  struct Case {
    const char* what;
    std::function<void(TPdfCanvas&)> calls;
    const char* written;
  };
  const Case cases[] = {
      {"the same fill twice",
       [](TPdfCanvas& c) { c.SetRGBFillColor(255); c.SetRGBFillColor(255); }, "1 0 0 rg\n"},
      {"a change and back",
       [](TPdfCanvas& c) { c.SetRGBFillColor(255); c.SetRGBFillColor(0); c.SetRGBFillColor(255); },
       "1 0 0 rg\n0 0 0 rg\n1 0 0 rg\n"},
      {"fill and stroke are separate",
       [](TPdfCanvas& c) { c.SetRGBFillColor(0); c.SetRGBStrokeColor(0); c.SetRGBStrokeColor(0); },
       "0 0 0 rg\n0 0 0 RG\n"},
      {"system colours and the top byte print as the colour they write",
       [](TPdfCanvas& c) {
         // The system code prints black, so the following 0 matches it and writes nothing.
         c.SetRGBFillColor(-5);
         c.SetRGBFillColor(0);
         // With the top byte ignored, 0x7F0000FF and 0x000000FF are the same red, so only the
         // first is written.
         c.SetRGBStrokeColor(0x7F0000FF);
         c.SetRGBStrokeColor(0x000000FF);
       },
       "0 0 0 rg\n1 0 0 RG\n"},
      {"line width",
       [](TPdfCanvas& c) { c.SetLineWidth(0.5); c.SetLineWidth(0.5); c.SetLineWidth(1); },
       "0.5 w\n1 w\n"},
      {"dash: a leading 0 is solid, the phase counts",
       [](TPdfCanvas& c) {
         c.SetDash({0}, 0);
         c.SetDash({}, 0);
         c.SetDash({16, 8}, 0);
         c.SetDash({16, 8}, 0);
         c.SetDash({16, 8}, 4);
         // {0, 5} starts with 0, so it is solid again and differs from the 16 8 dash just set.
         c.SetDash({0, 5}, 0);
       },
       "[] 0 d\n[16 8 ] 0 d\n[16 8 ] 4 d\n[] 0 d\n"},
      {"a colour set inside q is forgotten at Q",
       [](TPdfCanvas& c) { c.GSave(); c.SetRGBFillColor(255); c.GRestore(); c.SetRGBFillColor(255); },
       "q\n1 0 0 rg\nQ\n1 0 0 rg\n"},
      {"Q brings back what was set before q",
       [](TPdfCanvas& c) {
         c.SetRGBStrokeColor(255);
         c.SetLineWidth(2);
         c.GSave();
         c.SetRGBStrokeColor(255);
         c.SetLineWidth(3);
         c.GRestore();
         // Both values equal what the Q restored, so neither is written; inside q the stroke
         // colour was already known and only "3 w" appeared.
         c.SetRGBStrokeColor(255);
         c.SetLineWidth(2);
       },
       "1 0 0 RG\n2 w\nq\n3 w\nQ\n"},
      {"the font chosen inside q is forgotten at Q",
       [](TPdfCanvas& c) { c.GSave(); c.SetFont("Arial", 12); c.GRestore(); c.SetFont("Arial", 12); },
       "q\n/F0 12 Tf\nQ\n/F0 12 Tf\n"},
      {"a Q without q forgets everything",
       [](TPdfCanvas& c) { c.SetLineWidth(1); c.GRestore(); c.SetLineWidth(1); }, "1 w\nQ\n1 w\n"},
      {"drawing an image keeps the state around it",
       [](TPdfCanvas& c) {
         c.SetRGBFillColor(255);
         c.DrawXObject(0, 0, 10, 10, "Logo");
         c.SetRGBFillColor(255);
       },
       "1 0 0 rg\nq\n10 0 0 10 0 0 cm\n/Logo Do\nQ\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPdfDoc doc;
    doc.SetClock(test::FixedNow);
    doc.NewDoc();
    // Each case gets a fresh document with the "Logo" image registered before its page, so any
    // case can draw it.
    TPdfBitmap bitmap(2, 2, TPdfPixelFormat::pf24Bit);
    doc.AddImage("Logo", std::unique_ptr<TPdfObject>(
                             CreatePdfImage("Pdf-Bitmap", bitmap, doc.ObjectMgr())));
    doc.AddPage();
    c.calls(*doc.GetCanvas());
    EXPECT_EQ(test::PageContent(doc), std::string("/F0 10 Tf\n") + c.written);
  }
  // Another page's content starts from nothing known.
  canvas_->SetRGBFillColor(255);
  canvas_->SetLineWidth(1);
  // After AddPage, canvas_ draws on the new page.
  doc_.AddPage();
  canvas_->SetRGBFillColor(255);
  canvas_->SetLineWidth(1);
  EXPECT_EQ(test::PageContent(doc_), "/F0 10 Tf\n1 0 0 rg\n1 w\n");
}

TEST_F(CanvasTest, EachPageStartsFromTheDefaultsAndReturningRestoresState) {
  // The first page's dictionary is kept so SetPage can return to it later.
  TPdfDictionary* first = canvas_->GetPage();
  canvas_->SetFont("Times-Roman", 14);
  canvas_->SetLeading(16);
  doc_.AddPage();
  // The new page selects Helvetica 10 again and writes the default leading again when needed.
  EXPECT_EQ(test::PageContent(doc_), "/F0 10 Tf\n");
  // The new page's leading is back at its default of 0.
  EXPECT_EQ(canvas_->Attribute().Leading(), 0);
  canvas_->SetLeading(16);
  EXPECT_EQ(test::PageContent(doc_), "/F0 10 Tf\n16 TL\n");
  // Fonts are entered per page: the new page uses only F0, so F1 from the first page is not in its
  // resources.
  TPdfDictionary* fonts = canvas_->GetPage()->PdfDictionaryByName("Resources")->PdfDictionaryByName("Font");
  EXPECT_NE(fonts->ValueByName("F0"), nullptr);
  EXPECT_EQ(fonts->ValueByName("F1"), nullptr);

  // Returning to the first page brings back its font, size and leading, so the repeated SetFont
  // writes nothing.
  canvas_->SetPage(first);
  EXPECT_EQ(canvas_->Attribute().Font()->Name(), "Times-Roman");
  EXPECT_EQ(canvas_->Attribute().FontSize(), 14);
  EXPECT_EQ(canvas_->Attribute().Leading(), 16);
  canvas_->SetFont("Times-Roman", 14);
  EXPECT_EQ(test::PageContent(doc_), "/F0 10 Tf\n/F1 14 Tf\n16 TL\n");
}

TEST_F(CanvasTest, RefusedValuesKeepTheOldValueAndWriteNothing) {
  struct Case {
    const char* message;
    std::function<void()> call;
  };
  // The messages are compared word for word, including the method name each check reports.
  const Case cases[] = {
      {"SetWordSpace --invalid word space", [&] { canvas_->SetWordSpace(-0.5f); }},
      {"SetCharSpace --invalid char space", [&] { canvas_->SetCharSpace(-31); }},
      {"SetCharSpace --invalid char space", [&] { canvas_->SetCharSpace(301); }},
      {"SetCharSpace --invalid font size", [&] { canvas_->SetFont("Arial", 300.5f); }},
      {"SetCharSpace --invalid font size", [&] { canvas_->SetFont("Arial", -1); }},
      {"SetCharSpace --invalid font size", [&] { canvas_->SetFont("Arial", 0.0f / 0.0f); }},
      {"SetHorizontalScaling --invalid font size", [&] { canvas_->SetHorizontalScaling(9); }},
      {"SetHorizontalScaling --invalid font size", [&] { canvas_->SetHorizontalScaling(301); }},
      {"SetLeading --invalid font size", [&] { canvas_->SetLeading(-1); }},
      {"SetLeading --invalid font size", [&] { canvas_->SetLeading(300.01f); }},
      {"DrawXObject --XObject not found: Logo", [&] { canvas_->DrawXObject(0, 0, 1, 1, "Logo"); }},
      {"DrawXObjectEx --XObject not found: Logo",
       [&] { canvas_->DrawXObjectEx(0, 0, 1, 1, 0, 0, 1, 1, "Logo"); }},
  };
  // Each call must throw EPdfInvalidValue; a call that returns is a failure, and any other
  // exception type escapes and fails the test.
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no failure for: " << c.message;
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(Written(), "");
  // The font size and character spacing are still the page defaults after the refusals.
  EXPECT_EQ(canvas_->Attribute().FontSize(), 10);
  EXPECT_EQ(canvas_->Attribute().CharSpace(), 0);
  // The limits themselves are accepted.
  canvas_->SetCharSpace(-30);
  canvas_->SetLeading(300);
  canvas_->SetFont("Arial", 300);
  EXPECT_EQ(Written(), "-30 Tc\n300 TL\n/F0 300 Tf\n");
  // The refusals left nothing that would spoil the file.
  test::TempDir dir;
  const auto path = dir.File("refused.pdf");
  {
    TPdfFileStream stream(path.string());
    doc_.SaveToStream(stream);
    stream.Close();
  }
  // An empty result from the readers counts as a valid file.
  EXPECT_EQ(test::ValidateWithReaders(path), "");
}

TEST_F(CanvasTest, ALineOfNumbersMixesOrdinaryAndFarOffValues) {
  // Values beyond any page take the slower general form; their line reads the same way.
  canvas_->MoveTo(1e20, -2.255);
  canvas_->Concat(1, 0, 0, 1, std::numeric_limits<double>::quiet_NaN(), 90000000000000.0);
  canvas_->LineTo(0.004, -0.005);
  // 1e20 prints as a whole number, -2.255 rounds to -2.26, NaN prints 0, 0.004 rounds to 0 and
  // -0.005 to -0.01.
  EXPECT_EQ(Written(), "100000000000000000000 -2.26 m\n1 0 0 1 0 90000000000000 cm\n0 -0.01 l\n");
}

TEST_F(CanvasTest, RepeatedNumbersAreWrittenAlikeEveryTime) {
  // Rows of a page repeat their column edges and baselines; values that differ in their last
  // bits or only in sign must not be taken for each other.
  std::vector<double> values;
  for (int i = 0; i < 300; ++i) values.push_back(i * 0.37 - 50);
  values.insert(values.end(), {0.0, -0.0, 756.35, std::nextafter(756.35, 1000.0), 1e12 + 0.5, -1e12 - 0.5,
                               123456.78, -123456.78});
  std::string expected;
  for (int pass = 0; pass < 3; ++pass)
    for (double v : values) {
      canvas_->MoveTo(v, -v);
      // The expectation comes from FormatContentNumber itself, so the test checks that all three
      // passes write every value the same way.
      expected += FormatContentNumber(v) + " " + FormatContentNumber(-v) + " m\n";
    }
  EXPECT_EQ(Written(), expected);
}

TEST_F(CanvasTest, MeasuresWithTheFontWidths) {
  // At Helvetica 10 "Hello" measures 22.78; MeasureText counts the characters that fit, so 22.7
  // leaves out "o" and 7.2 is narrower than "H".
  EXPECT_NEAR(canvas_->TextWidth("Hello"), 22.78, 1e-4);
  EXPECT_EQ(FormatContentNumber(canvas_->TextWidth("Hello")), "22.78");
  EXPECT_EQ(canvas_->MeasureText("Hello", 22.78f), 5);
  EXPECT_EQ(canvas_->MeasureText("Hello", 22.7f), 4);
  EXPECT_EQ(canvas_->MeasureText("Hello", 7.2f), 0);
  // Word space counts for every space but a last one; char space joins characters only.
  canvas_->SetWordSpace(5);
  canvas_->SetCharSpace(1);
  EXPECT_NEAR(canvas_->TextWidth("a b "), 5.56f + 1 + 2.78f + 5 + 1 + 5.56f + 1 + 2.78f, 1e-4);
  // Codes without a width (controls, no-break space, soft hyphen) advance by nothing, not even
  // the character spacing.
  EXPECT_NEAR(canvas_->TextWidth(std::string("\t\xA0\xAD") + "a"), 5.56f, 1e-4);
  canvas_->SetHorizontalScaling(50);
  // Horizontal scaling halves the glyph widths but not the character spacing: the four gaps
  // between the five letters add 1 each.
  EXPECT_NEAR(canvas_->TextWidth("Hello"), 22.78f / 2 + 4, 1e-4);
}

TEST_F(CanvasTest, SingleLineWiderThanItsRectangleIsCutWithoutANewLine) {
  // The rectangle is {left, top, right, bottom}: 30 wide, so "Hello " (22.78 + 2.78 = 25.56) fits
  // and "world" does not; at size 10 the first baseline lies 8.5 below the top.
  canvas_->TextRect({100, 700, 130, 650}, "Hello world", false);
  EXPECT_EQ(Written(), "BT\n100 691.5 Td\n(Hello ) Tj\nET\n");
}

TEST_F(CanvasTest, AStrokedLineIsItsFourOperators) {
  canvas_->StrokeLine(36, 742, 83.5, 742);
  canvas_->StrokeLine(1e15, 1, -2.255, 0);  // far off: the general number form
  EXPECT_EQ(Written(), "36 742 m\n83.5 742 l\nS\nn\n1000000000000000 1 m\n-2.26 0 l\nS\nn\n");
}

TEST_F(CanvasTest, SingleLinesWriteTheSameOperatorsWhateverTheirText) {
  // An empty line still opens and closes its text object; a line far off the page takes the
  // general number form; special bytes are escaped.
  canvas_->TextRect({100, 700, 300, 650}, "", false);
  canvas_->TextRect({1e15, 700, 1e15 + 200, 650}, "a", false);
  // 20.5 - 8.5 gives the baseline at 12.
  canvas_->TextRect({10, 20.5, 200, 0}, "(x)\\", false);
  EXPECT_EQ(Written(),
            "BT\n100 691.5 Td\nET\n"
            "BT\n1000000000000000 691.5 Td\n(a) Tj\nET\n"
            "BT\n10 12 Td\n(\\(x\\)\\\\) Tj\nET\n");
}

TEST_F(CanvasTest, WordWrapBreaksBeforeAWordThatWouldPassTheRightEdge) {
  canvas_->SetLeading(12);
  // "Hello Hello " takes 2 × 25.56 = 51.12 of the 60 points; one more "Hello" would reach 73.9, so
  // it goes to the next line after T*.
  canvas_->TextRect({0, 100, 60, 0}, "Hello Hello Hello", true);
  EXPECT_EQ(Written(), "12 TL\nBT\n0 91.5 Td\n(Hello Hello ) Tj\nT*\n(Hello) Tj\nET\n");
}

TEST_F(CanvasTest, CrLfBreaksLinesUntilTheBottomIsReached) {
  canvas_->SetLeading(12);
  // Tall enough for three lines: each new line lowers the top by 12; the fourth would leave
  // less than one font size (10) above the bottom.
  canvas_->TextRect({0, 100, 200, 66}, "one\r\ntwo\r\n\r\nfour\r\nfive", false);
  // The empty third line writes no Tj but still moves down with its own T*.
  EXPECT_EQ(Written(), "12 TL\nBT\n0 91.5 Td\n(one) Tj\nT*\n(two) Tj\nT*\nT*\nET\n");
}

TEST_F(CanvasTest, FirstLineIsWrittenEvenInALowRectangle) {
  // The rectangle is only 2 points high, yet its first line is still written, even when that line
  // is empty.
  canvas_->TextRect({0, 100, 200, 98}, "tiny", true);
  EXPECT_EQ(Written(), "BT\n0 91.5 Td\n(tiny) Tj\nET\n");
  canvas_->TextRect({0, 100, 200, 98}, "", true);
  EXPECT_EQ(Written(), "BT\n0 91.5 Td\n(tiny) Tj\nET\nBT\n0 91.5 Td\nET\n");
}

TEST_F(CanvasTest, DrawsXObjectsAndEntersThemInThePageResources) {
  TPdfBitmap bitmap(2, 2, TPdfPixelFormat::pf24Bit);
  doc_.AddImage("Logo", std::unique_ptr<TPdfObject>(
                            CreatePdfImage("Pdf-Bitmap", bitmap, doc_.ObjectMgr())));
  canvas_->DrawXObject(10, 20, 30, 40, "Logo");
  canvas_->DrawXObjectEx(10, 20, 30, 40, 11, 21, 5, 6, "Logo");
  // DrawXObjectEx clips to its second rectangle with "re W n" before scaling, all inside its own
  // q/Q.
  EXPECT_EQ(Written(),
            "q\n30 0 0 40 10 20 cm\n/Logo Do\nQ\nq\n11 21 5 6 re\nW\nn\n30 0 0 40 10 20 cm\n"
            "/Logo Do\nQ\n");
  TPdfDictionary* xObjects =
      canvas_->GetPage()->PdfDictionaryByName("Resources")->PdfDictionaryByName("XObject");
  // The page's XObject resource holds the same object that the document keeps under "Logo".
  EXPECT_EQ(xObjects->ValueByName("Logo"), doc_.GetXObject("Logo"));
}

TEST_F(CanvasTest, PageSizeReplacesTheMediaBox) {
  canvas_->SetPageWidth(595);
  canvas_->SetPageHeight(841);
  std::string box;
  canvas_->GetPage()->PdfArrayByName("MediaBox")->WriteValueToStream(box);
  // The width and height replace the MediaBox's last two numbers.
  EXPECT_EQ(box, "[0 0 595 841 ]");
}

TEST(DetachedCanvasTest, MeasuresButWritesNothing) {
  // Built with true, the document gives a canvas that measures text but writes no content.
  TPdfDoc doc(true);
  doc.NewDoc();
  doc.AddPage();
  TPdfCanvas* canvas = doc.GetCanvas();
  canvas->SetFont("Times-Roman", 20);
  canvas->TextRect({0, 100, 50, 0}, "words to lay out", true);
  EXPECT_EQ(test::PageContent(doc), "");
  // Times-Roman widths of 944 for "W" and 444 for "a" per 1000 units, scaled to size 20.
  EXPECT_NEAR(canvas->TextWidth("Wa"), (944 + 444) * 20 / 1000.0, 1e-4);
}

}  // namespace
}  // namespace ll::pdf
