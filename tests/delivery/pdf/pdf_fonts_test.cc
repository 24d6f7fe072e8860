// The standard fonts: their dictionaries, their widths, and agreement with an independent
// reader's metrics (poppler's word boxes from pdftotext -bbox).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_doc.h"
#include "delivery/pdf/pdf_fonts.h"
#include "tests/delivery/pdf/pdf_test_support.h"

namespace ll::pdf {
namespace {

// The registered font name, the base font it must write, and the widths of three character codes.
struct FontCase {
  const char* name;
  const char* baseFont;
  int space, quote, euro;  // codes 32, 39 and 128; 0 where the test does not pin the value
};

// Registered names map onto the standard base fonts: FixedWidth onto Courier, Arial onto
// Helvetica, and their italics onto the Oblique faces.
const FontCase kFonts[] = {
    {"FixedWidth", "Courier", 600, 600, 600},
    {"FixedWidth-Bold", "Courier-Bold", 600, 600, 600},
    {"FixedWidth-Italic", "Courier-Oblique", 600, 600, 600},
    {"FixedWidth-BoldItalic", "Courier-BoldOblique", 600, 600, 600},
    {"Arial", "Helvetica", 278, 191, 556},
    {"Arial-Bold", "Helvetica-Bold", 278, 238, 556},
    {"Arial-Italic", "Helvetica-Oblique", 278, 191, 556},
    {"Arial-BoldItalic", "Helvetica-BoldOblique", 278, 238, 556},
    {"Times-Roman", "Times-Roman", 250, 180, 500},
    {"Times-Bold", "Times-Bold", 250, 0, 500},
    {"Times-Italic", "Times-Italic", 250, 0, 500},
    {"Times-BoldItalic", "Times-BoldItalic", 250, 0, 500},
};

// gtest uses this to name a failing case by its font.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class FontTest : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override { doc_.NewDoc(); }
  TPdfDoc doc_;
};

TEST_P(FontTest, DictionaryAndWidths) {
  const FontCase& c = GetParam();
  TPdfFont* font = doc_.GetFont(c.name);
  std::string dict;
  font->Data()->WriteValueToStream(dict);
  // /Name is F0 because each test asks a fresh document for a single font.
  EXPECT_EQ(dict, std::string("<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding"
                              "\r\n/FirstChar 32\r\n/LastChar 255\r\n/BaseFont /") +
                      c.baseFont + "\r\n/Name /F0\r\n>>");
  EXPECT_EQ(font->CharWidth(32), c.space);
  if (c.quote != 0) {
    EXPECT_EQ(font->CharWidth(39), c.quote);
  }
  EXPECT_EQ(font->CharWidth(128), c.euro);
  // Codes below FirstChar 32 measure 0.
  EXPECT_EQ(font->CharWidth(0), 0);
  EXPECT_EQ(font->CharWidth(31), 0);
  // Only the Courier faces have a 600 space, and they give 600 even for the codes that the
  // proportional faces measure as 0.
  const bool fixed = c.space == 600;
  for (int code : {127, 129, 141, 143, 144, 157, 160, 173}) {
    EXPECT_EQ(font->CharWidth(static_cast<unsigned char>(code)), fixed ? 600 : 0) << code;
  }
  EXPECT_EQ(font->CharWidth('`'), fixed ? 600 : 333);
  // A second request for the same name returns the same font object.
  EXPECT_EQ(doc_.GetFont(c.name), font);  // created once
}

// gtest parameter names may hold only letters, digits and underscores, so '-' becomes '_'.
INSTANTIATE_TEST_SUITE_P(Registered, FontTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(FontRegistryTest, ObliqueHelveticaSharesTheUprightWidths) {
  TPdfDoc doc;
  doc.NewDoc();
  // ASSERT stops at the first code whose widths differ between the upright and oblique face.
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<unsigned char>(c);
    ASSERT_EQ(doc.GetFont("Arial")->CharWidth(code), doc.GetFont("Arial-Italic")->CharWidth(code));
    ASSERT_EQ(doc.GetFont("Arial-Bold")->CharWidth(code),
              doc.GetFont("Arial-BoldItalic")->CharWidth(code));
  }
  // The twelve names of the FontCase table.
  EXPECT_EQ(RegisteredFontNames().size(), 12u);
}

// A word with its bytes above 127 spelled out, for failure messages.
std::string Printable(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 128) {
      out.push_back(ch);
    } else {
      char hex[8];
      // Eight bytes hold "\xFF" and the terminating NUL.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Each word is drawn on its own line in every font; poppler's word boxes must be as wide as our
// measurement says.
TEST(FontMetricsTest, WidthsAgreeWithPoppler) {
  // The words mix bytes above 127, characters that must be escaped in a string, and shapes whose
  // widths differ a lot between fonts.
  const std::vector<std::string> words = {
      "Hello",      "Ledgerlark", "WAVY",          "quote'd", "`grave`", "\x80" "100",
      "\xC5ngstr\xF6m", "(x)",  "a\\b",           "1,234.50", "\x96x\x97", "fi%&@",
      "\xDF\xE6\xFE", "mmmm",   "~{|}"};
  constexpr float kSize = 20;
  TPdfDoc doc;
  doc.NewDoc();
  std::vector<std::pair<std::string, float>> expected;  // font, width, in drawing order
  for (const std::string& fontName : RegisteredFontNames()) {
    // One page per font, so every word on a page is drawn and measured in that font.
    doc.AddPage();
    TPdfCanvas* canvas = doc.GetCanvas();
    canvas->SetFont(fontName, kSize);
    double y = 800;
    for (const std::string& word : words) {
      // None of the words contains a space, so each text object yields exactly one word box.
      canvas->BeginText();
      canvas->MoveTextPoint(50, y);
      canvas->ShowText(word);
      canvas->EndText();
      // Widths are recorded in drawing order; pdftotext lists the boxes page by page in the same
      // order, and the two lists are compared by index.
      expected.emplace_back(fontName + " " + word, canvas->TextWidth(word));
      y -= 40;
    }
  }
  test::TempDir dir;
  const auto path = dir.File("metrics.pdf");
  {
    TPdfFileStream stream(path.string());
    doc.SaveToStream(stream);
    stream.Close();
  }
  ASSERT_EQ(test::ValidateWithReaders(path), "");
  const test::CommandResult bbox = test::RunCommand("pdftotext -bbox '" + path.string() + "' -");
  ASSERT_EQ(bbox.ExitCode, 0) << bbox.Err;
  std::vector<double> widths;
  for (size_t pos = bbox.Out.find("<word xMin=\""); pos != std::string::npos;
       pos = bbox.Out.find("<word xMin=\"", pos + 1)) {
    // 12 and 6 are the lengths of `<word xMin="` and `xMax="`; atof stops at the closing quote.
    const double xMin = std::atof(bbox.Out.c_str() + pos + 12);
    const size_t xMax = bbox.Out.find("xMax=\"", pos);
    widths.push_back(std::atof(bbox.Out.c_str() + xMax + 6) - xMin);
  }
  // Equal counts are checked first; otherwise the comparison by index would pair the wrong words.
  ASSERT_EQ(widths.size(), expected.size());
  for (size_t i = 0; i < widths.size(); ++i) {
    EXPECT_NEAR(widths[i], expected[i].second, 0.01) << Printable(expected[i].first);
  }
}

}  // namespace
}  // namespace ll::pdf
