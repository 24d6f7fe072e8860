// How values are spelled in the file: numbers in content streams and real objects, text strings,
// names and dates. Everything is locale-independent (a point is always the decimal separator).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ll::pdf {

// Date-time as a day count from 1899-12-30 00:00 with the time of day as the fraction, in local
// time (0 is 1899-12-30 00:00:00).
using TDateTime = double;

// A content-stream number: v rounded to hundredths, halves away from zero
// (trunc(|v| * 100 + 0.5) / 100 with v's sign), written in the shortest decimal form ("14",
// "762.5", "0.5", "-1.23" for -1.234). Never an exponent; a value that is not finite is written
// as 0, so a bad coordinate cannot corrupt the stream.
void AppendContentNumber(std::string& out, double v);
std::string FormatContentNumber(double v);
// The same form written at `p` for a value that WritesContentNumberDirectly; returns the end.
// Writes at most kMaxDirectContentNumber bytes.
inline constexpr size_t kMaxDirectContentNumber = 24;
inline bool WritesContentNumberDirectly(double v) { return !(v >= 9.0e13 || v <= -9.0e13); }
char* WriteLargeContentNumber(char* p, double v);  // the general path of WriteContentNumber
inline char* WriteContentNumber(char* p, double v) {
  // Page coordinates, sizes and colour parts: the hundredths fit 32 bits, and a whole number
  // comes out of the same sum exactly (it is below 2^53 times 100).
  const double magnitude = v < 0 ? -v : v;
  if (!(magnitude < 1.0e7)) return WriteLargeContentNumber(p, v);
  const auto hundredths = static_cast<uint32_t>(magnitude * 100.0 + 0.5);
  if (v < 0 && hundredths != 0) *p++ = '-';
  uint32_t whole = hundredths / 100;
  const uint32_t fraction = hundredths % 100;
  const int count = whole < 10 ? 1 : whole < 100 ? 2 : whole < 1000 ? 3 : whole < 10000 ? 4
                    : whole < 100000 ? 5 : whole < 1000000 ? 6 : 7;
  char* end = p + count;
  do {
    *--end = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  p += count;
  if (fraction != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) *p++ = static_cast<char>('0' + fraction % 10);
  }
  return p;
}

// A real object: the shortest decimal form with up to 15 significant digits, no exponent.
std::string FormatReal(double v);

// The text-string form: "(" + the bytes with ( ) \ CR LF TAB BS FF escaped + ")". Other bytes,
// including those above 127, are copied unchanged; no octal escapes are produced.
void AppendEscapedText(std::string& out, std::string_view text);
std::string EscapeText(std::string_view text);

// A text string as written for the information dictionary and other text objects: the escaped
// form above, unless the text holds a byte that PDFDocEncoding reads differently from the
// Windows-1252 code page (0x80..0xA0, 0xAD: the euro sign, typographic quotes, the no-break space);
// then "<FEFF" + the text as UTF-16BE in upper-case hexadecimal + ">", so readers show the
// characters that were meant.
void AppendTextString(std::string& out, std::string_view text);

// The Unicode code point of a Windows-1252 byte (the five unused bytes map to themselves).
char16_t WinAnsiToUnicode(unsigned char c);

// The name form: "/" + the bytes, where bytes outside 0x21..0x7E and the delimiters
// # % ( ) / < > [ ] { } are written as "#" and two upper-case hexadecimal digits.
std::string EscapeName(std::string_view name);

// Whether a byte starts a double-byte character in the ANSI code page the writer's 8-bit text
// uses. The writer's code page is Windows-1252 (the code page of WinAnsiEncoding), which has no
// double-byte characters, so this is always false and the hexadecimal Unicode string forms are
// never needed.
bool IsDbcsLeadByte(unsigned char c);
bool HasDbcsLeadByte(std::string_view text);

// "D:" + YYYYMMDDHHMMSS of a date-time (no time-zone suffix).
std::string FormatPdfDate(TDateTime value);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// The current local date and time.
TDateTime PdfNow();

}  // namespace ll::pdf
