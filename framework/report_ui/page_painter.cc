/*
 * Paints a prepared page's objects with QPainter, in report units times the scale. For each object
 * it draws the fill, then its picture or drawn bitmap, then its frame lines, and for memos the
 * prepared text lines. Pictures and other drawn objects arrive as pdf bitmaps and are converted to
 * QImage. Memo text uses the Courier, Times or Helvetica face that FaceOfFont picks for the PDF.
 * PaintPreparedPage only adds the white page under the objects.
 */
#include "framework/report_ui/page_painter.h"

#include <QFont>
#include <QImage>

#include "framework/report/text_measure.h"
#include "framework/report/view_drawing.h"

#include <cmath>
#include <cstring>

namespace ll::report {
namespace {

// The low byte is red, the next byte green and the third blue. Any higher bits are ignored.
QColor ToQColor(TfrColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// An 8-bit bitmap goes through its palette, whose entries hold red in bits 16 to 23, green in 8 to
// 15 and blue in 0 to 7. Every other format is copied row by row, three bytes a pixel, as it
// stands.
QImage ToImage(const pdf::TPdfBitmap& b) {
  QImage image(b.Width(), b.Height(), QImage::Format_RGB888);
  if (b.PixelFormat() == pdf::TPdfPixelFormat::pf8Bit) {
    // One palette index a pixel; an index beyond the palette shows black.
    const std::vector<uint32_t>& palette = b.Palette();
    for (int y = 0; y < b.Height(); ++y) {
      const uint8_t* in = b.ScanLine(y);
      uchar* out = image.scanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        uint32_t c = in[x] < palette.size() ? palette[in[x]] : 0;
        out[3 * x] = static_cast<uchar>(c >> 16);
        out[3 * x + 1] = static_cast<uchar>(c >> 8);
        out[3 * x + 2] = static_cast<uchar>(c);
      }
    }
    return image;
  }
  for (int y = 0; y < b.Height(); ++y)
    memcpy(image.scanLine(y), b.ScanLine(y), static_cast<size_t>(b.Width()) * 3);
  return image;
}

// Styles 1 to 4 choose a dash pattern. Every other value, including 0, draws solid.
Qt::PenStyle PenStyle(int style) {
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

}  // namespace

void PaintPreparedPage(QPainter& p, const TfrPreparedPage& page, double s, const QString& highlight) {
  p.fillRect(QRectF(0, 0, page.Width * s, page.Height * s), Qt::white);
  PaintPreparedPageObjects(p, page, s, highlight);
}

void PaintPreparedPageObjects(QPainter& p, const TfrPreparedPage& page, double s, const QString& highlight) {
  // The save and restore pair keeps the pen and font set here from leaking into the caller's
  // painter.
  p.save();
  for (const TfrPreparedObject& o : page.Objects) {
    const TfrView& v = o.View;
    QRectF box(v.X * s, v.Y * s, v.Width * s, v.Height * s);
    if (v.FillColor != kfrNoColor) p.fillRect(box, ToQColor(v.FillColor));
    pdf::TPdfBitmap bitmap;
    // A picture is drawn from the box's top-left corner. With KeepAspect it is scaled to fit
    // inside the box without distortion; otherwise it is stretched to the box. A Picture with no
    // bitmap takes neither branch and draws nothing.
    if (v.Kind == TfrObjectKind::Picture && v.Picture && !v.Picture->Empty()) {
      QImage image = ToImage(*v.Picture);
      QSizeF size = v.KeepAspect ? QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio) : box.size();
      p.drawImage(QRectF(box.topLeft(), size), image);
    } else if (v.Kind != TfrObjectKind::Memo && v.Kind != TfrObjectKind::Picture) {
      // Every kind except memo and picture is rendered by DrawViewBitmap and stretched over its
      // box. Nothing is drawn when that call returns false.
      try {
        if (DrawViewBitmap(v, bitmap)) p.drawImage(box, ToImage(bitmap));
      } catch (const std::exception&) {
        // An object that cannot be drawn leaves its box empty in the preview only.
      }
    }
    // Bar codes get no frame here. The pen is 0.8 of the scaled frame width, never thinner than
    // half a pixel: width 1 at scale 2 gives 1.6, and at scale 0.5 gives 0.4, raised to 0.5.
    int sides = v.FrameTyp & kfrFrameAll;
    if (sides && v.Kind != TfrObjectKind::BarCode) {
      QPen pen(ToQColor(v.FrameColor == kfrNoColor ? kfrBlack : v.FrameColor));
      pen.setWidthF(std::max(0.5, v.FrameWidth * s * 0.8));
      pen.setStyle(PenStyle(v.FrameStyle));
      p.setPen(pen);
      if (sides & kfrFrameTop) p.drawLine(box.topLeft(), box.topRight());
      if (sides & kfrFrameBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
      if (sides & kfrFrameLeft) p.drawLine(box.topLeft(), box.bottomLeft());
      if (sides & kfrFrameRight) p.drawLine(box.topRight(), box.bottomRight());
    }
    if (!v.IsMemo()) continue;
    // The faces the PDF export prints with, so the preview shows what the file will.
    TfrPdfFace face = FaceOfFont(v.Font.Name);
    QFont font(face == TfrPdfFace::Courier ? "Courier" : face == TfrPdfFace::Times ? "Times" : "Helvetica");
    // The pixel size is the point size divided by kPointsPerUnitY, times the scale, rounded, and
    // at least 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(v.Font.Size / kPointsPerUnitY * s))));
    font.setBold(v.Font.Bold);
    font.setItalic(v.Font.Italic);
    font.setUnderline(v.Font.Underline);
    p.setFont(font);
    // A colour above 0x0FFFFFFF or below zero is drawn in black.
    p.setPen(ToQColor(v.Font.Color > 0x0FFFFFFF || v.Font.Color < 0 ? kfrBlack : v.Font.Color));
    for (const TfrPreparedLine& l : o.Lines) {
      // Each line's box starts 2 units right of the line's X and is 4 units narrower than the
      // object, at least one pixel wide. Its height is 1.3 times the font size. TextDontClip lets
      // longer text run past the box.
      QRectF lineBox(l.X * s + 2 * s, l.Y * s, std::max(1.0, (v.Width - 4) * s), v.Font.Size * 1.3 * s);
      int align = v.Align == TfrAlign::Right ? Qt::AlignRight : v.Align == TfrAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
      QString text = QString::fromLatin1(l.Text.c_str());
      // A line containing the highlight text gets a coloured background before its text is drawn.
      if (!highlight.isEmpty() && text.contains(highlight, Qt::CaseInsensitive))
        p.fillRect(lineBox, QColor(255, 235, 120));
      p.drawText(lineBox, align | Qt::AlignTop | Qt::TextDontClip, text);
    }
  }
  p.restore();
}

}  // namespace ll::report
