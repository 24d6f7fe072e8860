/*
 * Decodes pictures into 24-bit TPdfBitmaps and encodes them back as BMP. DecodePicture tries the
 * BMP reader and then the PPM reader. Each reader checks the header, and checks that all pixel
 * bytes lie inside the data, before it builds a bitmap. It assigns `out` only on success. Sides
 * are limited to kMaxSide pixels. EncodeBmp writes the 54-byte-header, bottom-up, 24-bit layout
 * that DecodeBmp reads.
 */
#include "framework/report/picture_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace ll::report {
namespace {

constexpr int kMaxSide = 8192;

// Little-endian reads; the caller must ensure that o+3 (or o+1 for U16) lies inside d.
uint32_t U32(std::string_view d, size_t o) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[o])) |
         static_cast<uint32_t>(static_cast<uint8_t>(d[o + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[o + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[o + 3])) << 24;
}
uint16_t U16(std::string_view d, size_t o) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[o]) | static_cast<uint8_t>(d[o + 1]) << 8);
}

bool DecodeBmp(std::string_view d, pdf::TPdfBitmap& out) {
  // 54 bytes cover the 14-byte file header and a 40-byte info header, so the fixed-offset reads
  // below stay in range.
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t offset = U32(d, 10);
  uint32_t headerSize = U32(d, 14);
  if (headerSize < 40) return false;
  int32_t width = static_cast<int32_t>(U32(d, 18));
  int32_t height = static_cast<int32_t>(U32(d, 22));
  uint16_t bits = U16(d, 28);
  uint32_t compression = U32(d, 30);
  // Only uncompressed 24 or 32 bits are accepted, plus 32-bit bit-field data. Those pixels are
  // still read as blue, green, red, with the fourth byte skipped.
  if ((bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32))) return false;
  // A negative height marks rows stored top-down.
  bool bottomUp = height > 0;
  int64_t h = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || width > kMaxSide || h <= 0 || h > kMaxSide) return false;
  size_t bpp = bits / 8;
  // Rows are padded to four bytes: width 5 at 24 bits gives 15 bytes, so the stride is 16.
  size_t stride = (static_cast<size_t>(width) * bpp + 3) & ~size_t{3};
  // Subtracting only after the offset check keeps d.size() - offset from wrapping.
  if (offset > d.size() || stride * static_cast<size_t>(h) > d.size() - offset) return false;
  pdf::TPdfBitmap bmp(width, static_cast<int>(h), pdf::TPdfPixelFormat::pf24Bit);
  for (int y = 0; y < h; ++y) {
    size_t row = offset + stride * static_cast<size_t>(bottomUp ? h - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      size_t p = row + static_cast<size_t>(x) * bpp;
      bmp.SetRgb(x, y, static_cast<uint8_t>(d[p + 2]), static_cast<uint8_t>(d[p + 1]), static_cast<uint8_t>(d[p]));
    }
  }
  out = std::move(bmp);
  return true;
}

bool DecodePpm(std::string_view d, pdf::TPdfBitmap& out) {
  if (d.size() < 2 || d[0] != 'P' || d[1] != '6') return false;
  size_t i = 2;
  long values[3];
  for (long& v : values) {
    // Blanks and # comments, which run to the end of the line, may precede each number.
    while (i < d.size() && (d[i] == ' ' || d[i] == '\n' || d[i] == '\r' || d[i] == '\t' || d[i] == '#')) {
      if (d[i] == '#')
        while (i < d.size() && d[i] != '\n') ++i;
      else
        ++i;
    }
    if (i >= d.size() || d[i] < '0' || d[i] > '9') return false;
    v = 0;
    while (i < d.size() && d[i] >= '0' && d[i] <= '9' && v <= 100000) v = v * 10 + (d[i++] - '0');
  }
  if (i >= d.size()) return false;
  ++i;  // the single blank before the pixels
  // Only a maximum value of 255 is read, one byte per channel.
  if (values[0] <= 0 || values[0] > kMaxSide || values[1] <= 0 || values[1] > kMaxSide || values[2] != 255) return false;
  // For 2 by 2 pixels this needs 12 bytes after the header.
  size_t need = static_cast<size_t>(values[0]) * static_cast<size_t>(values[1]) * 3;
  if (d.size() - i < need) return false;
  pdf::TPdfBitmap bmp(static_cast<int>(values[0]), static_cast<int>(values[1]), pdf::TPdfPixelFormat::pf24Bit);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x, i += 3)
      bmp.SetRgb(x, y, static_cast<uint8_t>(d[i]), static_cast<uint8_t>(d[i + 1]), static_cast<uint8_t>(d[i + 2]));
  out = std::move(bmp);
  return true;
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

}  // namespace

bool DecodePicture(std::string_view data, pdf::TPdfBitmap& out) {
  // A BMP failure leaves `out` as it was, so the PPM attempt starts clean.
  return DecodeBmp(data, out) || DecodePpm(data, out);
}

bool LoadPictureFile(const std::string& fileName, pdf::TPdfBitmap& out) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePicture(data, out);
}

std::string EncodeBmp(const pdf::TPdfBitmap& b) {
  size_t stride = (static_cast<size_t>(b.Width()) * 3 + 3) & ~size_t{3};
  uint32_t size = static_cast<uint32_t>(54 + stride * static_cast<size_t>(b.Height()));
  std::string s = "BM";
  Put32(s, size);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(b.Width()));
  Put32(s, static_cast<uint32_t>(b.Height()));
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, static_cast<uint32_t>(stride * static_cast<size_t>(b.Height())));
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  // Rows go out bottom row first, with each pixel's three bytes reversed, then zero padding up to
  // the stride.
  for (int y = b.Height() - 1; y >= 0; --y) {
    const uint8_t* row = b.ScanLine(y);
    size_t start = s.size();
    for (int x = 0; x < b.Width(); ++x) {
      s += static_cast<char>(row[x * 3 + 2]);
      s += static_cast<char>(row[x * 3 + 1]);
      s += static_cast<char>(row[x * 3]);
    }
    while (s.size() - start < stride) s += '\0';
  }
  return s;
}

}  // namespace ll::report
