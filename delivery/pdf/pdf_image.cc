/*
 * Turns a bitmap into an image XObject for the one creator name it knows. CreatePdfImage compares
 * the name with kBitmapImageCreator and hands over to CreateFromBitmap. That function fills a new
 * TPdfImage's data with raw pixels and its attributes with colour space, size and bit depth. The
 * image is held by a unique_ptr until it is complete, so a throw frees it, and the finished object
 * is returned unregistered.
 */
#include "delivery/pdf/pdf_image.h"

#include <memory>

#include "delivery/pdf/pdf_exceptions.h"
#include "delivery/pdf/pdf_format.h"

namespace ll::pdf {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, uint32_t byte) {
  // Only the low 8 bits are used: 0x1AB gives "AB".
  out.push_back(kHexDigits[(byte >> 4) & 0x0F]);
  out.push_back(kHexDigits[byte & 0x0F]);
}

TPdfImage* CreateFromBitmap(const TPdfBitmap& bitmap, TPdfXref* objectMgr) {
  if (bitmap.Empty()) throw EPdfInvalidImageFormat("the image is empty.");
  auto image = std::make_unique<TPdfImage>(objectMgr);
  std::string& data = image->Data();
  // Row length without padding, e.g. width 10 at 1 byte per pixel gives 10.
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * bitmap.BytesPerPixel();
  if (bitmap.PixelFormat() == TPdfPixelFormat::pf8Bit) {
    const auto& palette = bitmap.Palette();
    // An 8-bit index reaches at most 256 colours, so an empty or larger palette is refused.
    if (palette.empty() || palette.size() > 256) {
      throw EPdfInvalidImageFormat("failed to get Palette..");
    }
    // The pixel buffer must be exactly rowBytes × Height, e.g. 10 × 4 = 40 bytes.
    if (bitmap.Pixels().size() != rowBytes * static_cast<size_t>(bitmap.Height())) {
      throw EPdfInvalidImageFormat("only 8 bit color image is allowed.");
    }
    data.reserve(rowBytes * static_cast<size_t>(bitmap.Height()));
    // Rows go in from row 0 upward, rowBytes each.
    for (int row = 0; row < bitmap.Height(); ++row) {
      const uint8_t* line = bitmap.ScanLine(row);
      data.append(reinterpret_cast<const char*>(line), rowBytes);
    }
    // Indices past a short palette would read outside it; the palette is always written with 256
    // entries, the missing ones black.
    auto* hex = new TPdfBinary();
    std::string& bytes = hex->Bytes();
    // '<', 256 entries of six hex digits and a space, then '>': 2 + 256 × 7 = 1794 bytes.
    bytes.reserve(2 + 256 * 7);
    bytes.push_back('<');
    for (size_t i = 0; i < 256; ++i) {
      const uint32_t rgb = i < palette.size() ? palette[i] : 0;
      // Writes bits 16–23, then 8–15, then 0–7 of each entry, e.g. 0x0A0B0C becomes "0A0B0C ".
      AppendHexByte(bytes, rgb >> 16);
      AppendHexByte(bytes, rgb >> 8);
      AppendHexByte(bytes, rgb);
      bytes.push_back(' ');
    }
    bytes.push_back('>');
    auto* colorSpace = new TPdfArray(objectMgr);
    colorSpace->AddItem(new TPdfName("Indexed"));
    colorSpace->AddItem(new TPdfName("DeviceRGB"));
    // The highest index is 255, matching the 256 entries written.
    colorSpace->AddItem(new TPdfNumber(255));
    colorSpace->AddItem(hex);
    image->Attributes().AddItem("ColorSpace", colorSpace);
  } else {
    // Any other pixel format is copied as it stands and declared DeviceRGB.
    data.assign(reinterpret_cast<const char*>(bitmap.Pixels().data()), bitmap.Pixels().size());
    image->Attributes().AddItem("ColorSpace", new TPdfName("DeviceRGB"));
  }
  image->Attributes().AddItem("Width", new TPdfNumber(bitmap.Width()));
  image->Attributes().AddItem("Height", new TPdfNumber(bitmap.Height()));
  image->Attributes().AddItem("BitsPerComponent", new TPdfNumber(8));
  return image.release();
}

}  // namespace

TPdfImage* CreatePdfImage(const std::string& creatorName, const TPdfBitmap& bitmap,
                          TPdfXref* objectMgr) {
  // Exact match on the name; anything else throws EClassNotFound.
  if (creatorName == kBitmapImageCreator) return CreateFromBitmap(bitmap, objectMgr);
  throw EClassNotFound(creatorName);
}

}  // namespace ll::pdf
