/*
 * Builds bitmaps, and wraps either a bitmap or the name of another graphic format into a picture.
 */
#include "delivery/pdf/pdf_bitmap.h"

namespace ll::pdf {

TPdfBitmap::TPdfBitmap(int width, int height, TPdfPixelFormat format)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), format_(format) {
  // Each pixel takes one byte for pf8Bit and three otherwise, so a 4 by 2 pf24Bit bitmap gets 24
  // zeroed bytes.
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * BytesPerPixel(), 0);
  if (format == TPdfPixelFormat::pf8Bit) palette_.assign(256, 0);
}

void TPdfBitmap::SetRgb(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = ScanLine(y) + static_cast<size_t>(x) * 3;
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

TPdfPicture TPdfPicture::FromBitmap(TPdfBitmap bitmap) {
  TPdfPicture picture;
  picture.bitmap_ = std::move(bitmap);
  return picture;
}

TPdfPicture TPdfPicture::FromGraphic(std::string formatName) {
  TPdfPicture picture;
  // An empty name becomes "unknown", so IsEmpty still reports a graphic.
  picture.otherFormat_ = formatName.empty() ? "unknown" : std::move(formatName);
  return picture;
}

}  // namespace ll::pdf
