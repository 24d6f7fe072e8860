// A plain in-memory bitmap and the picture that holds one, as the layout's image items take them.
// Rows are stored top row first and tightly packed: one palette index per pixel for pf8Bit, three
// bytes (red, green, blue) per pixel for pf24Bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ll::pdf {

enum class TPdfPixelFormat { pf8Bit, pf24Bit };

class TPdfBitmap {
 public:
  TPdfBitmap() = default;
  // A black bitmap; pf8Bit starts with a 256-entry black palette.
  TPdfBitmap(int width, int height, TPdfPixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  TPdfPixelFormat PixelFormat() const { return format_; }
  int BytesPerPixel() const { return format_ == TPdfPixelFormat::pf8Bit ? 1 : 3; }

  // Palette entries as 0x00RRGGBB; at most 256. An 8-bit bitmap with no palette cannot become an
  // image.
  std::vector<uint32_t>& Palette() { return palette_; }
  const std::vector<uint32_t>& Palette() const { return palette_; }

  uint8_t* ScanLine(int row) { return pixels_.data() + RowOffset(row); }
  const uint8_t* ScanLine(int row) const { return pixels_.data() + RowOffset(row); }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  void SetIndex(int x, int y, uint8_t index) { ScanLine(y)[x] = index; }
  void SetRgb(int x, int y, uint8_t r, uint8_t g, uint8_t b);

 private:
  size_t RowOffset(int row) const {
    return static_cast<size_t>(row) * static_cast<size_t>(width_) * BytesPerPixel();
  }

  int width_ = 0;
  int height_ = 0;
  TPdfPixelFormat format_ = TPdfPixelFormat::pf24Bit;
  std::vector<uint32_t> palette_;
  std::vector<uint8_t> pixels_;
};

// A picture: empty, a bitmap, or another kind of graphic (a metafile, an icon) that the writer
// cannot place, named by its format.
class TPdfPicture {
 public:
  TPdfPicture() = default;
  static TPdfPicture FromBitmap(TPdfBitmap bitmap);
  static TPdfPicture FromGraphic(std::string formatName);

  bool IsEmpty() const { return !bitmap_ && otherFormat_.empty(); }
  const TPdfBitmap* Bitmap() const { return bitmap_ ? &*bitmap_ : nullptr; }
  const std::string& OtherFormat() const { return otherFormat_; }

 private:
  std::optional<TPdfBitmap> bitmap_;
  std::string otherFormat_;
};

}  // namespace ll::pdf
