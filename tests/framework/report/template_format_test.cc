/*
 * Tests the report template text format and template files. ParseTemplate and WriteTemplate must
 * round-trip to identical canonical text. Each damaged template must be refused with an
 * ETemplateError naming the line at fault. TfrReport::LoadFromFile must report a missing or
 * damaged file as EFOpenError and keep the template it already held. The round-trip tests compare
 * written text rather than structs, so any property the writer drops or the reader misreads shows
 * up as a text difference.
 */
#include "framework/report/template_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/report/report.h"
#include "report_test_support.h"

namespace ll::report {
namespace {

TEST(TemplateFormat, WrittenTextReadsBackToTheSameTemplate) {
  TfrTemplate t = ParseTemplate(test::InvoiceTemplate());
  std::string once = WriteTemplate(t);
  TfrTemplate again = ParseTemplate(once);
  // Comparing against `once` rather than the source text lets the source be in a non-canonical
  // form; only the second write must match the first.
  EXPECT_EQ(WriteTemplate(again), once);
  ASSERT_EQ(again.Bands.size(), 6u);
  EXPECT_EQ(again.Title, "Invoice");
  EXPECT_EQ(again.Bands[1].Type, TfrBandType::PageHeader);
  EXPECT_FALSE(again.Bands[1].OnFirstPage);
  // Band 3 and object 2 depend on the layout of test::InvoiceTemplate(), so reordering that
  // template breaks these indexes.
  const TfrView& amount = again.Bands[3].Objects[2];
  EXPECT_EQ(amount.Name, "Amount");
  EXPECT_EQ(amount.Align, TfrAlign::Right);
  EXPECT_EQ(amount.DisplayFormat, "#,##0.00");
  EXPECT_EQ(amount.Memo, std::vector<std::string>{"[DB_Items.\"SubTotal\"]"});
}

TEST(TemplateFormat, EveryPropertySurvivesWritingAndReading) {
  TfrTemplate t;
  t.Page.PaperName = "Letter";
  t.Page.Landscape = true;
  // Only Width is checked afterwards, so the test holds whatever PaperSize stores.
  PaperSize("Letter", t.Page.Height, t.Page.Width);
  t.Page.MarginLeft = 10;
  TfrBand b;
  b.Type = TfrBandType::GroupHeader;
  b.Condition = "DB_Reports.\"Customer\"";
  b.RepeatOnNewPage = false;
  b.Stretch = true;
  b.Split = false;
  TfrView m;
  // The quoted name, a negative X, and memo lines with leading blanks, an empty line and a '|'
  // exercise the writer's quoting and the reader's memo-line handling.
  m.Name = "Quote \"me\"";
  m.X = -5;
  m.Y = 7;
  m.Width = 100;
  m.Height = 20;
  m.FillColor = 0x00332211;
  // FrameTyp is a bit set, and combining two flags checks that combinations survive, not only
  // single values.
  m.FrameTyp = kfrFrameLeft | kfrFrameBottom;
  m.FrameStyle = 3;
  m.FrameWidth = 2.5;
  m.FrameColor = 0x00FF0000;
  m.Font = {"Times New Roman", 11.5, true, true, true, 0x0000FF00};
  m.Align = TfrAlign::Center;
  m.WordWrap = false;
  m.Stretch = true;
  m.DisplayFormat = "date:dd MMM yyyy";
  m.HideZero = true;
  m.Memo = {"  two leading blanks", "", "[a] | b"};
  b.Objects.push_back(m);
  TfrView p;
  p.Kind = TfrObjectKind::Picture;
  p.PictureFile = "logo.bmp";
  p.KeepAspect = false;
  b.Objects.push_back(p);
  TfrView s;
  s.Kind = TfrObjectKind::Shape;
  s.Shape = TfrShapeKind::Ellipse;
  b.Objects.push_back(s);
  TfrView c;
  c.Kind = TfrObjectKind::CheckBox;
  c.Expression = "DB_Invoice.\"Open\"";
  c.Checked = true;
  b.Objects.push_back(c);
  t.Bands.push_back(b);

  std::string text = WriteTemplate(t);
  TfrTemplate back = ParseTemplate(text);
  EXPECT_EQ(WriteTemplate(back), text);
  EXPECT_TRUE(back.Page.Landscape);
  EXPECT_EQ(back.Page.Width, t.Page.Width);
  const TfrView& m2 = back.Bands[0].Objects[0];
  EXPECT_EQ(m2.Name, m.Name);
  EXPECT_EQ(m2.FillColor, m.FillColor);
  EXPECT_EQ(m2.FrameTyp, m.FrameTyp);
  EXPECT_EQ(m2.FrameStyle, 3);
  EXPECT_EQ(m2.FrameWidth, 2.5);
  EXPECT_EQ(m2.FrameColor, m.FrameColor);
  EXPECT_EQ(m2.Font.Name, "Times New Roman");
  EXPECT_EQ(m2.Font.Size, 11.5);
  EXPECT_EQ(m2.Font.Color, 0x0000FF00);
  EXPECT_EQ(m2.Memo, m.Memo);
  EXPECT_EQ(back.Bands[0].Condition, b.Condition);
  EXPECT_EQ(back.Bands[0].Objects[2].Shape, TfrShapeKind::Ellipse);
  EXPECT_TRUE(back.Bands[0].Objects[3].Checked);
}

TEST(TemplateFormat, ColoursAreWrittenAsRedGreenBlue) {
  TfrTemplate t = ParseTemplate("ledgerlark-report 1\nband Summary height=10\n  rect fill=#FF8000\nend\n");
  // The text #FF8000 reads back as 0x000080FF: red FF lands in the low byte and blue 00 in the
  // third. The stored value is byte-reversed against the text, and writing reverses it again.
  EXPECT_EQ(t.Bands[0].Objects[0].FillColor, 0x000080FF);
  EXPECT_NE(WriteTemplate(t).find("fill=#FF8000"), std::string::npos);
}

struct DamagedCase {
  const char* name;
  const char* text;
  int line;
};

class DamagedTemplate : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTemplate, IsRefusedNamingTheLine) {
  try {
    ParseTemplate(GetParam().text);
    // Reaching this line means damaged text was accepted.
    FAIL() << "accepted";
  } catch (const ETemplateError& e) {
    EXPECT_EQ(e.Line(), GetParam().line) << e.what();
  }
}

const DamagedCase kDamaged[] = {
    {"empty", "", 1},
    {"not_a_template", "hello world\n", 1},
    {"future_version", "ledgerlark-report 2\n", 1},
    {"band_without_end", "ledgerlark-report 1\nband Summary height=5\n  memo x=0\n", 2},
    {"unknown_band", "ledgerlark-report 1\nband Footer height=5\nend\n", 2},
    {"unknown_key", "ledgerlark-report 1\nband Summary height=5\n  memo x=0 colour=#000000\nend\n", 3},
    {"bad_colour", "ledgerlark-report 1\nband Summary\n  memo fill=red\nend\n", 3},
    {"unterminated_quote", "ledgerlark-report 1\ntitle text=\"abc\n", 2},
    {"text_outside_memo", "ledgerlark-report 1\nband Summary\n  rect\n  | text\nend\n", 4},
    {"group_without_condition", "ledgerlark-report 1\nband GroupHeader height=5\nend\n", 2},
    {"margins_fill_page", "ledgerlark-report 1\npage margins=400,0,400,0\n", 2},
    {"coordinate_too_large", "ledgerlark-report 1\nband Summary\n  memo x=99999999\nend\n", 3},
    {"negative_width", "ledgerlark-report 1\nband Summary\n  memo w=-1\nend\n", 3},
    {"font_size_zero", "ledgerlark-report 1\nband Summary\n  memo size=0\nend\n", 3},
    {"repeated_key", "ledgerlark-report 1\nband Summary\n  memo x=1 x=2\nend\n", 3},
    {"nan", "ledgerlark-report 1\nband Summary\n  memo size=nan\nend\n", 3},
    {"second_page_line", "ledgerlark-report 1\npage\npage\n", 3},
};

// The lambda makes each case's name its test name, so the names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedTemplate, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateFile, MissingFileGivesTheFileOpenError) {
  TfrReport report;
  std::string name = (std::filesystem::temp_directory_path() / "no_such_dir_x" / "INVOICE.FRF").string();
  try {
    report.LoadFromFile(name);
    FAIL();
  } catch (const EFOpenError& e) {
    // The comparison is exact, so the whole message text, the system wording included, must match.
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + name + "\". The system cannot find the file specified.");
  }
}

TEST(TemplateFile, DamagedFileGivesTheFileOpenErrorAndKeepsTheLoadedTemplate) {
  // The process id keeps concurrent runs from sharing files.
  auto dir = std::filesystem::temp_directory_path() / ("ll_report_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string good = (dir / "GOOD.FRF").string(), bad = (dir / "BAD.FRF").string();
  { std::ofstream(good) << test::InvoiceTemplate(); }
  { std::ofstream(bad) << test::InvoiceTemplate().substr(0, 300); }
  // BAD.FRF holds only the first 300 characters of the same template, cut off partway.
  TfrReport report;
  report.LoadFromFile(good);
  try {
    report.LoadFromFile(bad);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + bad + "\""), std::string::npos);
    // The file-open error must also mention a line, carrying the parse failure's position.
    EXPECT_NE(std::string(e.what()).find("line"), std::string::npos);
  }
  // The failed load left the six bands from GOOD.FRF in place.
  EXPECT_EQ(report.Template().Bands.size(), 6u);
  // Saving writes the same canonical text it reads.
  std::string saved = (dir / "SAVED.FRF").string();
  report.SaveToFile(saved);
  TfrReport again;
  again.LoadFromFile(saved);
  EXPECT_EQ(WriteTemplate(again.Template()), WriteTemplate(report.Template()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ll::report
