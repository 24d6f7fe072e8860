// The page-layout components: a page of panels, panels of items, all positioned in points with
// the origin at the top left and y growing downwards. Printing flips to PDF's lower-left origin
// (y_pdf = page height - y_layout). Children print in the order they were created.
#pragma once

#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_doc.h"

namespace ll::pdf {

class TPdfReportPage;

// Absolute bounds of a control on its page, in layout points.
struct TPdfLayoutBounds {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// What printing needs: the document, its canvas and the height of the page being printed.
struct TPdfPrintContext {
  TPdfDoc& Doc;
  TPdfCanvas& Canvas;
  int PageHeight;
};

// Position and size relative to the parent, and a component name.
class TPdfReportControl {
 public:
  TPdfReportControl(int width, int height) : width_(width), height_(height) {}
  virtual ~TPdfReportControl() = default;
  TPdfReportControl(const TPdfReportControl&) = delete;
  TPdfReportControl& operator=(const TPdfReportControl&) = delete;

  std::string Name;
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { left_ = v; }
  void SetTop(int v) { top_ = v; }
  void SetWidth(int v) { width_ = v; }
  void SetHeight(int v) { height_ = v; }

  // Prints the control within `bounds` (already made absolute by the parents).
  virtual void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) = 0;
  // False for an item switched off; panels always print.
  virtual bool IsPrintable() const { return true; }

 private:
  int left_ = 0, top_ = 0;
  int width_, height_;
};

// Base of the printable items: default 100 by 30 points; skipped when not Printable.
class TPdfReportItem : public TPdfReportControl {
 public:
  TPdfReportItem() : TPdfReportControl(100, 30) {}
  bool Printable = true;
  bool IsPrintable() const override { return Printable; }
};

// A container of items and panels (default height 100).
class TPdfReportPanel : public TPdfReportControl {
 public:
  TPdfReportPanel() : TPdfReportControl(100, 100) {}
  ~TPdfReportPanel() override;

  // Creates a child item or panel at the end of the printing order; the panel owns it. The
  // children live in the panel's own memory blocks, freed all at once with the panel: a page
  // of a report holds thousands of small items that are made, printed and dropped together.
  template <typename T>
  T& Add() {
    children_.push_back(nullptr);
    try {
      T* child = new (arena_.allocate(sizeof(T), alignof(T))) T();
      children_.back() = child;
      return *child;
    } catch (...) {
      children_.pop_back();
      throw;
    }
  }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TPdfReportControl& Child(int index) const { return *children_[static_cast<size_t>(index)]; }

  void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) override;

 private:
  static constexpr size_t kFirstBlockSize = 8192;
  std::pmr::monotonic_buffer_resource arena_{kFirstBlockSize};
  std::vector<TPdfReportControl*> children_;  // each destroyed by the panel's destructor
};

// A page: default 596 by 842 points, margins of 32. A new margin is ignored when negative or not
// below half the page width. OnPrintPage runs before the panels print.
class TPdfReportPage : public TPdfReportControl {
 public:
  TPdfReportPage();
  ~TPdfReportPage() override;

  int MarginTop() const { return marginTop_; }
  int MarginLeft() const { return marginLeft_; }
  int MarginRight() const { return marginRight_; }
  int MarginBottom() const { return marginBottom_; }
  void SetMarginTop(int v);
  void SetMarginLeft(int v);
  void SetMarginRight(int v);
  void SetMarginBottom(int v);

  std::function<void(TPdfReportPage&, TPdfCanvas&)> OnPrintPage;

  // A new panel, placed between the margins at the top of the page.
  TPdfReportPanel& AddPanel();
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  TPdfReportPanel& Panel(int index) const { return *panels_[static_cast<size_t>(index)]; }

  // Prints the panels; the document's current page must be the one being printed.
  void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) override;

  // A detached canvas for measuring text while laying items out; writes nothing.
  TPdfCanvas& MeasureCanvas();

 private:
  bool MarginAllowed(int v) const { return v >= 0 && v < Width() / 2.0; }

  int marginTop_ = 32, marginLeft_ = 32, marginRight_ = 32, marginBottom_ = 32;
  std::vector<std::unique_ptr<TPdfReportPanel>> panels_;
  std::unique_ptr<TPdfDoc> measureDoc_;
};

}  // namespace ll::pdf
