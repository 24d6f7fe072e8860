/*
 * Turns the objects a report draws as pictures into pixel bitmaps. Code128Symbols encodes text as
 * symbol values, Code128Modules expands those through the pattern table into bar and space
 * modules, and DrawViewBitmap lays the modules out as a one-row strip or rasterizes a check box or
 * shape at kScale pixels per unit. Shapes are found by testing each pixel against InShape in unit
 * coordinates, and thick lines are drawn by stamping pen-sized squares.
 */
#include "framework/report/view_drawing.h"

#include <algorithm>
#include <cmath>

#include "framework/report/report_expression.h"

namespace ll::report {
namespace {

// Bar and space widths of the symbols 0..105, and of the stop symbol (106).
const char* const kPatterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// `set` in Code128Symbols holds the start value of the code set in use, or 0 before any symbol.
constexpr int kStartB = 104, kStartC = 105, kCodeB = 100, kCodeC = 99, kStop = 106;
constexpr int kScale = 4;

// Colours are held as 0x00BBGGRR, so red is the low byte.
uint8_t R(TfrColor c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t G(TfrColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t B(TfrColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

void Fill(pdf::TPdfBitmap& b, TfrColor c) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetRgb(x, y, R(c), G(c), B(c));
}

// Points off the bitmap are dropped, so thick lines near the border need no clipping of their own.
void Plot(pdf::TPdfBitmap& b, int x, int y, TfrColor c) {
  if (x >= 0 && y >= 0 && x < b.Width() && y < b.Height()) b.SetRgb(x, y, R(c), G(c), B(c));
}

// A thick line by stamping squares along it.
void Line(pdf::TPdfBitmap& b, double x0, double y0, double x1, double y1, int pen, TfrColor c) {
  // One step per pixel along the longer axis, and at least one, so a zero-length line still stamps
  // once.
  double len = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
  int steps = std::max(1, static_cast<int>(len));
  for (int i = 0; i <= steps; ++i) {
    double x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
    // The square spans -pen/2 up to pen-pen/2: pen 4 covers -2..1, and pen 3 covers -1..1.
    for (int dy = -pen / 2; dy < pen - pen / 2; ++dy)
      for (int dx = -pen / 2; dx < pen - pen / 2; ++dx)
        Plot(b, static_cast<int>(x) + dx, static_cast<int>(y) + dy, c);
  }
}

// Ellipse is the inscribed circle of radius .5. Triangle has its apex at the top centre and
// reaches the full base at v 1. RoundRect clamps the point into the inner rectangle and keeps it
// within .15 of it. Other kinds fill the square.
bool InShape(TfrShapeKind k, double u, double v) {  // u, v in 0..1
  switch (k) {
    case TfrShapeKind::Ellipse: return (u - .5) * (u - .5) + (v - .5) * (v - .5) <= .25;
    case TfrShapeKind::Triangle: return v >= 0 && std::fabs(u - .5) <= v / 2;
    case TfrShapeKind::RoundRect: {
      double r = .15, cu = std::clamp(u, r, 1 - r), cv = std::clamp(v, r, 1 - r);
      return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r;
    }
    default: return true;
  }
}

}  // namespace

std::vector<int> Code128Symbols(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
      throw EReportError("Bar code text holds a character Code 128 cannot encode");
  std::vector<int> out;
  auto digitRun = [&](size_t i) {
    size_t n = 0;
    while (i + n < text.size() && text[i + n] >= '0' && text[i + n] <= '9') ++n;
    return n;
  };
  int set = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t run = digitRun(i);
    // Set C packs two digits per symbol. It is used for runs of four or more, or for an all-digit
    // text of at least two. An odd digit is left to set B: "12345" gives 105, 12, 34, then 100 and
    // 21.
    bool useC = run >= 4 || (run >= 2 && i + run == text.size() && i == 0);
    if (useC) {
      run -= run % 2;
      // A start symbol opens the code and a switch symbol follows after that; no symbol is added
      // while the set stays the same.
      if (set != kStartC) out.push_back(set == 0 ? kStartC : kCodeC);
      set = kStartC;
      for (size_t k = 0; k < run; k += 2) out.push_back((text[i + k] - '0') * 10 + (text[i + k + 1] - '0'));
      i += run;
    } else {
      if (set != kStartB) out.push_back(set == 0 ? kStartB : kCodeB);
      set = kStartB;
      out.push_back(text[i] - 32);
      ++i;
    }
  }
  // An empty text still gets a start symbol, so it has a check value and a stop.
  if (out.empty()) out.push_back(kStartB);
  // For "12345" the check value is 105 + 12 + 2·34 + 3·100 + 4·21 = 569, and 569 mod 103 = 54.
  long sum = out[0];
  for (size_t k = 1; k < out.size(); ++k) sum += static_cast<long>(k) * out[k];
  out.push_back(static_cast<int>(sum % 103));
  out.push_back(kStop);
  return out;
}

std::vector<bool> Code128Modules(const std::vector<int>& symbols) {
  // Each pattern digit is a run width in modules, starting with a bar; the symbols index kPatterns
  // as Code128Symbols produces them.
  std::vector<bool> m(10, false);
  for (int s : symbols) {
    bool bar = true;
    for (const char* p = kPatterns[s]; *p; ++p, bar = !bar) m.insert(m.end(), static_cast<size_t>(*p - '0'), bar);
  }
  m.insert(m.end(), 10, false);
  return m;
}

bool DrawViewBitmap(const TfrView& v, pdf::TPdfBitmap& out) {
  // Sizes are checked before the kind, so a bar code with no size also gives false.
  if (v.Width <= 0 || v.Height <= 0) return false;
  if (v.Kind == TfrObjectKind::BarCode) {
    std::string text = v.Memo.empty() ? std::string() : v.Memo.front();
    std::vector<bool> m = Code128Modules(Code128Symbols(text));
    pdf::TPdfBitmap b(static_cast<int>(m.size()), 1, pdf::TPdfPixelFormat::pf24Bit);
    for (size_t x = 0; x < m.size(); ++x) {
      uint8_t c = m[x] ? 0 : 255;
      b.SetRgb(static_cast<int>(x), 0, c, c, c);
    }
    out = std::move(b);
    return true;
  }
  if (v.Kind != TfrObjectKind::CheckBox && v.Kind != TfrObjectKind::Shape) return false;
  // Each side is capped at 2000 units, which keeps a bitmap at 8000 pixels or fewer per side.
  int w = std::min(v.Width, 2000) * kScale, h = std::min(v.Height, 2000) * kScale;
  pdf::TPdfBitmap b(w, h, pdf::TPdfPixelFormat::pf24Bit);
  Fill(b, 0xFFFFFF);
  TfrColor pen = v.FrameColor == kfrNoColor ? kfrBlack : v.FrameColor;
  // A frame width of 0.5 gives 2 pixels; the pen is never thinner than one pixel.
  int penPx = std::max(1, static_cast<int>(std::lround(v.FrameWidth * kScale)));
  if (v.Kind == TfrObjectKind::CheckBox) {
    if (v.FillColor != kfrNoColor) Fill(b, v.FillColor);
    if (v.Checked) {
      Line(b, w * .2, h * .55, w * .42, h * .78, penPx * 2, pen);
      Line(b, w * .42, h * .78, w * .82, h * .22, penPx * 2, pen);
    }
  } else if (v.Shape == TfrShapeKind::Diagonal1 || v.Shape == TfrShapeKind::Diagonal2) {
    bool d1 = v.Shape == TfrShapeKind::Diagonal1;
    // Diagonal1 runs from top-left to bottom-right, and Diagonal2 from bottom-left to top-right.
    Line(b, 0, d1 ? 0 : h - 1, w - 1, d1 ? h - 1 : 0, penPx, pen);
  } else {
    // Inside the shape: fill; within a pen width of its edge: the pen.
    double pu = static_cast<double>(penPx) / w, pv = static_cast<double>(penPx) / h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double u = (x + .5) / w, v2 = (y + .5) / h;
        if (!InShape(v.Shape, u, v2)) continue;
        // A pixel takes the pen if a point one pen width away lies outside the shape, or if it is
        // within a pen width of the bitmap border; with no fill colour, inner pixels stay white.
        bool edge = !InShape(v.Shape, u - pu, v2) || !InShape(v.Shape, u + pu, v2) ||
                    !InShape(v.Shape, u, v2 - pv) || !InShape(v.Shape, u, v2 + pv) ||
                    u < pu || u > 1 - pu || v2 < pv || v2 > 1 - pv;
        if (edge) Plot(b, x, y, pen);
        else if (v.FillColor != kfrNoColor) Plot(b, x, y, v.FillColor);
      }
  }
  out = std::move(b);
  return true;
}

}  // namespace ll::report
