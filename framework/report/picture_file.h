// Pictures for report objects: uncompressed BMP files (24 or 32 bits per pixel, either row
// order) and binary PPM files. Anything else, or a damaged file, loads as no picture.
#pragma once

#include <string>
#include <string_view>

#include "delivery/pdf/pdf_bitmap.h"

namespace ll::report {

// False, leaving `out` untouched, when the data is not a picture this reads.
bool DecodePicture(std::string_view data, pdf::TPdfBitmap& out);
bool LoadPictureFile(const std::string& fileName, pdf::TPdfBitmap& out);
// A 24-bit BMP file of the bitmap (pf24Bit only).
std::string EncodeBmp(const pdf::TPdfBitmap& bitmap);

}  // namespace ll::report
