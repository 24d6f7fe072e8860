/*
 * Draws the program's artwork from SVG files compiled into the "forms" Qt resource. Named icons
 * are rendered at several square sizes. The splash picture is painted from a gradient, ruled
 * lines, an arc and the emblem. Both public functions register the resource before they load from
 * it.
 */
#include "forms/artwork.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

// Q_INIT_RESOURCE has to be used outside any namespace, so it sits in this file-scope helper.
static void InitFormsResources() { Q_INIT_RESOURCE(forms); }

namespace ll {
namespace {

QPixmap Render(QSvgRenderer& renderer, int side) {
  QPixmap pixmap(side, side);
  // The transparent fill keeps the parts the SVG does not cover see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, side, side));
  return pixmap;
}

}  // namespace

QIcon ArtworkIcon(const QString& name) {
  InitFormsResources();
  QSvgRenderer renderer(QStringLiteral(":/forms/icons/%1.svg").arg(name));
  // An unknown name or an unreadable file gives a null icon.
  if (!renderer.isValid()) return QIcon();
  QIcon icon;
  // Supplying one pixmap per size lets QIcon choose the closest size rather than scaling a single
  // image.
  for (int side : {16, 24, 32, 36, 48, 64}) icon.addPixmap(Render(renderer, side));
  return icon;
}

QPixmap SplashPicture(const QSize& size) {
  QPixmap pixmap(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, size.width(), size.height());
  back.setColorAt(0, QColor(0x2f, 0x6d, 0xc0));
  back.setColorAt(1, QColor(0x0e, 0x27, 0x52));
  p.fillRect(pixmap.rect(), back);
  // Ledger lines.
  p.setPen(QPen(QColor(255, 255, 255, 28), 1));
  // Horizontal rules are drawn every 18 pixels, starting 18 pixels from the top.
  for (int y = 18; y < size.height(); y += 18) p.drawLine(0, y, size.width(), y);
  p.setPen(QPen(QColor(255, 120, 120, 60), 1));
  p.drawLine(48, 0, 48, size.height());
  // A wide arc, as a flight path.
  QPainterPath arc;
  arc.moveTo(-20, size.height() * 0.85);
  arc.cubicTo(size.width() * 0.3, size.height() * 0.35, size.width() * 0.7, size.height() * 0.95,
              size.width() + 20, size.height() * 0.3);
  p.setPen(QPen(QColor(0xf0, 0xb4, 0x29, 120), 3));
  p.drawPath(arc);
  // The emblem on the right.
  InitFormsResources();
  QSvgRenderer emblem(QStringLiteral(":/forms/icons/ledgerlark.svg"));
  // The emblem side is the height minus 40, capped at 128. At 250 high this gives 128; at 60 high
  // it gives 20; at 40 or less nothing is drawn. The emblem sits 24 pixels from the right edge,
  // centred vertically and then shifted down 6 pixels.
  int side = qMin(size.height() - 40, 128);
  if (emblem.isValid() && side > 0) {
    emblem.render(&p, QRectF(size.width() - side - 24, (size.height() - side) / 2.0 + 6, side, side));
  }
  return pixmap;
}

}  // namespace ll
