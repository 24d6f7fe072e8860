// Shapes: a rectangle item, or a line when one side is at most 1 point.
//
// Line styles (pen styles): 0 solid, 1 dash [16 8], 2 dot [3], 3 dash-dot [8 7 2 7],
// 4 dash-dot-dot [8 4 2 4 2 4], 5 none, 6 inside-frame (solid). A line is visible when LineColor
// is not kNoColor and the style is not 5; a rectangle is filled when FillColor is not kNoColor.
#pragma once

#include "delivery/pdf/pdf_report_controls.h"

namespace ll::pdf {

enum class TPdfPenStyle {
  psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5,
  psInsideFrame = 6
};

class TPdfReportShape : public TPdfReportItem {
 public:
  TColor LineColor = kBlack;
  TPdfPenStyle LineStyle = TPdfPenStyle::psSolid;
  TColor FillColor = kNoColor;
  float LineWidth() const { return lineWidth_; }
  // Negative values are ignored.
  void SetLineWidth(float value);

 private:
  float lineWidth_ = 0;
};

class TPdfReportRect : public TPdfReportShape {
 public:
  void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) override;
};

}  // namespace ll::pdf
