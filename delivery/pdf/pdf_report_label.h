// Text items. A label prints its Caption; a text item prints its Lines, word-wrapped when asked,
// with Leading between lines. Both lay the text out in their bounds with TPdfCanvas::TextRect,
// after selecting the font the table below names and the item's colour and spacing:
//
//   FontName      plain           bold                 italic                 bold and italic
//   fnFixedWidth  "FixedWidth"    "FixedWidth-Bold"    "FixedWidth-Italic"    "FixedWidth-BoldItalic"
//   fnArial       "Arial"         "Arial-Bold"         "Arial-Italic"         "Arial-BoldItalic"
//   fnTimesRoman  "Times-Roman"   "Times-Bold"         "Times-Italic"         "Times-BoldItalic"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "delivery/pdf/pdf_report_controls.h"

namespace ll::pdf {

enum class TPdfReportFontName { fnFixedWidth, fnArial, fnTimesRoman };

// The registered font name for a family and style.
const std::string& RegisteredFontName(TPdfReportFontName name, bool bold, bool italic);

class TPdfReportLabel : public TPdfReportItem {
 public:
  std::string Caption;
  TPdfReportFontName FontName = TPdfReportFontName::fnArial;
  bool FontBold = false;
  bool FontItalic = false;

  float FontSize() const { return fontSize_; }
  // Values of 0 or below are ignored; sizes above 300 fail when the item prints.
  void SetFontSize(float value);
  TColor FontColor() const { return fontColor_; }
  // Fails with "the color you selected is not allowed." above 0x0FFFFFFF; the negative system
  // colour codes are accepted and print black.
  void SetFontColor(TColor value);
  float CharSpace() const { return charSpace_; }
  void SetCharSpace(float value) { charSpace_ = value; }
  float WordSpace() const { return wordSpace_; }
  // Negative values are ignored.
  void SetWordSpace(float value);

  void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) override;

 protected:
  // Font, colour and spacing; then the text in the item's rectangle.
  void PrintText(TPdfPrintContext& context, const TPdfLayoutBounds& bounds, std::string_view text,
                 float leading, bool wordWrap);

 private:
  float fontSize_ = 12;
  TColor fontColor_ = kBlack;
  float charSpace_ = 0;
  float wordSpace_ = 0;
};

class TPdfReportText : public TPdfReportLabel {
 public:
  std::vector<std::string> Lines;
  bool WordWrap = false;
  float Leading() const { return leading_; }
  // Negative values are ignored.
  void SetLeading(float value);

  // The lines joined with CR LF after each, stripped of leading and trailing characters at or
  // below the space, laid out in the item's bounds.
  void Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) override;

 private:
  float leading_ = 14;
};

}  // namespace ll::pdf
