// The showcase document: three pages that exercise the PDF writer's fonts, text layout, line
// styles, rectangles and images. Shared by the pdf-showcase tool and the writer's tests.
#pragma once

#include "delivery/pdf/pdf_bitmap.h"
#include "delivery/pdf/pdf_report.h"

namespace ll::pdf {

// Lays out and prints the three pages into `report`, which must have an open document.
void PrintShowcase(TPdfReport& report);

// A bitmap of the given format with a colour gradient and a diagonal stripe.
TPdfBitmap MakeShowcaseBitmap(int width, int height, TPdfPixelFormat format);

}  // namespace ll::pdf
