/*
 * Turns the report engine's prepared pages into PDF layout components. Each page becomes a report
 * page with one full-size panel. Each object's fill, image and frame become shapes on that panel,
 * and each output line becomes a text item. Calls come as OnBeginPage, then OnData and OnText for
 * the page's objects, then OnEndPage, which prints the page into the report. Finish ends the
 * document into the stream. Text line lists move from printed items into spareLines_ and are
 * reused by the next page's items.
 */
#include "delivery/pdf_export/pdf_export_filter.h"

#include <algorithm>
#include <cmath>

#include "delivery/pdf/pdf_report_controls.h"
#include "delivery/pdf/pdf_report_image.h"
#include "delivery/pdf/pdf_report_label.h"
#include "delivery/pdf/pdf_report_shape.h"
#include "framework/report/text_measure.h"
#include "framework/report/view_drawing.h"

namespace ll::report {
namespace {

// Floor division for either sign.
int64_t FloorDiv(int64_t n, int64_t d) {
  // C++ division truncates toward zero, so when the remainder is nonzero and the signs differ the
  // quotient is one too high: -7 / 2 gives -3, corrected to -4.
  int64_t q = n / d;
  return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// round(units * num / den), an exact half going down (the factors lie just below the quotient).
int RoundScaled(int units, int64_t num, int64_t den) {
  // The product is taken in 64 bits, so any int times 842 fits.
  int64_t n = int64_t{units} * num;
  int64_t q = FloorDiv(n, den);
  int64_t r = n - q * den;
  // Rounds up only when the remainder is more than half the divisor. For PdfRoundX(1): n = 596, q
  // = 0, r = 596, and 1192 > 753 gives 1.
  return static_cast<int>(2 * r > den ? q + 1 : q);
}

// The largest whole number strictly below units * num / den.
int TruncScaled(int units, int64_t num, int64_t den) {
  int64_t n = int64_t{units} * num;
  int64_t q = FloorDiv(n, den);
  // An exact product steps down by one, and an inexact one keeps its floor. 753 units give exactly
  // 596, so the width becomes 595. Zero or negative units end at 0 through the clamp.
  if (q * den == n) --q;
  return static_cast<int>(std::max<int64_t>(q, 0));
}

pdf::TPdfReportFontName PdfFontName(const std::string& name) {
  // Courier and Times have their own fonts; Helvetica and any other face fall through to Arial.
  switch (FaceOfFont(name)) {
    case TfrPdfFace::Courier: return pdf::TPdfReportFontName::fnFixedWidth;
    case TfrPdfFace::Times: return pdf::TPdfReportFontName::fnTimesRoman;
    case TfrPdfFace::Helvetica: break;
  }
  return pdf::TPdfReportFontName::fnArial;
}

// Trims bytes at or below space from both ends. The comparison is unsigned, so bytes of 128 and
// above count as text.
std::string_view Strip(std::string_view s) {
  size_t f = 0, l = s.size();
  while (f < l && static_cast<unsigned char>(s[f]) <= ' ') ++f;
  while (l > f && static_cast<unsigned char>(s[l - 1]) <= ' ') --l;
  return s.substr(f, l - f);
}

}  // namespace

int PdfRoundX(int units) { return RoundScaled(units, 596, 753); }
int PdfRoundY(int units) { return RoundScaled(units, 842, 1072); }
int PdfTruncX(int units) { return TruncScaled(units, 596, 753); }
int PdfTruncY(int units) { return TruncScaled(units, 842, 1072); }

TfrPDFExportFilter::TfrPDFExportFilter(pdf::TPdfOutputStream& stream)
    : TfrExportFilter(stream), report_(std::make_unique<pdf::TPdfReport>()) {
  report_->SetCompressionMethod(pdf::TPdfCompressionMethod::cmNone);
  report_->BeginDoc();
}

TfrPDFExportFilter::~TfrPDFExportFilter() {
  try {
    // The page goes first; a document still open because Finish never completed is aborted rather
    // than ended.
    page_.reset();
    if (report_ && report_->HasDoc()) report_->AbortDoc();
  } catch (...) {
    // Nothing may leave a destructor; the document is dropped either way.
  }
}

void TfrPDFExportFilter::OnBeginPage(const TfrPreparedPage& page) {
  // The pointers left here refer to items of a page already dropped, so they are cleared before
  // any new item is recorded.
  texts_.clear();
  page_ = std::make_unique<pdf::TPdfReportPage>();
  page_->SetMarginTop(0);
  page_->SetMarginLeft(0);
  page_->SetMarginRight(0);
  page_->SetMarginBottom(0);
  page_->SetWidth(PdfTruncX(page.Width));
  page_->SetHeight(PdfTruncY(page.Height));
  pdf::TPdfReportPanel& panel = page_->AddPanel();
  panel.SetBounds(0, 0, page_->Width(), page_->Height());
}

void TfrPDFExportFilter::OnData(int x, int y, const TfrView& view) {
  // Objects that arrive with no begun page are ignored.
  if (!page_) return;
  pdf::TPdfReportPanel& panel = page_->Panel(0);
  int X = PdfRoundX(x), Y = PdfRoundY(y);
  // Each box is one point larger than the rounded size; 753 units wide become 596 + 1 = 597.
  int W = PdfRoundX(view.Width) + 1, H = PdfRoundY(view.Height) + 1;

  if (view.FillColor != kfrNoColor) {
    auto& fill = panel.Add<pdf::TPdfReportRect>();
    fill.SetBounds(X, Y, W, H);
    fill.FillColor = view.FillColor;
    // The outline takes the fill colour, so the rectangle shows as one solid area.
    fill.LineColor = view.FillColor;
    fill.LineStyle = pdf::TPdfPenStyle::psSolid;
  }

  bool isBarCode = view.Kind == TfrObjectKind::BarCode;
  if (view.Kind == TfrObjectKind::Picture || isBarCode || view.Kind == TfrObjectKind::CheckBox ||
      view.Kind == TfrObjectKind::Shape) {
    pdf::TPdfBitmap bitmap;
    bool drawn = false;
    // The image fills the whole box unless a picture with KeepAspect shrinks the width and height.
    int bx = X, by = Y, bw = W, bh = H;
    if (view.Kind == TfrObjectKind::Picture) {
      if (view.Picture && !view.Picture->Empty()) {
        bitmap = *view.Picture;
        drawn = true;
        if (view.KeepAspect) {
          // Fit inside the box, keeping the picture's proportions, from its top-left corner.
          double sx = static_cast<double>(W) / bitmap.Width(), sy = static_cast<double>(H) / bitmap.Height();
          double s = std::min(sx, sy);
          bw = std::max(1, static_cast<int>(std::lround(bitmap.Width() * s)));
          bh = std::max(1, static_cast<int>(std::lround(bitmap.Height() * s)));
        }
      }
    } else {
      // Bar codes, check boxes and shapes are drawn into the bitmap; a false result adds no image.
      drawn = DrawViewBitmap(view, bitmap);
    }
    if (drawn) {
      auto& image = panel.Add<pdf::TPdfReportImage>();
      image.SetBounds(bx, by, bw, bh);
      image.Stretch = true;
      image.SharedImage = false;
      image.SetPicture(pdf::TPdfPicture::FromBitmap(std::move(bitmap)));
    }
  }

  int sides = view.FrameTyp & kfrFrameAll;
  if (sides && !isBarCode) {
    auto frameItem = [&](int l, int t, int w, int h) {
      auto& r = panel.Add<pdf::TPdfReportRect>();
      r.SetBounds(l, t, w, h);
      r.FillColor = pdf::kNoColor;
      // Styles outside 0 to 6 fall back to style 0.
      int style = view.FrameStyle >= 0 && view.FrameStyle <= 6 ? view.FrameStyle : 0;
      r.LineStyle = static_cast<pdf::TPdfPenStyle>(style);
      r.SetLineWidth(static_cast<float>(view.FrameWidth - 0.5));
      r.LineColor = view.FrameColor;
    };
    // A full frame in style 0 is one closed rectangle. Any other frame is drawn as zero-thickness
    // rectangles, one per side.
    if (sides == kfrFrameAll && view.FrameStyle == 0) {
      frameItem(X, Y, W, H);
    } else {
      // The vertical sides get H + 1 so they reach the bottom line drawn at Y + H.
      if (sides & kfrFrameRight) frameItem(X + W, Y, 0, H + 1);
      if (sides & kfrFrameLeft) frameItem(X, Y, 0, H + 1);
      if (sides & kfrFrameBottom) frameItem(X, Y + H, W, 0);
      if (sides & kfrFrameTop) frameItem(X, Y, W, 0);
    }
  }
}

void TfrPDFExportFilter::OnText(int x, int y, const std::string& line, const TfrView& view) {
  if (!page_) return;
  // The stripped text is used only for the emptiness test and the width; the item keeps the
  // unstripped line.
  std::string_view text = Strip(line);
  if (text.empty()) return;
  pdf::TPdfReportPanel& panel = page_->Panel(0);
  auto& item = panel.Add<pdf::TPdfReportText>();
  // The line lists of the page printed last are used again, with the room their strings had.
  if (!spareLines_.empty()) {
    // A reused list keeps the room of its strings, which saves an allocation per cell.
    item.Lines = std::move(spareLines_.back());
    spareLines_.pop_back();
  }
  // A reused list may hold several lines; this leaves exactly one.
  item.Lines.resize(1);
  item.Lines.front().assign(line);
  // The panel owns the item, and the pointer stays valid until page_ is reset.
  texts_.push_back(&item);
  item.WordWrap = false;
  int left = PdfRoundX(x) + 1;
  int width = PdfRoundX(view.Width);
  int height = PdfRoundY(view.Height);
  if (view.IsMemo()) {
    item.FontName = PdfFontName(view.Font.Name);
    item.SetFontSize(static_cast<float>(std::min(view.Font.Size, 300.0)));
    item.FontBold = view.Font.Bold;
    item.FontItalic = view.Font.Italic;
    TfrColor c = view.Font.Color;
    // Colours above 0x0FFFFFFF print black.
    item.SetFontColor(c > 0x0FFFFFFF ? pdf::kBlack : c);
  }
  // Other objects keep the item's font (Arial at 12 points). The text is measured in the face
  // and size the item prints with, the way the canvas measures it.
  TfrPdfFace face = item.FontName == pdf::TPdfReportFontName::fnFixedWidth ? TfrPdfFace::Courier
                    : item.FontName == pdf::TPdfReportFontName::fnTimesRoman
                        ? TfrPdfFace::Times
                        : TfrPdfFace::Helvetica;
  double textWidth = TextWidthPoints(face, item.FontSize(), item.FontBold, item.FontItalic, text);
  // The needed width is the measured width rounded up, plus one point: 40.0 gives ceil(40.01) + 1
  // = 42.
  int need = static_cast<int>(std::ceil(textWidth + 0.01)) + 1;
  // Example: left 11, width 100, text 40. Right alignment: rightEdge 109, start 69, width max(42,
  // 41) = 42. Centring: start 40, width max(42, 100 - 29) = 71, so the box still ends at the old
  // right edge.
  if (view.IsMemo() && view.Align != TfrAlign::Left) {
    int rightEdge = left + width - 2;
    int start = view.Align == TfrAlign::Right
                    ? static_cast<int>(std::floor(rightEdge - textWidth))
                    : static_cast<int>(std::floor(left + (width - 2 - textWidth) / 2));
    // Text wider than its box could start left of the page; it is clamped to 0.
    left = std::max(0, start);
    width = std::max(need, width - (left - (PdfRoundX(x) + 1)));
    if (view.Align == TfrAlign::Right) width = std::max(need, rightEdge - left + 1);
  }
  // Left-aligned and non-memo text is widened the same way, so no line is cut.
  width = std::max(width, need);
  item.SetBounds(left, PdfRoundY(y) + 1, width, height);
}

void TfrPDFExportFilter::OnEndPage() {
  if (!page_) return;
  report_->Print(*page_);
  // The lists are taken only after Print, so each item keeps its text while the page prints; the
  // items are freed with the page.
  for (pdf::TPdfReportText* text : texts_) spareLines_.push_back(std::move(text->Lines));
  texts_.clear();
  page_.reset();
}

void TfrPDFExportFilter::Finish() {
  if (finished_) return;
  // A page begun but never ended is dropped without being printed.
  page_.reset();
  texts_.clear();
  report_->EndDoc(Stream());
  // Set only after EndDoc returns, so an exception leaves finished_ false.
  finished_ = true;
}

const TfrExportFilterClass& PdfExportFilterClass() {
  // A function-local static, built once on first use; its factory makes a new filter for each
  // stream.
  static const TfrExportFilterClass filterClass{
      kPdfFilterDescription, kPdfFilterMask,
      [](pdf::TPdfOutputStream& stream) -> std::unique_ptr<TfrExportFilter> {
        return std::make_unique<TfrPDFExportFilter>(stream);
      }};
  return filterClass;
}

void RegisterPdfExportFilter() { RegisterExportFilter(PdfExportFilterClass()); }

}  // namespace ll::report
