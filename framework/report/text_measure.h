// Text measuring for layout, by the advance widths of the standard PDF faces that the PDF
// export prints with, so a line the engine lays out is exactly as wide in the exported file.
//
// Report units and points: an A4 page is 753 by 1072 units and 596 by 842 points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/report/report_objects.h"

namespace ll::report {

inline constexpr double kPointsPerUnitX = 596.0 / 753.0;
inline constexpr double kPointsPerUnitY = 842.0 / 1072.0;

enum class TfrPdfFace { Helvetica, Courier, Times };
// The face a font name prints with: "Arial" in the name gives Helvetica, else "Courier" gives
// Courier, else "Times" gives Times, else Helvetica (case-sensitive tests in that order).
TfrPdfFace FaceOfFont(const std::string& fontName);

// Width of the text in points at the font's size, bold and italic.
double TextWidthPoints(const TfrFont& font, std::string_view text);
// The same for a face already known.
double TextWidthPoints(TfrPdfFace face, double size, bool bold, bool italic, std::string_view text);
// The height of one line of the font, in report units.
double LineHeightUnits(const TfrFont& font);

// Breaks a paragraph into lines no wider than `widthPoints` at blanks; a word wider than the
// line is broken between characters. An empty paragraph gives one empty line.
std::vector<std::string> WrapText(const TfrFont& font, std::string_view paragraph, double widthPoints);
// The same, appending the lines to `lines`.
void WrapText(const TfrFont& font, std::string_view paragraph, double widthPoints,
              std::vector<std::string>& lines);
// Whether WrapText keeps the paragraph on one line (without its trailing blanks).
bool FitsOnOneLine(const TfrFont& font, std::string_view paragraph, double widthPoints);
// The same with the font's face already known (FaceOfFont(font.Name)).
bool FitsOnOneLine(TfrPdfFace face, const TfrFont& font, std::string_view paragraph, double widthPoints);

}  // namespace ll::report
