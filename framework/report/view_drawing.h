// Objects that draw themselves onto a bitmap for the export filters: Code 128 bar codes, check
// boxes and shapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "delivery/pdf/pdf_bitmap.h"
#include "framework/report/report_objects.h"

namespace ll::report {

// Code 128 symbol values for the text: start code, data, check value, stop (106). Runs of
// digits of even length use code set C, everything else code set B; characters outside
// 32..126 fail with EReportError.
std::vector<int> Code128Symbols(std::string_view text);
// Bar (true) and space modules of the symbols, with a quiet zone of ten modules each side.
std::vector<bool> Code128Modules(const std::vector<int>& symbols);

// Draws a bar code (one pixel per module, one row high: it is meant to be stretched), check
// box or shape (at four pixels per report unit). False for other kinds and empty sizes.
bool DrawViewBitmap(const TfrView& view, pdf::TPdfBitmap& out);

}  // namespace ll::report
