/*
 * Strokes and fills rectangle items. DashPattern maps a pen style to the dash array set before
 * drawing. Print sorts the item by whether each side is more than 1 point and whether a line or
 * fill shows. It then draws nothing, a single line, or a closed path that is stroked, filled, or
 * both.
 */
#include "delivery/pdf/pdf_report_shape.h"

#include <vector>

namespace ll::pdf {

namespace {

// psClear yields nullptr so no dash is set. Any value outside the enumerators falls back to solid.
const std::vector<int>* DashPattern(TPdfPenStyle style) {
  static const std::vector<int> kSolid = {0};
  static const std::vector<int> kDash = {16, 8};
  static const std::vector<int> kDot = {3};
  static const std::vector<int> kDashDot = {8, 7, 2, 7};
  static const std::vector<int> kDashDotDot = {8, 4, 2, 4, 2, 4};
  switch (style) {
    case TPdfPenStyle::psSolid:
    case TPdfPenStyle::psInsideFrame: return &kSolid;
    case TPdfPenStyle::psDash: return &kDash;
    case TPdfPenStyle::psDot: return &kDot;
    case TPdfPenStyle::psDashDot: return &kDashDot;
    case TPdfPenStyle::psDashDotDot: return &kDashDotDot;
    case TPdfPenStyle::psClear: return nullptr;
  }
  return &kSolid;
}

}  // namespace

void TPdfReportShape::SetLineWidth(float value) {
  if (value >= 0) lineWidth_ = value;
}

void TPdfReportRect::Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) {
  TPdfCanvas& canvas = context.Canvas;
  const int width = bounds.Width();
  const int height = bounds.Height();
  // A side of 0 or 1 point counts as no extent, so a 100 by 1 item prints as a horizontal rule.
  const bool wide = width > 1;
  const bool tall = height > 1;
  const bool lineVisible = LineColor != kNoColor && LineStyle != TPdfPenStyle::psClear;
  const bool filled = FillColor != kNoColor && wide && tall;
  if (!wide && !tall) return;
  // A shape that is thin in one direction has no area to fill, so without a visible line there is
  // nothing to draw.
  if (!lineVisible && (!wide || !tall)) return;
  // An unfilled rectangle without a visible line would otherwise be stroked in whatever colour
  // the page last used.
  if (!lineVisible && !filled) return;

  // Far edges move inward by a point. For example, Top 100 and Bottom 120 on an 842 page give top
  // 742 and bottom 723, and Right 60 gives 59.
  const double top = context.PageHeight - bounds.Top;
  const double bottom = context.PageHeight - bounds.Bottom + (tall ? 1 : 0);
  const double right = bounds.Right - (wide ? 1 : 0);
  const double left = bounds.Left;

  if (const std::vector<int>* pattern = DashPattern(LineStyle)) canvas.SetDash(*pattern, 0);
  if (filled) canvas.SetRGBFillColor(FillColor);
  if (LineColor != kNoColor) {
    canvas.SetRGBStrokeColor(LineColor);
    canvas.SetLineWidth(LineWidth());
  }
  // Exactly one side exceeds 1 point here, so a single segment is stroked.
  if (!filled && (wide != tall)) {
    // A line (most often a cell's rule).
    if (wide) canvas.StrokeLine(left, top, right, top);
    else canvas.StrokeLine(left, top, left, bottom);
    return;
  }
  // Traces the top, right and bottom edges. The closing operator below supplies the left edge.
  canvas.MoveTo(left, top);
  if (wide) {
    canvas.LineTo(right, top);
    if (tall) canvas.LineTo(right, bottom);
  }
  if (tall) canvas.LineTo(left, bottom);

  // Without a visible line, the path is closed and only filled, so no stroke in a leftover colour
  // appears.
  if (filled) {
    if (lineVisible) {
      canvas.ClosePathFillStroke();
    } else {
      canvas.ClosePath();
      canvas.Fill();
    }
  } else if (wide && tall) {
    canvas.ClosePathStroke();
  } else {
    canvas.Stroke();
    canvas.EndPath();
  }
}

}  // namespace ll::pdf
