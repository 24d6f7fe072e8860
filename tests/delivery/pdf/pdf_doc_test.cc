// TPdfDoc: the skeleton, pages, fonts, images, information and catalog, outlines and the
// written file, checked byte by byte and by independent readers.
#include <gtest/gtest.h>

#include <functional>

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_doc.h"
#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_image.h"
#include "tests/delivery/pdf/pdf_test_support.h"

namespace ll::pdf {
namespace {

using test::CheckXref;
using test::FixedNow;

// Fixture: each test starts with a document whose clock is FixedNow and which NewDoc has already
// opened but which has no page yet, so the creation and modification dates the tests expect
// (D:20260304050607) come from this clock.
class DocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.SetClock(FixedNow);
    doc_.NewDoc();
  }
  // Saving does not close the document, so a test may call Save more than once and compare the
  // results.
  std::string Save() {
    TPdfMemoryStream stream;
    doc_.SaveToStream(stream);
    return stream.Data();
  }
  TPdfDoc doc_;
};

// The n-th object's text between "n 0 obj" and "endobj".
std::string ObjectText(const std::string& pdf, int number) {
  // The leading CRLF anchors the match at the start of a line, so searching for object 1 cannot
  // land inside "11 0 obj".
  const std::string head = "\r\n" + std::to_string(number) + " 0 obj\r\n";
  const size_t start = pdf.find(head);
  // An empty result means the object is absent; the first test relies on this to prove there is no
  // object 7.
  if (start == std::string::npos) return {};
  const size_t end = pdf.find("\r\nendobj\r\n", start);
  // The result leaves out the header line and the CRLF before endobj: for "\r\n3 0
  // obj\r\n<<...>>\r\nendobj\r\n" it is "<<...>>".
  return pdf.substr(start + head.size(), end - start - head.size());
}

// Numbering is catalog 1, information 2, page tree 3, page 4, its content 5 and default font F0 6;
// the table has seven entries because it also counts the free entry 0.
TEST_F(DocTest, EmptyOnePageDocumentIsSixObjectsAndASevenEntryTable) {
  doc_.AddPage();
  const std::string pdf = Save();
  // rfind with start position 0 can only match at offset 0, so this checks that the file begins
  // with the header.
  EXPECT_EQ(pdf.rfind("%PDF-1.2 \r\n", 0), 0u);
  EXPECT_EQ(CheckXref(pdf), "");
  EXPECT_EQ(ObjectText(pdf, 1),
            "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>");
  EXPECT_EQ(ObjectText(pdf, 2),
            "<<\r\n/Producer (Folioforge version 0.9)\r\n/CreationDate (D:20260304050607)\r\n"
            "/ModDate (D:20260304050607)\r\n>>");
  EXPECT_EQ(ObjectText(pdf, 3),
            "<<\r\n/Type /Pages\r\n/Kids [4 0 R ]\r\n/Count 1\r\n>>");
  EXPECT_EQ(ObjectText(pdf, 4),
            "<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 596 842 ]\r\n"
            "/Resources <<\r\n/Font <<\r\n/F0 6 0 R\r\n>>\r\n/XObject <<\r\n>>\r\n"
            "/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n/Contents 5 0 R\r\n>>");
  // Length 10 counts exactly "/F0 10 Tf\n"; the newline written before endstream is not counted.
  EXPECT_EQ(ObjectText(pdf, 5),
            "<<\r\n/Length 10\r\n/Filter []\r\n>>\r\nstream\r\n/F0 10 Tf\n\nendstream");
  EXPECT_EQ(ObjectText(pdf, 6),
            "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n"
            "/FirstChar 32\r\n/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>");
  EXPECT_EQ(ObjectText(pdf, 7), "");
  const size_t xref = pdf.find("xref\r\n0 7\r\n");
  ASSERT_NE(xref, std::string::npos);
  // Skipping "xref\r\n0 7\r\n" (11 bytes) and seven 20-byte entries lands on the trailer, and
  // startxref must repeat the byte offset of the "xref" keyword.
  const std::string tail = pdf.substr(xref + 11 + 7 * 20);
  EXPECT_EQ(tail, "trailer\r\n<<\r\n/Size 7\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n" +
                      std::to_string(xref) + "\r\n%%EOF\r\n");
}

TEST_F(DocTest, FontsAndImagesAreNumberedInOrderOfFirstUse) {
  doc_.AddPage();                                  // 4, 5, font F0 = 6
  doc_.GetCanvas()->SetFont("Times-Bold", 12);     // 7 = F1
  TPdfBitmap bitmap(2, 1, TPdfPixelFormat::pf24Bit);
  doc_.AddImage("Logo", std::unique_ptr<TPdfObject>(
                            CreatePdfImage("Pdf-Bitmap", bitmap, doc_.ObjectMgr())));  // 8
  doc_.AddPage();                                  // 9, 10
  // Choosing the same font again on the second page reuses object 7; page 9's resources name both
  // fonts and the image.
  doc_.GetCanvas()->SetFont("Times-Bold", 12);
  doc_.GetCanvas()->DrawXObject(0, 0, 10, 10, "Logo");
  const std::string pdf = Save();
  EXPECT_EQ(CheckXref(pdf), "");
  EXPECT_NE(ObjectText(pdf, 7).find("/BaseFont /Times-Bold\r\n/Name /F1"), std::string::npos);
  // Length 6 is 2 by 1 pixels times three RGB bytes, all zero in a fresh bitmap.
  EXPECT_EQ(ObjectText(pdf, 8),
            "<<\r\n/Length 6\r\n/Filter []\r\n/Type /XObject\r\n/Subtype /Image\r\n"
            "/ColorSpace /DeviceRGB\r\n/Width 2\r\n/Height 1\r\n/BitsPerComponent 8\r\n"
            "/Name /Logo\r\n>>\r\nstream\r\n" + std::string(6, '\0') + "\nendstream");
  EXPECT_NE(ObjectText(pdf, 9).find("/Font <<\r\n/F0 6 0 R\r\n/F1 7 0 R\r\n>>\r\n"
                                    "/XObject <<\r\n/Logo 8 0 R\r\n>>"),
            std::string::npos);
  // Kids keeps the order in which the pages were added.
  EXPECT_NE(ObjectText(pdf, 3).find("/Kids [4 0 R 9 0 R ]\r\n/Count 2"), std::string::npos);
}

TEST_F(DocTest, IndexedImageWritesA256EntryPalette) {
  TPdfBitmap bitmap(3, 2, TPdfPixelFormat::pf8Bit);
  bitmap.Palette() = {0x000000, 0x800000};  // short palettes are padded with black
  // Pixels are written one byte each, row by row, so setting column 2 of row 1 to index 1 makes
  // the sixth and last data byte 1.
  bitmap.SetIndex(2, 1, 1);
  std::unique_ptr<TPdfImage> image(CreatePdfImage("Pdf-Bitmap", bitmap, doc_.ObjectMgr()));
  std::string out;
  image->WriteValueToStream(out);
  // Entry 1 (0x800000) is written as six hex digits, and the third entry is black padding.
  EXPECT_NE(out.find("/ColorSpace [/Indexed /DeviceRGB 255 <000000 800000 000000 "),
            std::string::npos);
  // The explicit length of 24 keeps the embedded NUL bytes; without it the literal would end at
  // the first NUL.
  EXPECT_NE(out.find(std::string("stream\r\n\0\0\0\0\0\1\nendstream", 24)), std::string::npos);
  // Searching from offset 10 passes the dictionary's opening "<<"; each of the 256 palette entries
  // takes six digits and a space, so ">" sits 1 + 256 * 7 bytes after "<".
  EXPECT_EQ(out.substr(out.find('<', 10)).find('>'), 1 + 256 * 7);

  TPdfBitmap noPalette(1, 1, TPdfPixelFormat::pf8Bit);
  noPalette.Palette().clear();
  try {
    CreatePdfImage("Pdf-Bitmap", noPalette, doc_.ObjectMgr());
    FAIL();
  } catch (const EPdfInvalidImageFormat& e) {
    EXPECT_STREQ(e.what(), "failed to get Palette..");
  }
  // A default bitmap is refused too, and an unknown image class name raises EClassNotFound rather
  // than an image error.
  EXPECT_THROW(CreatePdfImage("Pdf-Bitmap", TPdfBitmap(), doc_.ObjectMgr()), EPdfInvalidImageFormat);
  EXPECT_THROW(CreatePdfImage("Pdf-Jpeg", bitmap, doc_.ObjectMgr()), EClassNotFound);
}

// Setting a key again moves it to the end: Title is written after Author's first place is taken
// over by the later set, and ModDate is written last.
TEST_F(DocTest, InformationKeysFollowTheOrderTheyWereLastSet) {
  doc_.AddPage();
  doc_.GetInfo()->SetTitle("T (1)");
  doc_.GetInfo()->SetAuthor("A");
  doc_.GetInfo()->SetTitle("T \\2");
  doc_.GetInfo()->SetAuthor("B");
  const std::string info = ObjectText(Save(), 2);
  // The backslash in "T \2" is written doubled, and the earlier title "T (1)" does not appear at
  // all.
  EXPECT_EQ(info,
            "<<\r\n/Producer (Folioforge version 0.9)\r\n/CreationDate (D:20260304050607)\r\n"
            "/Title (T \\\\2)\r\n/Author (B)\r\n/ModDate (D:20260304050607)\r\n>>");
}

TEST_F(DocTest, CatalogOptions) {
  doc_.AddPage();
  TPdfCatalog* root = doc_.GetRoot();
  root->SetPageLayout(TPdfPageLayout::plTwoColumnLeft);
  root->SetPageMode(TPdfPageMode::pmUseThumbs);
  root->SetNonFullScreenPageMode(TPdfPageMode::pmUseOutlines);
  root->SetViewerPreference({TPdfViewerPreference::vpHideToolbar, TPdfViewerPreference::vpFitWindow});
  // The second call replaces the whole set, so HideToolbar is gone and only FitWindow is written.
  root->SetViewerPreference({TPdfViewerPreference::vpFitWindow});
  TPdfDestination* dest = doc_.CreateDestination(doc_.GetCanvas()->GetPage());
  dest->DestinationType = TPdfDestinationType::dtXYZ;
  dest->Top = 500;
  // With the unset left value written as null, the negative zoom -3 comes out as 0 in the open
  // action.
  dest->Zoom = -3;
  root->SetOpenAction(dest);
  const std::string pdf = Save();
  EXPECT_EQ(ObjectText(pdf, 1),
            "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageLayout /TwoColumnLeft\r\n"
            "/PageMode /UseThumbs\r\n/ViewerPreferences <<\r\n/NonFullScreenPageMode /UseOutlines"
            "\r\n/FitWindow true\r\n>>\r\n/OpenAction [4 0 R /XYZ null 500 0 ]\r\n>>");
  // A full-screen non-full-screen mode and a null open action both drop their keys from the
  // catalog.
  root->SetNonFullScreenPageMode(TPdfPageMode::pmFullScreen);
  root->SetOpenAction(nullptr);
  const std::string again = ObjectText(Save(), 1);
  EXPECT_EQ(again.find("NonFullScreenPageMode"), std::string::npos);
  EXPECT_EQ(again.find("OpenAction"), std::string::npos);
}

// Each case must throw an ll::Exception whose message matches exactly; the closed document never
// had NewDoc called on it.
TEST_F(DocTest, RefusedOperationsNameTheirReason) {
  TPdfDoc closed;
  struct Case {
    const char* message;
    std::function<void()> call;
  };
  TPdfBitmap bitmap(1, 1, TPdfPixelFormat::pf24Bit);
  auto image = [&] {
    return std::unique_ptr<TPdfObject>(CreatePdfImage("Pdf-Bitmap", bitmap, doc_.ObjectMgr()));
  };
  // Logo is registered once beforehand so that the duplicate-name cases have a name to collide
  // with.
  doc_.AddImage("Logo", image());
  // doc_ still has no page, so saving it fails with the GetPage message.
  const Case cases[] = {
      {"GetCanvas --Document is null", [&] { closed.GetCanvas(); }},
      {"GetInfo --this method can not use this state..", [&] { closed.GetInfo(); }},
      {"GetRoot --this method can not use this state..", [&] { closed.GetRoot(); }},
      {"GetOutlineRoot --document is null..", [&] { closed.GetOutlineRoot(); }},
      {"GetOutlineRoot --not use outline mode..", [&] { doc_.GetOutlineRoot(); }},
      {"GetFont --document is null.", [&] { closed.GetFont("Arial"); }},
      {"AddPage --current pages null.", [&] { closed.AddPage(); }},
      {"SaveToStream --there is no document to save.",
       [&] { TPdfMemoryStream s; closed.SaveToStream(s); }},
      {"GetPage --the Page is nil", [&] { TPdfMemoryStream s; doc_.SaveToStream(s); }},
      {"AddImage --the image named Logo is already exists..", [&] { doc_.AddImage("Logo", image()); }},
      {"AddImage --the image is not valid TPdfImage..",
       [&] { doc_.AddImage("Plain", std::make_unique<TPdfStream>()); }},
      {"AddImage --the image is not valid TPdfImage..", [&] { doc_.AddImage("Null", nullptr); }},
      {"RegisterXObject --AObject is null", [&] { doc_.RegisterXObject(nullptr, "X"); }},
      {"RegisterXObject --not XObject",
       [&] { doc_.RegisterXObject(std::make_unique<TPdfStream>(), "X"); }},
      {"RegisterXObject --dupulicate name: Logo",
       [&] { doc_.RegisterXObject(std::make_unique<TPdfXObject>(), "Logo"); }},
      {"Class Wingdings not found", [&] { doc_.GetFont("Wingdings"); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // ADD_FAILURE rather than FAIL, so one call that does not throw still lets the remaining
      // cases run.
      ADD_FAILURE() << "no failure for: " << c.message;
    } catch (const ll::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(DocTest, NothingIsWrittenWhenThereIsNoPage) {
  TPdfMemoryStream stream;
  // The refusal happens before anything is written, so the stream stays empty.
  EXPECT_THROW(doc_.SaveToStream(stream), EPdfInvalidOperation);
  EXPECT_TRUE(stream.Data().empty());
}

// The file starts with 100000 bytes and then receives two saves, yet it must end up exactly as
// long as one in-memory save and end in %%EOF; each save must replace the stream's whole contents,
// not append to them or overwrite only their start.
TEST_F(DocTest, SavingOverALongerFileLeavesNothingStaleBehind) {
  test::TempDir dir;
  const auto path = dir.File("again.pdf");
  {
    TPdfFileStream stream(path.string());
    stream.Write(std::string(100000, 'x'));
    doc_.AddPage();
    doc_.SaveToStream(stream);
    doc_.SaveToStream(stream);  // saving leaves the document open; a second save is the same file
    stream.Close();
  }
  const std::string pdf = test::ReadFile(path);
  EXPECT_EQ(pdf.size(), Save().size());
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
  EXPECT_EQ(test::ValidateWithReaders(path), "");
}

TEST_F(DocTest, FileStreamReportsFailures) {
  EXPECT_THROW(TPdfFileStream("/nonexistent-folder/x.pdf"), ll::Exception);
  // On a device that accepts the open but fails every write, the error must surface from
  // SaveToStream or from Close.
  if (std::filesystem::exists("/dev/full")) {
    doc_.AddPage();
    TPdfFileStream full("/dev/full");
    EXPECT_THROW(
        {
          doc_.SaveToStream(full);
          full.Close();
        },
        ll::Exception);
  }
}

TEST(OutlineDocTest, OutlineTreeIsLinkedAndReadable) {
  TPdfDoc doc;
  // Outlines are switched on before NewDoc; the outline root then takes object 2 and the
  // information dictionary moves to 3.
  doc.SetUseOutlines(true);
  doc.NewDoc();
  doc.AddPage();
  TPdfDictionary* page1 = doc.GetCanvas()->GetPage();
  doc.AddPage();
  TPdfOutlineRoot* root = doc.GetOutlineRoot();
  TPdfOutlineEntry* first = root->AddChild();
  first->Title = "Invoices";
  first->Opened = true;
  auto dest = std::make_unique<TPdfDestination>(page1);
  dest->DestinationType = TPdfDestinationType::dtFit;
  first->SetDest(std::move(dest));
  TPdfOutlineEntry* child = first->AddChild();
  child->Title = "Invoice (1042)";
  // Closed is left unopened, so its child is still written but is not counted in the root's
  // /Count.
  TPdfOutlineEntry* second = root->AddChild();
  second->Title = "Closed";
  second->AddChild()->Title = "Hidden";
  test::TempDir dir;
  const auto path = dir.File("outline.pdf");
  {
    TPdfFileStream stream(path.string());
    doc.SaveToStream(stream);
    stream.Close();
  }
  EXPECT_EQ(test::ValidateWithReaders(path), "");
  const std::string pdf = test::ReadFile(path);
  // Catalog 1, outline root 2, info 3, pages 4.
  EXPECT_NE(ObjectText(pdf, 1).find("/Outlines 2 0 R"), std::string::npos);
  EXPECT_NE(ObjectText(pdf, 2).find("/Type /Outlines"), std::string::npos);
  EXPECT_NE(ObjectText(pdf, 2).find("/Count 3"), std::string::npos);  // Invoices, its child, Closed
  EXPECT_NE(ObjectText(pdf, 3).find("/Producer"), std::string::npos);
  // qpdf reads the outline tree back; the path is single-quoted for the shell.
  const std::string json = test::RunCommand("qpdf --json --json-key=outlines '" + path.string() + "'").Out;
  EXPECT_NE(json.find("Invoice (1042)"), std::string::npos);
  EXPECT_NE(json.find("Hidden"), std::string::npos);
}

}  // namespace
}  // namespace ll::pdf
