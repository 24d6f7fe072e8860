// Fixed values of the files the writer produces: the header line, the producer text, the
// cross-reference layout and the colour conventions shared by the canvas and the layout items.
//
// A written file is, in order:
//   "%PDF-1.2 " CR LF                       header (one trailing space)
//   N 0 obj CR LF value CR LF endobj CR LF  one per in-use entry, numbers 1..n-1 ascending
//   xref CR LF 0 n CR LF                    n entries of exactly 20 bytes each:
//     oooooooooo ggggg t CR LF              10-digit offset, 5-digit generation, n or f
//   trailer CR LF << Size Root Info >> CR LF startxref CR LF offset CR LF %%EOF CR LF
// Structural lines end in CR LF; content streams use LF alone.
#pragma once

#include <cstdint>

namespace ll::pdf {

inline constexpr char kPdfHeader[] = "%PDF-1.2 \r\n";
inline constexpr char kCrLf[] = "\r\n";
inline constexpr char kProducer[] = "Folioforge version 0.9";
inline constexpr int kXrefEntrySize = 20;
inline constexpr int kFreeEntryGeneration = 65535;

// Default page size in points (A4 rounded up).
inline constexpr int kDefaultPageWidth = 596;
inline constexpr int kDefaultPageHeight = 842;

// Colours hold red in the lowest byte, then green, then blue. Values of 0 or below (the system
// colour codes) print black; kNoColor marks "no fill" / "no line"; a text colour above
// kMaxTextColor is refused.
using TColor = int32_t;
inline constexpr TColor kNoColor = 0x1FFFFFFF;
inline constexpr TColor kMaxTextColor = 0x0FFFFFFF;
inline constexpr TColor kBlack = 0;

// The registered name of the image creator that turns bitmaps into images.
inline constexpr char kBitmapImageCreator[] = "Pdf-Bitmap";

}  // namespace ll::pdf
