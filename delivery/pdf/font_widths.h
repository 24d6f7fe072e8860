// Advance widths of the proportional standard faces, generated from published metrics by
// gen_font_widths.py. Each table holds codes 32 to 255 of WinAnsiEncoding (index 0 is code 32)
// in thousandths of the text size. The oblique Helvetica faces share their upright tables.
#pragma once

#include <array>
#include <cstdint>

namespace ll::pdf {

inline constexpr int kFirstWidthCode = 32;
inline constexpr int kLastWidthCode = 255;
inline constexpr int kWidthCount = kLastWidthCode - kFirstWidthCode + 1;
// Every code of the fixed-width faces advances by this much.
inline constexpr uint16_t kFixedWidthAdvance = 600;

extern const std::array<uint16_t, kWidthCount> kHelveticaWidths;
extern const std::array<uint16_t, kWidthCount> kHelveticaBoldWidths;
extern const std::array<uint16_t, kWidthCount> kTimesRomanWidths;
extern const std::array<uint16_t, kWidthCount> kTimesBoldWidths;
extern const std::array<uint16_t, kWidthCount> kTimesItalicWidths;
extern const std::array<uint16_t, kWidthCount> kTimesBoldItalicWidths;

}  // namespace ll::pdf
