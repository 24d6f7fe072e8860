// Value spelling and the object model: numbers, strings, names, dates, containers and streams.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_objects.h"
#include "delivery/pdf/pdf_text_format.h"
#include "delivery/pdf/pdf_xref.h"

namespace ll::pdf {
namespace {

// The object's full written form, as it would appear in the file.
std::string Written(const TPdfObject& object) {
  std::string out;
  object.WriteToStream(out);
  return out;
}

struct NumberCase {
  double value;
  const char* written;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.value << " -> " << c.written; }

class ContentNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ContentNumberTest, RoundsToHundredthsAndDropsTrailingZeros) {
  EXPECT_EQ(FormatContentNumber(GetParam().value), GetParam().written);
  // The canvas writes most numbers straight into its line buffer: the same text.
  if (WritesContentNumberDirectly(GetParam().value)) {
    char buffer[kMaxDirectContentNumber];
    char* end = WriteContentNumber(buffer, GetParam().value);
    EXPECT_EQ(std::string(buffer, end), GetParam().written);
  }
}

// Cases: rounding is to hundredths with halves away from zero (0.005 to 0.01, 0.125 to 0.13);
// -0.004 gives "0", not "-0"; 128/255 (0.50196) gives "0.5"; large values never use an exponent;
// and infinities and NaN are written as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentNumberTest,
    ::testing::Values(NumberCase{14, "14"}, NumberCase{762.5, "762.5"},
                      NumberCase{128.0 / 255, "0.5"}, NumberCase{-1.234, "-1.23"}, NumberCase{-30, "-30"}, NumberCase{-2.25, "-2.25"},
                      NumberCase{0, "0"}, NumberCase{-0.004, "0"}, NumberCase{0.005, "0.01"},
                      NumberCase{0.85 * 12, "10.2"}, NumberCase{841.999, "842"},
                      NumberCase{1e20, "100000000000000000000"}, NumberCase{1e9, "1000000000"},
                      NumberCase{9999999.995, "9999999.99"}, NumberCase{-9999999.99, "-9999999.99"},
                      NumberCase{10000000.5, "10000000.5"}, NumberCase{0.125, "0.13"},
                      NumberCase{-999999999.5, "-999999999.5"}, NumberCase{123456789012.25, "123456789012.25"},
                      NumberCase{-89999999999999.5, "-89999999999999.5"},
                      NumberCase{90000000000000.0, "90000000000000"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "0"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "0"},
                      NumberCase{std::numeric_limits<double>::infinity(), "0"}));

// A TPdfReal is spelled out in full, so 1e-7 becomes seven decimal places instead of an exponent.
TEST(RealTest, WritesWithoutExponent) {
  EXPECT_EQ(Written(TPdfReal(0.5)), "0.5");
  EXPECT_EQ(Written(TPdfReal(1e-7)), "0.0000001");
  EXPECT_EQ(Written(TPdfReal(2.5e16)), "25000000000000000");
}

TEST(TextTest, EscapesTheEightSpecialBytesOnly) {
  // Only "(", ")", "\" and the five controls CR, LF, TAB, BS and FF are escaped; bytes above 127
  // pass through unchanged.
  EXPECT_EQ(EscapeText("a(b)c\\d\r\n\t\b\f\x80\xE9"),
            "(a\\(b\\)c\\\\d\\r\\n\\t\\b\\f\x80\xE9)");
  // Long texts are scanned eight bytes at a time: specials at the edges of those blocks, and
  // bytes that only look special to the block test (other controls, bytes above 127).
  EXPECT_EQ(EscapeText("0123456(89abcde)\\123456\x0B\x7F\xA8\xA9\xDC\x0E\x0D"),
            "(0123456\\(89abcde\\)\\\\123456\x0B\x7F\xA8\xA9\xDC\x0E\\r)");
  // Text with no special byte is only wrapped in parentheses.
  EXPECT_EQ(EscapeText("Supply and install LED batten 1200mm, 40W"), "(Supply and install LED batten 1200mm, 40W)");
  EXPECT_EQ(Written(TPdfText("")), "()");
  EXPECT_EQ(Written(TPdfText("Caf\xE9 (\xA9)")), "(Caf\xE9 \\(\xA9\\))");
}

// Byte 0x80 becomes U+20AC and 0x93 becomes U+201C; once one such byte is present, the whole
// string is written as UTF-16BE hex with the FEFF mark.
TEST(TextTest, BytesThatPdfDocEncodingReadsDifferentlyGoAsUtf16) {
  EXPECT_EQ(Written(TPdfText("\x80 5")), "<FEFF20AC00200035>");
  EXPECT_EQ(Written(TPdfText("\x93\xE9\xA0")), "<FEFF201C00E900A0>");
}

TEST(NameTest, EscapesDelimitersAndBytesOutsidePrintableAscii) {
  EXPECT_EQ(EscapeName("Helvetica-Bold"), "/Helvetica-Bold");
  // Space and "/" become #20 and #2F.
  EXPECT_EQ(EscapeName("A B/C"), "/A#20B#2FC");
  EXPECT_EQ(EscapeName("#%()<>[]{}"), "/#23#25#28#29#3C#3E#5B#5D#7B#7D");
  // DEL and bytes above 127 are escaped, while printable "~" and "!" stay.
  EXPECT_EQ(EscapeName("\x7F\x80~!"), "/#7F#80~!");
}

TEST(DateTest, FormatsLocalDateTimeWithoutZone) {
  // Day number 0 is 30 December 1899, and no time zone is appended.
  EXPECT_EQ(FormatPdfDate(0), "D:18991230000000");
  EXPECT_EQ(FormatPdfDate(EncodeDateTime(2026, 12, 31, 23, 59, 59)), "D:20261231235959");
  EXPECT_EQ(FormatPdfDate(EncodeDateTime(2000, 2, 29, 12, 0, 1)), "D:20000229120001");
  // A time a hair below midnight rounds into the next day, never to 24:00:00.
  EXPECT_EQ(FormatPdfDate(EncodeDateTime(2026, 1, 1, 0, 0, 0) - 1e-9), "D:20260101000000");
}

TEST(DictionaryTest, KeysAreWrittenInTheOrderTheyWereLastSet) {
  TPdfDictionary dict;
  // Setting Title again moves it after Author.
  dict.AddItem("Title", new TPdfText("t"));
  dict.AddItem("Author", new TPdfText("a"));
  dict.AddItem("Title", new TPdfText("u"));
  // An internal item can be looked up but is not written.
  dict.AddInternalItem("_Hidden", new TPdfNumber(1));
  EXPECT_EQ(Written(dict), "<<\r\n/Author (a)\r\n/Title (u)\r\n>>");
  ASSERT_NE(dict.PdfNumberByName("_Hidden"), nullptr);
  EXPECT_EQ(dict.PdfTextByName("Title")->Value(), "u");
  // A typed lookup returns null when the stored value has another type.
  EXPECT_EQ(dict.PdfNumberByName("Title"), nullptr);
  dict.RemoveItem("Title");
  EXPECT_EQ(dict.ValueByName("Title"), nullptr);
  EXPECT_THROW(dict.AddItem("X", nullptr), EPdfInvalidValue);
}

TEST(XrefTest, IndirectObjectsAreReferencedAndResolvedThroughTheTable) {
  TPdfXref xref;
  // The dictionary is given the table so that its references can be resolved.
  auto* page = new TPdfDictionary(&xref);
  xref.AddObject(page);
  // Numbering starts at 1, and adding the same object twice is refused.
  EXPECT_EQ(page->ObjectNumber(), 1);
  EXPECT_THROW(xref.AddObject(page), EPdfInvalidOperation);

  TPdfArray kids(&xref);
  kids.AddItem(page);
  // An indirect object is written as a reference each time it is added.
  kids.AddItem(page);  // an indirect object is referenced again
  auto* number = new TPdfNumber(7);
  kids.AddItem(number);
  // Adding the same direct instance again leaves one entry, so 7 is written once.
  kids.AddItem(number);  // the same direct instance is not added twice
  EXPECT_EQ(Written(kids), "[1 0 R 1 0 R 7 ]");
  EXPECT_EQ(kids.Items(0), page);

  TPdfDictionary holder(&xref);
  holder.AddItem("Page", page);
  EXPECT_EQ(holder.PdfDictionaryByName("Page"), page);
  // Without a table, the stored reference cannot be resolved and the lookup returns null.
  TPdfDictionary orphan;  // no table: a reference does not resolve
  orphan.AddItem("Page", page);
  EXPECT_EQ(orphan.ValueByName("Page"), nullptr);
}

TEST(XrefTest, EntryLinesAreTwentyBytes) {
  TPdfXref xref;
  xref.AddObject(new TPdfNull());
  xref.Items(1).SetByteOffset(1234);
  std::string lines;
  xref.Items(0).AppendLine(lines);
  xref.Items(1).AppendLine(lines);
  // Each entry is a 10-digit offset, a 5-digit generation, f or n and CRLF, 20 bytes in all; entry
  // 0 is free with generation 65535.
  EXPECT_EQ(lines, "0000000000 65535 f\r\n0000001234 00000 n\r\n");
}

TEST(VirtualObjectTest, OnlyTheNumberedConstructorMakesOne) {
  try {
    TPdfVirtualObject object;
    FAIL();
  } catch (const EPdfInvalidOperation& e) {
    // Only the numbered constructor builds one; that one writes as a reference.
    EXPECT_STREQ(e.what(), "virtualObject must be create by CreateVirtual method.");
  }
  EXPECT_EQ(Written(TPdfVirtualObject(3)), "3 0 R");
}

TEST(StreamTest, LengthFollowsTheDataAndFlateDecodeIsDropped) {
  TPdfStream stream;
  stream.Data() = "0 0 m\n";
  stream.Attributes().PdfArrayByName("Filter")->AddItem(new TPdfName("FlateDecode"));
  // Length is taken from Data when the stream is written, and the FlateDecode name added to Filter
  // is not written.
  EXPECT_EQ(Written(stream), "<<\r\n/Length 6\r\n/Filter []\r\n>>\r\nstream\r\n0 0 m\n\nendstream");
}

TEST(ArrayTest, RemovesNamesAndBuildsNumberArrays) {
  // A null table is accepted, and the negative value is written as it is.
  std::unique_ptr<TPdfArray> box(TPdfArray::CreateNumArray(nullptr, {0, 0, 596, -842}));
  EXPECT_EQ(Written(*box), "[0 0 596 -842 ]");
  TPdfArray names;
  names.AddItem(new TPdfName("A"));
  names.AddItem(new TPdfName("B"));
  names.RemoveName("A");
  EXPECT_EQ(Written(names), "[/B ]");
  // An empty array has no inner space, while a non-empty one ends every item with a space.
  EXPECT_EQ(Written(TPdfArray()), "[]");
}

}  // namespace
}  // namespace ll::pdf
