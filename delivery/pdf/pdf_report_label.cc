#include "delivery/pdf/pdf_report_label.h"

#include "framework/core/exceptions.h"

namespace ll::pdf {

namespace {

// Drops leading and trailing blanks, tabs, CR, LF and other bytes at or below the space.
std::string_view StripControls(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace

const std::string& RegisteredFontName(TPdfReportFontName name, bool bold, bool italic) {
  // Asked for by every text item as it prints: the twelve names are made once.
  static const std::string kNames[3][4] = {
      {"FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic"},
      {"Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic"},
      {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}};
  size_t family = 1;
  switch (name) {
    case TPdfReportFontName::fnFixedWidth: family = 0; break;
    case TPdfReportFontName::fnArial: family = 1; break;
    case TPdfReportFontName::fnTimesRoman: family = 2; break;
  }
  return kNames[family][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

void TPdfReportLabel::SetFontSize(float value) {
  if (value > 0 || value != value) fontSize_ = value;  // NaN is kept so printing refuses it
}

void TPdfReportLabel::SetFontColor(TColor value) {
  if (value > kMaxTextColor) throw ll::Exception("the color you selected is not allowed.");
  fontColor_ = value;
}

void TPdfReportLabel::SetWordSpace(float value) {
  if (value >= 0) wordSpace_ = value;
}

void TPdfReportLabel::PrintText(TPdfPrintContext& context, const TPdfLayoutBounds& bounds,
                                std::string_view text, float leading, bool wordWrap) {
  TPdfCanvas& canvas = context.Canvas;
  canvas.SetFont(RegisteredFontName(FontName, FontBold, FontItalic), fontSize_);
  canvas.SetRGBFillColor(fontColor_);
  canvas.SetCharSpace(charSpace_);
  canvas.SetWordSpace(wordSpace_);
  canvas.SetLeading(leading);
  TPdfRect rect;
  rect.Left = bounds.Left;
  rect.Top = context.PageHeight - bounds.Top;
  rect.Right = bounds.Right;
  rect.Bottom = context.PageHeight - bounds.Bottom;
  canvas.TextRect(rect, text, wordWrap);
}

void TPdfReportLabel::Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) {
  PrintText(context, bounds, StripControls(Caption), context.Canvas.Attribute().Leading(), false);
}

void TPdfReportText::SetLeading(float value) {
  if (value >= 0 || value != value) leading_ = value;
}

void TPdfReportText::Print(TPdfPrintContext& context, const TPdfLayoutBounds& bounds) {
  // One line (nearly every cell): its CR LF would be stripped again, so it is printed as it is.
  if (Lines.size() == 1) {
    PrintText(context, bounds, StripControls(Lines[0]), leading_, WordWrap);
    return;
  }
  std::string text;
  for (const std::string& line : Lines) {
    text += line;
    text += "\r\n";
  }
  PrintText(context, bounds, StripControls(text), leading_, WordWrap);
}

}  // namespace ll::pdf
