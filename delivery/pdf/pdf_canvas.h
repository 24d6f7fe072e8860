// TPdfCanvas: the drawing surface of a document's current page.
//
// It appends operators (one LF-terminated line each) to the current page's content stream, keeps
// the page's text state so unchanged settings are not written again, enters used fonts and images
// in the page's resources, and measures and lays out text with the standard fonts' metrics.
// Every new page starts with "/F0 10 Tf" (Helvetica at 10 points); the text state belongs to the
// page and is saved on its dictionary (as internal elements) when the canvas moves on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/pdf/pdf_format.h"
#include "delivery/pdf/pdf_objects.h"
#include "delivery/pdf/pdf_text_format.h"

namespace ll::pdf {

class TPdfDoc;
class TPdfFont;

// A rectangle in user space (origin at the lower left): top lies above bottom.
struct TPdfRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The text state of a page, and the measurement it governs.
class TPdfCanvasAttribute {
 public:
  // Each setter fails with EPdfInvalidValue and keeps the old value when out of range:
  // word space below 0, char space outside -30..300, font size outside 0..300, horizontal scaling
  // outside 10..300, leading outside 0..300.
  void SetWordSpace(float value);
  void SetCharSpace(float value);
  void SetFontSize(float value);
  void SetHorizontalScaling(uint16_t value);
  void SetLeading(float value);
  void SetFont(TPdfFont* font) { font_ = font; }

  float WordSpace() const { return wordSpace_; }
  float CharSpace() const { return charSpace_; }
  float FontSize() const { return fontSize_; }
  uint16_t HorizontalScaling() const { return horizontalScaling_; }
  float Leading() const { return leading_; }
  TPdfFont* Font() const { return font_; }

  // The sum of the character advances minus CharSpace.
  float TextWidth(std::string_view text) const;
  // How many leading characters fit in `width` (CharSpace not subtracted).
  int MeasureText(std::string_view text, float width) const;

 private:
  // Sums of a string measured in one pass: the advances in thousandths of the text size, how many
  // codes have a width (each gets CharSpace) and how many spaces get WordSpace.
  struct TRun {
    int64_t Units = 0;
    int64_t Inked = 0;
    int64_t Spaces = 0;
  };
  TRun Measure(std::string_view text) const;
  double RunWidth(const TRun& run) const;
  // Advance of one code in thousandths of the text size.
  uint16_t Units(unsigned char c) const;

  float wordSpace_ = 0;
  float charSpace_ = 0;
  float fontSize_ = 0;
  TPdfFont* font_ = nullptr;
  float leading_ = 0;
  uint16_t horizontalScaling_ = 100;
};

class TPdfCanvas {
 public:
  TPdfCanvas(TPdfDoc* doc, bool detached);

  // Leaves the current page (saving its text state) for `page`, restoring that page's state or,
  // for a new page, selecting "Arial" at 10 points.
  void SetPage(TPdfDictionary* page);
  // Fails with "GetPage --the Page is nil" when there is none.
  TPdfDictionary* GetPage() const;
  bool HasPage() const { return page_ != nullptr; }
  bool IsDetached() const { return detached_; }
  // Forgets the page (the document is being freed).
  void Reset();

  void SetPageWidth(double width);
  void SetPageHeight(double height);

  // Operators. The colours, line width and dash are written only when they differ from what the
  // page's content last set (q and Q save and restore that knowledge, text state included).
  void GSave();
  void GRestore();
  void Concat(double a, double b, double c, double d, double e, double f);
  void SetDash(const std::vector<int>& pattern, int phase);
  void SetLineWidth(double width);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // MoveTo, LineTo, Stroke and EndPath: one stroked line from (x1, y1) to (x2, y2), written
  // in one piece (a report's cells are underlined by thousands of them).
  void StrokeLine(double x1, double y1, double x2, double y2);
  void Rectangle(double x, double y, double w, double h);
  void ClosePath();
  void EndPath();
  void Stroke();
  void ClosePathStroke();
  void Fill();
  void ClosePathFillStroke();
  void Clip();
  void SetRGBFillColor(TColor color);
  void SetRGBStrokeColor(TColor color);
  void BeginText();
  void EndText();
  void MoveTextPoint(double x, double y);
  void MoveToNextLine();
  void ShowText(std::string_view text);
  void ExecuteXObject(const std::string& name);

  // Text state; each writes its operator only when the value changes.
  void SetCharSpace(float value);
  void SetWordSpace(float value);
  void SetLeading(float value);
  void SetHorizontalScaling(uint16_t value);
  // Selects a registered font; a size outside 0..300 fails with nothing written.
  void SetFont(const std::string& name, float size);
  const TPdfCanvasAttribute& Attribute() const { return attr_; }

  float TextWidth(std::string_view text) const { return attr_.TextWidth(text); }
  int MeasureText(std::string_view text, float width) const {
    return attr_.MeasureText(text, width);
  }
  // Lays `text` out in `rect` from its top edge, line by line (see the .cc for the rules).
  void TextRect(const TPdfRect& rect, std::string_view text, bool wordWrap);

  // Draws a registered XObject scaled to w by h with its lower-left corner at (x, y).
  void DrawXObject(double x, double y, double w, double h, const std::string& name);
  // The same, clipped to the rectangle (clipX, clipY, clipW, clipH).
  void DrawXObjectEx(double x, double y, double w, double h, double clipX, double clipY,
                     double clipW, double clipH, const std::string& name);

 private:
  // What the content stream has set so far; an empty value is not known (the next use writes it).
  struct TGraphicsState {
    std::optional<TColor> Fill;
    std::optional<TColor> Stroke;
    std::optional<double> LineWidth;
    bool DashKnown = false;
    std::vector<int> Dash;
    int DashPhase = 0;
  };
  struct TSavedState {
    TGraphicsState Graphics;
    TPdfCanvasAttribute Text;
  };

  bool Writing() const { return contents_ != nullptr && !detached_; }
  void Line(std::string_view op);
  // One operator line of up to six numbers (N is the count written at the call).
  template <size_t N>
  void Numbers(const double (&values)[N], std::string_view op);
  void ColorLine(TColor color, std::string_view op);
  // The string operand of a Tj: escaped literal text (or hexadecimal for double-byte text).
  static void AppendShownText(std::string& out, std::string_view text);
  void SaveState();
  bool RestoreState();
  void AddXObjectResource(const std::string& name, const char* operation);

  // The written form of recently written numbers: a page's rows repeat the same column edges
  // and baselines, so most numbers are copied, not converted. Looked up by the value's bits.
  struct TNumberText {
    double Value;
    uint8_t Size;
    char Text[kMaxDirectContentNumber - 1];
  };
  static constexpr size_t kNumberTexts = 64;  // indexed by the top 6 bits of a hash
  char* WriteNumber(char* p, double v);

  TPdfDoc* doc_;
  bool detached_;
  TNumberText numberTexts_[kNumberTexts];
  TPdfDictionary* page_ = nullptr;
  TPdfStream* contents_ = nullptr;
  TPdfCanvasAttribute attr_;
  TGraphicsState graphics_;
  // The font last asked for by name, so a run of cells in one font skips the document's lookup.
  std::string lastFontName_;
  TPdfFont* lastFont_ = nullptr;
  std::vector<TSavedState> saved_;
};

}  // namespace ll::pdf
