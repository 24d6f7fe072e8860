/*
 * Prints a bitmap item into the document. Print first picks an image name with ImageName,
 * registers the bitmap as a document image under that name when needed, then draws it on the
 * canvas, flipping layout y to PDF y. A single static random generator, shared by all image items,
 * picks the starting number for unshared names.
 */
#include "delivery/pdf/pdf_report_image.h"

#include "delivery/pdf/pdf_image.h"
#include "framework/core/exceptions.h"

namespace ll::pdf {

namespace {
constexpr int kNameNumbers = 65535;  // 0..65534
}  // namespace

std::mt19937& TPdfReportImage::NameGenerator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

void TPdfReportImage::SetPicture(TPdfPicture picture) {
  if (!picture.IsEmpty() && picture.Bitmap() == nullptr) {
    throw ll::Exception("only bitmap image is allowed.");
  }
  picture_ = std::move(picture);
}

std::string TPdfReportImage::ImageName(TPdfDoc& doc) const {
  if (SharedImage) return Name;
  // The probe starts at a random number from 0 to 65533 and counts up while the name is taken,
  // wrapping from 65534 to 0. For example, if Name + "65533" is taken, Name + "65534" is tried
  // next, then Name + "0".
  int number = std::uniform_int_distribution<int>(0, kNameNumbers - 2)(NameGenerator());
  std::string name = Name + std::to_string(number);
  for (int tries = 1; tries < kNameNumbers && doc.GetXObject(name) != nullptr; ++tries) {
    number = number >= kNameNumbers - 1 ? 0 : number + 1;
    name = Name + std::to_string(number);
  }
  return name;
}

void TPdfReportImage::Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) {
  const TPdfBitmap* bitmap = picture_.Bitmap();
  if (bitmap == nullptr || bitmap->Empty()) return;
  TPdfDoc& doc = context.Doc;
  const std::string name = ImageName(doc);
  // An unshared item always gets a fresh name, so it registers a new image. A shared one registers
  // only on its first print in this document.
  if (!SharedImage || doc.GetXObject(name) == nullptr) {
    doc.AddImage(name, std::unique_ptr<TPdfObject>(
                           CreatePdfImage(kBitmapImageCreator, *bitmap, doc.ObjectMgr())));
  }
  const int ph = context.PageHeight;
  // Example: with a page height of 842 and a bounds bottom of 130, the image's lower edge is drawn
  // at y 712.
  if (Stretch) {
    context.Canvas.DrawXObject(bounds.Left, ph - bounds.Bottom, bounds.Width(), bounds.Height(),
                               name);
  } else {
    // The image keeps its pixel size with its top on the bounds' top. For example, with a page
    // height of 842, Top 100 and a height of 50, its lower edge is at y 692. The bounds rectangle
    // is passed as the clip.
    context.Canvas.DrawXObjectEx(bounds.Left, ph - bounds.Top - bitmap->Height(), bitmap->Width(),
                                 bitmap->Height(), bounds.Left, ph - bounds.Bottom, bounds.Width(),
                                 bounds.Height(), name);
  }
}

}  // namespace ll::pdf
