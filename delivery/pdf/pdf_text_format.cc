#include "delivery/pdf/pdf_text_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/core/date_time.h"

namespace ll::pdf {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

char* WriteLargeContentNumber(char* p, double v) {
  if (!std::isfinite(v)) {
    *p++ = '0';
    return p;
  }
  // Whole numbers (most coordinates) are written from their integer value.
  if (v > -1.0e9 && v < 1.0e9) {
    const auto whole = static_cast<int64_t>(v);
    if (static_cast<double>(whole) == v) return std::to_chars(p, p + kMaxDirectContentNumber, whole).ptr;
  }
  // Halves round away from zero on both sides, so a negative value is written as the mirror of
  // its positive counterpart (-30 stays -30, not -29.99).
  const double scaled = v < 0 ? -std::trunc(-v * 100.0 + 0.5) : std::trunc(v * 100.0 + 0.5);
  const auto hundredths = static_cast<int64_t>(scaled);
  const bool negative = hundredths < 0;
  const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(hundredths)
                                      : static_cast<uint64_t>(hundredths);
  const int fraction = static_cast<int>(magnitude % 100);
  if (negative) *p++ = '-';
  p = std::to_chars(p, p + kMaxDirectContentNumber, magnitude / 100).ptr;
  if (fraction != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) *p++ = static_cast<char>('0' + fraction % 10);
  }
  return p;
}

void AppendContentNumber(std::string& out, double v) {
  if (WritesContentNumberDirectly(v) || !std::isfinite(v)) {
    char buffer[kMaxDirectContentNumber];
    out.append(buffer, static_cast<size_t>(WriteContentNumber(buffer, v) - buffer));
    return;
  }
  // Far beyond any page; written whole, still without an exponent.
  const double scaled = v < 0 ? -std::trunc(-v * 100.0 + 0.5) : std::trunc(v * 100.0 + 0.5);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", scaled / 100.0);
  out += buffer;
}

std::string FormatContentNumber(double v) {
  std::string out;
  AppendContentNumber(out, v);
  return out;
}

std::string FormatReal(double v) {
  if (!std::isfinite(v)) return "0";
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  std::string text = buffer;
  if (text.find_first_of("eE") == std::string::npos) return text;
  // Very large or very small: fixed notation, trailing zeros dropped.
  std::snprintf(buffer, sizeof buffer, "%.15f", v);
  text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

namespace {

// The letter after the backslash for each byte that is escaped, 0 for the rest.
constexpr std::array<char, 256> MakeEscapeTable() {
  std::array<char, 256> t{};
  t[static_cast<unsigned char>('(')] = '(';
  t[static_cast<unsigned char>(')')] = ')';
  t[static_cast<unsigned char>('\\')] = '\\';
  t[static_cast<unsigned char>('\r')] = 'r';
  t[static_cast<unsigned char>('\n')] = 'n';
  t[static_cast<unsigned char>('\t')] = 't';
  t[static_cast<unsigned char>('\b')] = 'b';
  t[static_cast<unsigned char>('\f')] = 'f';
  return t;
}
constexpr std::array<char, 256> kEscapes = MakeEscapeTable();

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) {
  // Plain runs are copied whole; cell texts rarely hold a byte that needs escaping, so eight
  // bytes at a time are checked for one that might (a control below 0x0E, a parenthesis or a
  // backslash); only then are the bytes looked at one by one.
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  auto zeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  out.push_back('(');
  const size_t size = text.size();
  size_t start = 0, i = 0;
  while (i < size) {
    if (i + 8 <= size) {
      uint64_t w;
      std::memcpy(&w, text.data() + i, sizeof w);
      const uint64_t maybe = ((w - kOnes * 0x0E) & ~w & kHigh) | zeroByte(w ^ (kOnes * '(')) |
                             zeroByte(w ^ (kOnes * ')')) | zeroByte(w ^ (kOnes * '\\'));
      if (maybe == 0) {
        i += 8;
        continue;
      }
    }
    const char letter = kEscapes[static_cast<unsigned char>(text[i])];
    if (letter != 0) {
      out.append(text.data() + start, i - start);
      const char pair[2] = {'\\', letter};
      out.append(pair, 2);
      start = i + 1;
    }
    ++i;
  }
  out.append(text.data() + start, size - start);
  out.push_back(')');
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendEscapedText(out, text);
  return out;
}

char16_t WinAnsiToUnicode(unsigned char c) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : static_cast<char16_t>(c);
}

void AppendTextString(std::string& out, std::string_view text) {
  bool differs = false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 0x80 && c <= 0xA0) || c == 0xAD) {
      differs = true;
      break;
    }
  }
  if (!differs) {
    AppendEscapedText(out, text);
    return;
  }
  out += "<FEFF";
  for (char ch : text) {
    const char16_t u = WinAnsiToUnicode(static_cast<unsigned char>(ch));
    out.push_back(kHexDigits[(u >> 12) & 0x0F]);
    out.push_back(kHexDigits[(u >> 8) & 0x0F]);
    out.push_back(kHexDigits[(u >> 4) & 0x0F]);
    out.push_back(kHexDigits[u & 0x0F]);
  }
  out.push_back('>');
}

std::string EscapeName(std::string_view name) {
  static constexpr std::string_view kDelimiters = "#%()/<>[]{}";
  std::string out = "/";
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c > 0x7E || kDelimiters.find(ch) != std::string_view::npos) {
      out.push_back('#');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool IsDbcsLeadByte(unsigned char) { return false; }

bool HasDbcsLeadByte(std::string_view text) {
  for (char c : text) {
    if (IsDbcsLeadByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) return 0;  // an impossible date: the epoch
  return date + (hour * 3600 + minute * 60 + second) / 86400.0;
}

std::string FormatPdfDate(TDateTime value) {
  if (!std::isfinite(value)) value = 0;
  // Whole seconds, rounded; the day and the time of day are split from the same count so a time
  // just below midnight cannot print as 24:00:00.
  const double totalSeconds = std::round(value * 86400.0);
  int64_t seconds = static_cast<int64_t>(totalSeconds);
  int64_t days = seconds / 86400;
  int64_t secondOfDay = seconds % 86400;
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  // The program's calendar covers the years 1 to 9999; dates outside it are written as its ends.
  int y = 1, m = 1, d = 1;
  if (days >= 2958466) {
    y = 9999, m = 12, d = 31;
  } else if (days >= -693593) {
    DecodeDate(static_cast<double>(days), y, m, d);
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", y, m, d,
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60));
  return buffer;
}

TDateTime PdfNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
}

}  // namespace ll::pdf
