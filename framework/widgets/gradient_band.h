// A panel whose background is a horizontal gradient between two colours; child widgets and
// layouts sit on top of it (the main window's header band).
#pragma once

#include <QColor>
#include <QWidget>

namespace ll {

class TGradientBand : public QWidget {
  Q_OBJECT
 public:
  explicit TGradientBand(QWidget* parent = nullptr);
  void SetColors(const QColor& start, const QColor& end);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor start_ = Qt::white;
  QColor end_ = QColor(0x1c, 0x4f, 0xa0);
};

// A label that draws its text with a soft drop shadow.
class TShadowLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TShadowLabel(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  void SetShadowColor(const QColor& color);
  void SetTextColor(const QColor& color);
  void SetAlignment(Qt::Alignment alignment);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_ = Qt::white;
  QColor shadow_ = QColor(0, 0, 0, 140);
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace ll
