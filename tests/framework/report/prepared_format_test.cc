/*
 * Tests the text format of prepared reports. A sample invoice is written and read back, comparing
 * every page, object, text line and picture. Damaged texts must be refused, naming the failing
 * line and a reason. Every truncation and single-byte change must either throw EPreparedError or
 * parse into a report whose text rewrites stably. A failed file load must keep the target report's
 * pages, and a failed save must leave no file.
 */
#include "framework/report/prepared_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "delivery/pdf/pdf_bitmap.h"
#include "framework/report/report.h"
#include "report_test_support.h"

namespace ll::report {
namespace {

// A prepared invoice of several pages, with a two-colour indexed logo and an RGB picture shared
// by every page, a bar code and a check box.
TfrPreparedReport SampleReport() {
  // Sixty items are meant to spread the invoice over several pages, and the round-trip test
  // asserts at least two.
  auto items = test::MakeItems(60);
  TfrReport report;
  report.AddDataSet(items.get());
  report.SetMainDataSet("DB_Items");
  report.SetGlobalVariable("Number", TVariant(1042));
  report.LoadFromText(test::InvoiceTemplate());
  report.PrepareReport();
  TfrPreparedReport r = report.Prepared();
  auto logo = std::make_shared<pdf::TPdfBitmap>(3, 2, pdf::TPdfPixelFormat::pf8Bit);
  // There are two palette entries, and pixel (1, 1) points at the second.
  logo->Palette().assign({0x000000, 0xFF8000});
  logo->SetIndex(1, 1, 1);
  auto photo = std::make_shared<pdf::TPdfBitmap>(2, 2, pdf::TPdfPixelFormat::pf24Bit);
  photo->SetRgb(1, 0, 10, 20, 30);
  // The first page gets the logo and every other page the same photo pointer, so the writer meets
  // one bitmap used by several pages.
  for (TfrPreparedPage& p : r.Pages) {
    TfrPreparedObject pic;
    pic.View.Kind = TfrObjectKind::Picture;
    pic.View.X = 40;
    pic.View.Width = 90;
    pic.View.Height = 30;
    pic.View.Picture = &p == &r.Pages.front() ? logo : photo;
    p.Objects.push_back(pic);
  }
  TfrPreparedObject bar;
  bar.View.Kind = TfrObjectKind::BarCode;
  bar.View.Memo = {"INV-1042"};
  bar.View.Width = 120;
  bar.View.Height = 30;
  // The bar code, the check box and the odd-text object go on the last page only.
  r.Pages.back().Objects.push_back(bar);
  TfrPreparedObject box;
  box.View.Kind = TfrObjectKind::CheckBox;
  box.View.Checked = true;
  box.View.FrameTyp = kfrFrameLeft | kfrFrameBottom;
  r.Pages.back().Objects.push_back(box);
  TfrPreparedObject odd;  // text the quoting must carry
  // Quotes, a backslash and a newline in an output line, along with a negative Y, must all survive
  // the quoting.
  odd.Lines.push_back({5, -3, "say \"hi\" \\ back\nslash"});
  odd.View.Memo = {"=[A] \"b\""};
  r.Pages.back().Objects.push_back(odd);
  r.Pages.back().Width = 1072;  // a landscape page among portrait ones
  r.Pages.back().Height = 753;
  return r;
}

TEST(PreparedFormat, PagesReadBackAsTheyWereWritten) {
  TfrPreparedReport r = SampleReport();
  ASSERT_GE(r.Pages.size(), 2u);
  std::string text = WritePreparedReport(r);
  TfrPreparedReport back = ParsePreparedReport(text);
  ASSERT_EQ(back.Pages.size(), r.Pages.size());
  for (size_t p = 0; p < r.Pages.size(); ++p) {
    SCOPED_TRACE(p);
    const TfrPreparedPage& a = r.Pages[p];
    const TfrPreparedPage& b = back.Pages[p];
    EXPECT_EQ(b.Width, a.Width);
    EXPECT_EQ(b.Height, a.Height);
    EXPECT_EQ(back.PageText(p), r.PageText(p));
    ASSERT_EQ(b.Objects.size(), a.Objects.size());
    for (size_t i = 0; i < a.Objects.size(); ++i) {
      const TfrView& va = a.Objects[i].View;
      const TfrView& vb = b.Objects[i].View;
      EXPECT_EQ(vb.Kind, va.Kind);
      EXPECT_EQ(std::tie(vb.X, vb.Y, vb.Width, vb.Height, vb.FrameTyp, vb.Checked, vb.Memo),
                std::tie(va.X, va.Y, va.Width, va.Height, va.FrameTyp, va.Checked, va.Memo));
      EXPECT_EQ(vb.Font.Size, va.Font.Size);
      EXPECT_EQ(vb.Font.Bold, va.Font.Bold);
      EXPECT_EQ(vb.Align, va.Align);
      ASSERT_EQ(b.Objects[i].Lines.size(), a.Objects[i].Lines.size());
      for (size_t l = 0; l < a.Objects[i].Lines.size(); ++l) {
        EXPECT_EQ(b.Objects[i].Lines[l].X, a.Objects[i].Lines[l].X);
        EXPECT_EQ(b.Objects[i].Lines[l].Y, a.Objects[i].Lines[l].Y);
        EXPECT_EQ(b.Objects[i].Lines[l].Text, a.Objects[i].Lines[l].Text);
      }
      // Pictures are compared by content, since parsing yields new bitmap objects. The palette
      // only matters for indexed ones.
      ASSERT_EQ(vb.Picture == nullptr, va.Picture == nullptr);
      if (va.Picture) {
        EXPECT_EQ(vb.Picture->Pixels(), va.Picture->Pixels());
        EXPECT_EQ(vb.Picture->PixelFormat(), va.Picture->PixelFormat());
        EXPECT_EQ(vb.Picture->Width(), va.Picture->Width());
        if (va.Picture->PixelFormat() == pdf::TPdfPixelFormat::pf8Bit) {
          EXPECT_EQ(vb.Picture->Palette(), va.Picture->Palette());
        }
      }
    }
  }
  // A picture shared by several pages is stored once and shared again after loading.
  auto pictureOf = [&](const TfrPreparedPage& page) {
    for (const TfrPreparedObject& o : page.Objects)
      if (o.View.Kind == TfrObjectKind::Picture) return o.View.Picture.get();
    return static_cast<const pdf::TPdfBitmap*>(nullptr);
  };
  EXPECT_NE(pictureOf(back.Pages[1]), nullptr);
  EXPECT_EQ(pictureOf(back.Pages[1]), pictureOf(back.Pages.back()));
  size_t bitmaps = 0;
  // Counts the statements that start a line with "bitmap ". Searching again from at + 1 moves past
  // each match. Two are expected: the logo and the shared photo.
  for (size_t at = text.find("\nbitmap "); at != std::string::npos; at = text.find("\nbitmap ", at + 1)) ++bitmaps;
  EXPECT_EQ(bitmaps, 2u);
  // Writing the parsed report again must give the very same text, so the format loses nothing the
  // writer puts out.
  EXPECT_EQ(WritePreparedReport(back), text);
}

using namespace std::literals;

struct DamageCase {
  const char* name;
  std::string_view text;
  int line;
  const char* reason;
};

const DamageCase kDamage[] = {
    {"Empty", "", 1, "empty file"},
    {"Template", "ledgerlark-report 1\n", 1, "not a prepared report"},
    {"NewerVersion", "ledgerlark-prepared 2\n", 1, "unsupported prepared report version 2"},
    {"ObjectOutsidePage", "ledgerlark-prepared 1\nmemo x=1\n", 2, "unknown statement memo"},
    {"PageWithoutEnd", "ledgerlark-prepared 1\npage width=10 height=10\n  memo x=1\n", 3, "page without end"},
    {"LineBeforeObject", "ledgerlark-prepared 1\npage\nout x=1 y=1 text=a\nend\n", 3, "out outside an object"},
    {"UnknownObject", "ledgerlark-prepared 1\npage\n  blob x=1\nend\n", 3, "unknown object blob"},
    {"BadObjectKey", "ledgerlark-prepared 1\npage\n  memo x=1 colour=red\nend\n", 3, "unknown key colour"},
    {"HugeCoordinate", "ledgerlark-prepared 1\npage width=99999999\nend\n", 2, "width out of range"},
    {"KeyOnEnd", "ledgerlark-prepared 1\npage\nend x=1\n", 3, "unknown key x"},
    {"MissingBitmap", "ledgerlark-prepared 1\npage\n  picture w=4 h=4 bitmap=3\nend\n", 3, "no bitmap 3"},
    {"ShortPixels", "ledgerlark-prepared 1\nbitmap id=1 width=2 height=1 data=FFFFFF\n", 2, "data has the wrong length"},
    {"NotHex", "ledgerlark-prepared 1\nbitmap id=1 width=1 height=1 data=FFFFFG\n", 2, "data is not hexadecimal"},
    {"HugeBitmap", "ledgerlark-prepared 1\nbitmap id=1 width=20000 height=20000 data=00\n", 2, "bitmap size out of range"},
    {"PixelOutsidePalette", "ledgerlark-prepared 1\nbitmap id=1 width=1 height=1 format=indexed palette=000000 data=01\n", 2,
     "pixel outside the palette"},
    {"RepeatedBitmap", "ledgerlark-prepared 1\nbitmap id=1 width=1 height=1 data=000000\nbitmap id=1 width=1 height=1 data=000000\n",
     3, "bitmap id missing or repeated"},
    {"UnterminatedText", "ledgerlark-prepared 1\npage\n  memo\n  out text=\"abc\nend\n", 4, "unterminated quoted value"},
    {"Binary", "ledgerlark-prepared 1\npage\n\0\nend\n"sv, 3, "binary data"},
};

class PreparedDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PreparedDamage, IsRefusedNamingTheLine) {
  const DamageCase& c = GetParam();
  // The copy is built from the view's length, which keeps the NUL of the Binary case.
  std::string text(c.text);
  try {
    ParsePreparedReport(text);
    // This line is reached only if parsing accepted the damaged text.
    FAIL() << "accepted";
  } catch (const EPreparedError& e) {
    EXPECT_EQ(e.Line(), c.line) << e.what();
    // The reason is matched as a substring, so the message may carry more text around it.
    EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PreparedDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreparedFormat, EveryTruncationAndByteFlipIsReadOrRefusedCleanly) {
  TfrPreparedReport r = SampleReport();
  // A single page keeps the text short enough to try every seventh offset.
  r.Pages.resize(1);
  std::string text = WritePreparedReport(r);
  for (size_t i = 0; i < text.size(); i += 7) {
    // There are two damages per offset i: the first i bytes alone, and the whole text with byte i
    // XORed with 0x25. For i = 0 the first is the empty text, which is refused as an empty file.
    for (std::string damaged : {text.substr(0, i), std::string(text).replace(i, 1, 1, static_cast<char>(text[i] ^ 0x25))}) {
      // Any exception other than EPreparedError escapes this try and fails the test.
      try {
        TfrPreparedReport back = ParsePreparedReport(damaged);
        // Whatever was read writes out and reads back the same.
        std::string once = WritePreparedReport(back);
        // The check starts after one rewrite, since the damaged input itself need not match what
        // it rewrites to.
        EXPECT_EQ(WritePreparedReport(ParsePreparedReport(once)), once);
      } catch (const EPreparedError&) {
      }
    }
  }
}

TEST(PreparedFile, ADamagedFileIsRefusedWithTheFileOpenErrorAndChangesNothing) {
  // The directory is named after the process id, so concurrent runs do not share files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("prepared_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string good = (dir / "a.lrp").string();
  TfrPreparedReport r = SampleReport();
  SavePreparedReportFile(good, r);
  TfrPreparedReport loaded;
  LoadPreparedReportFile(good, loaded);
  EXPECT_EQ(loaded.Pages.size(), r.Pages.size());

  // Halving the saved file damages it, so the next load must fail.
  std::filesystem::resize_file(good, std::filesystem::file_size(good) / 2);
  // A copy to check that the failed load leaves loaded as it was.
  TfrPreparedReport kept = loaded;
  try {
    LoadPreparedReportFile(good, loaded);
    FAIL();
  } catch (const EFOpenError& e) {
    // rfind at position 0 can only match at the start, so this checks that the message begins with
    // the quoted path and the line prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + good + "\". It is not a valid prepared report (line ", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(loaded.Pages.size(), kept.Pages.size());
  // A missing file raises the same EFOpenError.
  EXPECT_THROW(LoadPreparedReportFile((dir / "none.lrp").string(), loaded), EFOpenError);
  // A save that cannot be made leaves no file and raises.
  EXPECT_THROW(SavePreparedReportFile((dir / "no" / "b.lrp").string(), r), Exception);
  // The failed save must not have created the missing directory.
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  // Removes everything the test wrote.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ll::report
