// An image item: prints its bitmap stretched to its bounds (Stretch) or at its natural size, one
// point per pixel, from its top-left corner and clipped to its bounds.
//
// With SharedImage the image is registered once per document under the item's Name and reused;
// without it each print registers a new image under Name + a number (the number starts at a
// random value from 0 to 65533 and counts up, wrapping after 65534, until the name is free).
#pragma once

#include <random>
#include <string>

#include "delivery/pdf/pdf_bitmap.h"
#include "delivery/pdf/pdf_report_controls.h"

namespace ll::pdf {

class TPdfReportImage : public TPdfReportItem {
 public:
  bool SharedImage = true;
  bool Stretch = true;

  const TPdfPicture& Picture() const { return picture_; }
  // Takes a bitmap or an empty picture; any other graphic fails with
  // "only bitmap image is allowed.".
  void SetPicture(TPdfPicture picture);

  void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) override;

  // The generator behind unshared image names; tests seed it.
  static std::mt19937& NameGenerator();

 private:
  std::string ImageName(TPdfDoc& doc) const;

  TPdfPicture picture_;
};

}  // namespace ll::pdf
