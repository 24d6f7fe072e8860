// Image creators: turn a bitmap into an image XObject. The one creator, registered as
// "Pdf-Bitmap", writes 8-bit bitmaps as indexed images over a 256-entry RGB palette and 24-bit
// bitmaps as DeviceRGB, rows top first, 8 bits per component, never compressed.
#pragma once

#include <string>

#include "delivery/pdf/pdf_bitmap.h"
#include "delivery/pdf/pdf_objects.h"

namespace ll::pdf {

// A new, unregistered image (the caller passes it to TPdfDoc::AddImage). Fails with
// EClassNotFound for an unknown creator, EPdfInvalidImageFormat for an empty bitmap or an 8-bit
// bitmap without a usable palette ("failed to get Palette..").
TPdfImage* CreatePdfImage(const std::string& creatorName, const TPdfBitmap& bitmap,
                          TPdfXref* objectMgr);

}  // namespace ll::pdf
