/*
 * Positions and prints the layout tree. A page prints each of its panels at the panel's own
 * bounds. A panel turns each child's left and top, which are relative to the panel, into absolute
 * bounds, and prints the children that are printable. A page also keeps a TPdfDoc, created on
 * first use, that only supplies a canvas for measuring.
 */
#include "delivery/pdf/pdf_report_controls.h"

namespace ll::pdf {

void TPdfReportControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

TPdfReportPanel::~TPdfReportPanel() {
  // The memory goes back with the arena; only the children's own members need freeing.
  for (TPdfReportControl* child : children_) child->~TPdfReportControl();
}

void TPdfReportPanel::Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) {
  for (const auto& child : children_) {
    TPdfLayoutBounds childBounds;
    // For example, a panel at (40, 30) with a child at left 10, top 5, 80 wide and 20 high gives
    // child bounds from (50, 35) to (130, 55).
    childBounds.Left = bounds.Left + child->Left();
    childBounds.Top = bounds.Top + child->Top();
    childBounds.Right = childBounds.Left + child->Width();
    childBounds.Bottom = childBounds.Top + child->Height();
    if (child->IsPrintable()) child->Print(context, childBounds);
  }
}

TPdfReportPage::TPdfReportPage() : TPdfReportControl(kDefaultPageWidth, kDefaultPageHeight) {}

TPdfReportPage::~TPdfReportPage() = default;

void TPdfReportPage::SetMarginTop(int v) {
  // A margin that MarginAllowed rejects is ignored, and the previous value stays.
  if (MarginAllowed(v)) marginTop_ = v;
}
void TPdfReportPage::SetMarginLeft(int v) {
  if (MarginAllowed(v)) marginLeft_ = v;
}
void TPdfReportPage::SetMarginRight(int v) {
  if (MarginAllowed(v)) marginRight_ = v;
}
void TPdfReportPage::SetMarginBottom(int v) {
  if (MarginAllowed(v)) marginBottom_ = v;
}

TPdfReportPanel& TPdfReportPage::AddPanel() {
  panels_.push_back(std::make_unique<TPdfReportPanel>());
  TPdfReportPanel& panel = *panels_.back();
  // A new panel sits inside the left, top and right margins and starts 100 high. For example, a
  // page 600 wide with left margin 40 and right margin 30 gives a panel 530 wide at left 40.
  panel.SetBounds(marginLeft_, marginTop_, Width() - marginLeft_ - marginRight_, 100);
  return panel;
}

// The passed bounds are ignored. The canvas page size is set before OnPrintPage runs, so the
// handler already sees this page's size.
void TPdfReportPage::Print(TPdfPrintContext& context, const TPdfLayoutBounds&) {
  context.Canvas.SetPageWidth(Width());
  context.Canvas.SetPageHeight(Height());
  if (OnPrintPage) OnPrintPage(*this, context.Canvas);
  for (const auto& panel : panels_) {
    TPdfLayoutBounds bounds{panel->Left(), panel->Top(), panel->Left() + panel->Width(),
                            panel->Top() + panel->Height()};
    panel->Print(context, bounds);
  }
}

TPdfCanvas& TPdfReportPage::MeasureCanvas() {
  if (measureDoc_ == nullptr) {
    // The measuring document is made on the first call and reused afterwards; it is never saved.
    measureDoc_ = std::make_unique<TPdfDoc>(true);
    measureDoc_->NewDoc();
  }
  return *measureDoc_->GetCanvas();
}

}  // namespace ll::pdf
