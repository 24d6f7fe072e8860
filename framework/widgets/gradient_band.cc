/*
 * Two painted widgets for the header band. TGradientBand fills its whole area with a left-to-right
 * gradient and a darker one-pixel line along the bottom; TShadowLabel draws its text twice, a
 * shadow copy offset by two pixels under the text itself. Each setter stores its value and
 * schedules a repaint.
 */
#include "framework/widgets/gradient_band.h"

#include <QLinearGradient>
#include <QPainter>

namespace ll {

TGradientBand::TGradientBand(QWidget* parent) : QWidget(parent) {
  // The paint event covers every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradientBand::SetColors(const QColor& start, const QColor& end) {
  start_ = start;
  end_ = end;
  update();
}

void TGradientBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, start_);
  gradient.setColorAt(1, end_);
  p.fillRect(rect(), gradient);
  p.setPen(end_.darker(140));
  p.drawLine(0, height() - 1, width(), height() - 1);
}

TShadowLabel::TShadowLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void TShadowLabel::setText(const QString& text) {
  text_ = text;
  // The size hint follows the text, so layouts must be told it changed.
  updateGeometry();
  update();
}

void TShadowLabel::SetShadowColor(const QColor& color) {
  shadow_ = color;
  update();
}

void TShadowLabel::SetTextColor(const QColor& color) {
  color_ = color;
  update();
}

void TShadowLabel::SetAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QSize TShadowLabel::sizeHint() const {
  QSize size = fontMetrics().size(Qt::TextSingleLine, text_);
  return size + QSize(4, 4);
}

void TShadowLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  QRect area = rect().adjusted(0, 0, -2, -2);
  p.setPen(shadow_);
  p.drawText(area.translated(2, 2), alignment_, text_);
  p.setPen(color_);
  p.drawText(area, alignment_, text_);
}

}  // namespace ll
