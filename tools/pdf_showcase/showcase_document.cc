/*
 * Lays out the three showcase pages on a TPdfReport and makes the test bitmaps for them. Each page
 * function builds a TPdfReportPage, adds one panel covering the area inside the margins, and
 * places texts, rectangles and images at point offsets inside that panel. It then hands the page
 * to report.Print; PrintShowcase calls the three in page order. AddText and AddRect return the
 * element they add so that callers can style it.
 */
#include "tools/pdf_showcase/showcase_document.h"

#include <cstdlib>
#include <string>

#include "delivery/pdf/pdf_report_image.h"
#include "delivery/pdf/pdf_report_label.h"
#include "delivery/pdf/pdf_report_shape.h"

namespace ll::pdf {

namespace {

// Red goes in the low byte, then green, then blue: Rgb(0x1F, 0x3A, 0x68) is 0x683A1F.
constexpr TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

TPdfReportText& AddText(TPdfReportPanel& panel, int left, int top, int width, int height,
                        std::vector<std::string> lines) {
  auto& text = panel.Add<TPdfReportText>();
  text.SetBounds(left, top, width, height);
  text.Lines = std::move(lines);
  return text;
}

TPdfReportRect& AddRect(TPdfReportPanel& panel, int left, int top, int width, int height) {
  auto& rect = panel.Add<TPdfReportRect>();
  rect.SetBounds(left, top, width, height);
  return rect;
}

TPdfReportPanel& FullPanel(TPdfReportPage& page) {
  TPdfReportPanel& panel = page.AddPanel();
  // The size is what the page leaves inside both margins, and offsets of the panel's contents
  // start at the top-left margin corner.
  panel.SetBounds(page.MarginLeft(), page.MarginTop(),
                  page.Width() - page.MarginLeft() - page.MarginRight(),
                  page.Height() - page.MarginTop() - page.MarginBottom());
  return panel;
}

void Heading(TPdfReportPanel& panel, const std::string& caption) {
  auto& title = AddText(panel, 0, 0, 530, 24, {caption});
  title.FontName = TPdfReportFontName::fnTimesRoman;
  title.FontBold = true;
  title.SetFontSize(18);
  title.SetFontColor(Rgb(0x1F, 0x3A, 0x68));
}

// Page 1: the twelve fonts, with parentheses, a backslash and the euro sign (code 128).
void FontsPage(TPdfReport& report) {
  TPdfReportPage page;
  TPdfReportPanel& panel = FullPanel(page);
  Heading(panel, "Ledgerlark PDF writer: the twelve standard fonts");
  const TPdfReportFontName families[] = {TPdfReportFontName::fnArial,
                                         TPdfReportFontName::fnTimesRoman,
                                         TPdfReportFontName::fnFixedWidth};
  int top = 40;
  for (TPdfReportFontName family : families) {
    // The two low bits pick the variant: 0 plain, 1 bold, 2 italic, 3 bold italic, so three
    // families give twelve lines.
    for (int style = 0; style < 4; ++style) {
      const bool bold = (style & 1) != 0;
      const bool italic = (style & 2) != 0;
      auto& text = AddText(panel, 0, top, 530, 40,
                           {RegisteredFontName(family, bold, italic) +
                                ": Invoice (No. 1042) total \x80 1,234.50 - path C:\\Ledgerlark\\"});
      text.FontName = family;
      text.FontBold = bold;
      text.FontItalic = italic;
      text.SetFontSize(11);
      // Each line moves down 22 points and each family adds 12 more, so after the loop top is 40 +
      // 3 × (4 × 22 + 12) = 340 and the Latin-1 block starts at 350.
      top += 22;
    }
    top += 12;
  }
  auto& accents = AddText(panel, 0, top + 10, 530, 60,
                          {"Latin-1: \xC0\xE9\xEF\xF4\xFC \xDF \xA9 \xAE \xB0 \xBD \xBC \xBE "
                           "\x93quoted\x94 \x91single\x92 \x96 dash \x97 ellipsis\x85",
                           "Straight 'quotes' and `grave` accents; 50% off; 3 < 4 > 2 & {braces} "
                           "[brackets] #hash"});
  accents.SetFontSize(10);
  report.Print(page);
}

// Page 2: text in rectangles (wrapped, cut, CR LF breaks), every dash style, rectangles.
void LayoutPage(TPdfReport& report) {
  TPdfReportPage page;
  TPdfReportPanel& panel = FullPanel(page);
  Heading(panel, "Text in rectangles, lines and rectangles");

  const std::string paragraph =
      "Payment is due within thirty days of the invoice date. Please quote the invoice number "
      "(shown above) with your payment; cheques payable to Ledgerlark Trading. Thank you for "
      "your business!";
  // The same paragraph appears twice: with WordWrap in a 90-point box, and without it in a
  // 20-point box one line high.
  auto& wrapped = AddText(panel, 0, 40, 250, 90, {paragraph});
  wrapped.WordWrap = true;
  wrapped.SetFontSize(10);
  wrapped.SetLeading(12);
  // Each grey rectangle repeats the bounds of the text just added, outlining that text's box.
  AddRect(panel, 0, 40, 250, 90).LineColor = Rgb(0x99, 0x99, 0x99);

  auto& cut = AddText(panel, 280, 40, 250, 20, {paragraph});
  cut.SetFontSize(10);
  AddRect(panel, 280, 40, 250, 20).LineColor = Rgb(0x99, 0x99, 0x99);

  auto& breaks = AddText(panel, 280, 70, 250, 60,
                         {"Line one of three\r\nLine two (after CR LF)\r\nLine three \\ done"});
  breaks.FontName = TPdfReportFontName::fnFixedWidth;
  breaks.SetFontSize(9);
  breaks.SetLeading(11);
  AddRect(panel, 280, 70, 250, 60).LineColor = Rgb(0x99, 0x99, 0x99);

  auto& spaced = AddText(panel, 0, 140, 530, 30, {"Character and word spacing widened"});
  spaced.SetCharSpace(1.5f);
  spaced.SetWordSpace(6);
  spaced.SetFontColor(Rgb(0x00, 0x66, 0x33));

  const char* styleNames[] = {"0 solid", "1 dash", "2 dot", "3 dash-dot", "4 dash-dot-dot",
                              "5 none", "6 inside-frame"};
  int top = 180;
  // style runs straight through TPdfPenStyle by its numeric values 0 to 6, so the names in
  // styleNames follow that order.
  for (int style = 0; style <= 6; ++style) {
    auto& label = AddText(panel, 0, top - 6, 120, 14, {styleNames[style]});
    label.SetFontSize(9);
    // A rectangle of zero height serves as a horizontal line; its label starts 6 points above it.
    auto& line = AddRect(panel, 130, top, 400, 0);
    line.LineStyle = static_cast<TPdfPenStyle>(style);
    line.SetLineWidth(1.5f);
    line.LineColor = Rgb(0x20, 0x20, 0xA0);
    top += 22;
  }
  // Zero width likewise gives a vertical dashed line to the right of the style samples, from 180
  // down to 320.
  auto& vertical = AddRect(panel, 540, 180, 0, 140);
  vertical.LineStyle = TPdfPenStyle::psDash;
  vertical.SetLineWidth(1);

  // Three 160-point boxes at 0, 185 and 370 leave 25-point gaps and end at 530.
  auto& filledFramed = AddRect(panel, 0, 350, 160, 80);
  filledFramed.FillColor = Rgb(0xFF, 0xE0, 0xA0);
  filledFramed.LineColor = Rgb(0xC0, 0x60, 0x00);
  filledFramed.SetLineWidth(2);
  auto& filledOnly = AddRect(panel, 185, 350, 160, 80);
  filledOnly.FillColor = Rgb(0xA0, 0xD0, 0xFF);
  filledOnly.LineColor = kNoColor;
  auto& framedOnly = AddRect(panel, 370, 350, 160, 80);
  framedOnly.LineStyle = TPdfPenStyle::psDot;
  framedOnly.SetLineWidth(1);
  AddText(panel, 5, 355, 150, 20, {"filled and framed"}).SetFontSize(9);
  AddText(panel, 190, 355, 150, 20, {"filled only"}).SetFontSize(9);
  AddText(panel, 375, 355, 150, 20, {"framed only (dotted)"}).SetFontSize(9);

  auto& red = AddRect(panel, 0, 450, 530, 24);
  red.FillColor = Rgb(0xFF, 0, 0);
  red.LineColor = kNoColor;
  auto& white = AddText(panel, 6, 455, 500, 20, {"TOTAL DUE  \x80 2,469.00"});
  white.FontBold = true;
  white.SetFontColor(Rgb(0xFF, 0xFF, 0xFF));

  auto& tall = AddText(panel, 0, 490, 530, 30,
                       {"This rectangle holds two lines;", "the third line is dropped because the "
                        "rectangle ends before it.", "(dropped)"});
  tall.SetFontSize(10);
  AddRect(panel, 0, 490, 530, 30).LineColor = Rgb(0x99, 0x99, 0x99);
  report.Print(page);
}

// Page 3: images, shared and unshared, in both pixel formats, stretched and clipped.
void ImagesPage(TPdfReport& report) {
  TPdfReportPage page;
  TPdfReportPanel& panel = FullPanel(page);
  Heading(panel, "Images: 24-bit RGB and 8-bit palette, shared and unshared");

  // The 64 × 48 RGB picture is drawn at 128 × 96 in the top row, twice its size, and the 40 × 40
  // palette picture at 100 × 100.
  const TPdfPicture rgb = TPdfPicture::FromBitmap(MakeShowcaseBitmap(64, 48, TPdfPixelFormat::pf24Bit));
  const TPdfPicture indexed =
      TPdfPicture::FromBitmap(MakeShowcaseBitmap(40, 40, TPdfPixelFormat::pf8Bit));
  // Each pass adds one named shared image and one with SharedImage false, so each picture appears
  // twice per row.
  for (int i = 0; i < 2; ++i) {
    auto& shared = panel.Add<TPdfReportImage>();
    shared.Name = "Logo";
    shared.SetPicture(rgb);
    shared.SetBounds(i * 140, 40, 128, 96);
    auto& unshared = panel.Add<TPdfReportImage>();
    unshared.SharedImage = false;
    unshared.SetPicture(indexed);
    unshared.SetBounds(300 + i * 120, 40, 100, 100);
  }
  // The other way round: the palette image shared, the RGB image embedded on every use.
  for (int i = 0; i < 2; ++i) {
    auto& shared = panel.Add<TPdfReportImage>();
    shared.Name = "Swatch";
    shared.SetPicture(indexed);
    shared.SetBounds(i * 70, 240, 60, 60);
    auto& unshared = panel.Add<TPdfReportImage>();
    unshared.SharedImage = false;
    unshared.SetPicture(rgb);
    unshared.SetBounds(300 + i * 90, 240, 80, 60);
  }
  AddText(panel, 0, 305, 530, 20,
          {"Left: the palette image shared. Right: the RGB image embedded on each use."})
      .SetFontSize(9);
  auto& clipped = panel.Add<TPdfReportImage>();
  clipped.Name = "Clipped";
  // With Stretch false, the 64 × 48 picture is not scaled to its 40 × 30 frame.
  clipped.Stretch = false;
  clipped.SetPicture(rgb);
  clipped.SetBounds(0, 170, 40, 30);
  AddRect(panel, 0, 170, 40, 30).LineColor = Rgb(0x99, 0x99, 0x99);
  AddText(panel, 60, 175, 400, 20, {"Unstretched image clipped to its 40 x 30 point frame"})
      .SetFontSize(9);
  AddText(panel, 0, 145, 530, 20,
          {"Left: one shared image drawn twice. Right: the same palette image embedded twice."})
      .SetFontSize(9);
  report.Print(page);
}

}  // namespace

TPdfBitmap MakeShowcaseBitmap(int width, int height, TPdfPixelFormat format) {
  TPdfBitmap bitmap(width, height, format);
  if (format == TPdfPixelFormat::pf8Bit) {
    // Palette entry i has i in bits 16 to 23, 255 - i in bits 8 to 15 and 0x40 below, so entry 0
    // is 0x00FF40 and entry 255 is 0xFF0040.
    for (int i = 0; i < 256; ++i) {
      bitmap.Palette()[static_cast<size_t>(i)] =
          (static_cast<uint32_t>(i) << 16) | (static_cast<uint32_t>(255 - i) << 8) | 0x40;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A pixel is on the stripe when |x·height - y·width| < 2·width, a band around the top-left
      // to bottom-right diagonal; in a 64 × 48 image, (4, 3) gives |192 - 192| = 0.
      const bool stripe = std::abs(x * height - y * width) < width * 2;
      if (format == TPdfPixelFormat::pf8Bit) {
        // Off the stripe the index rises with x as x·255/(width - 1), from 0 at the left column to
        // 255 at the right; width, and height for RGB, must be above 1 for these divisions.
        bitmap.SetIndex(x, y, stripe ? 0 : static_cast<uint8_t>(x * 255 / (width - 1)));
      } else {
        // RGB pixels take red from the column, green from the row and a fixed 160 for blue; stripe
        // pixels are white.
        bitmap.SetRgb(x, y, stripe ? 255 : static_cast<uint8_t>(x * 255 / (width - 1)),
                      stripe ? 255 : static_cast<uint8_t>(y * 255 / (height - 1)), stripe ? 255 : 160);
      }
    }
  }
  return bitmap;
}

void PrintShowcase(TPdfReport& report) {
  FontsPage(report);
  LayoutPage(report);
  ImagesPage(report);
}

}  // namespace ll::pdf
