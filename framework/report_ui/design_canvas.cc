#include "framework/report_ui/design_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "framework/report/text_measure.h"
#include "framework/report_ui/page_painter.h"

namespace ll::report {
namespace {

// The band's objects as a page of placed objects, their template text as lines, so the
// designer draws them with the previewer's painter.
void AddBandObjects(const TfrTemplateEditor& editor, int band, TfrPreparedPage& page) {
  const TfrBand& b = editor.Template().Bands[static_cast<size_t>(band)];
  for (int i = 0; i < static_cast<int>(b.Objects.size()); ++i) {
    TfrDesignRect r = editor.ObjectRect({band, i});
    TfrPreparedObject o;
    o.View = b.Objects[static_cast<size_t>(i)];
    o.View.X = r.x;
    o.View.Y = r.y;
    if (o.View.IsMemo()) {
      double lh = LineHeightUnits(o.View.Font);
      for (size_t l = 0; l < o.View.Memo.size(); ++l) {
        int y = r.y + static_cast<int>(std::lround(static_cast<double>(l) * lh));
        if (y + lh > r.y + r.h + 1 && l > 0) break;
        o.Lines.push_back({r.x, y, o.View.Memo[l]});
      }
    }
    if (o.View.Kind == TfrObjectKind::BarCode && o.View.Memo.empty()) o.View.Memo = {"0123456789"};
    page.Objects.push_back(std::move(o));
  }
}

}  // namespace

TfrDesignCanvas::TfrDesignCanvas(TfrTemplateEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  SetScale(1);
}

void TfrDesignCanvas::SetScale(double scale) {
  scale_ = scale;
  TemplateChanged();
}

void TfrDesignCanvas::TemplateChanged() {
  const TfrTemplate& t = editor_.Template();
  setFixedSize(static_cast<int>(std::ceil(t.Page.Width * scale_)) + 2 * kPad,
               static_cast<int>(std::ceil(editor_.DesignHeight() * scale_)) + 2 * kPad);
  update();
}

QPoint TfrDesignCanvas::ToWidget(int x, int y) const {
  return {kPad + static_cast<int>(std::lround(x * scale_)), kPad + static_cast<int>(std::lround(y * scale_))};
}

QPoint TfrDesignCanvas::ToPage(QPoint p) const {
  return {static_cast<int>(std::floor((p.x() - kPad) / scale_)), static_cast<int>(std::floor((p.y() - kPad) / scale_))};
}

QRect TfrDesignCanvas::ResizeHandle() const {
  TfrDesignRect r = editor_.ObjectRect(editor_.Selection());
  if (!editor_.Selection().Valid()) return {};
  QPoint corner = ToWidget(r.x + r.w, r.y + r.h);
  return {corner.x() - 4, corner.y() - 4, 9, 9};
}

void TfrDesignCanvas::paintEvent(QPaintEvent*) {
  const TfrTemplate& t = editor_.Template();
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Dark));
  p.translate(kPad, kPad);
  TfrPreparedPage page;
  page.Width = t.Page.Width;
  page.Height = editor_.DesignHeight();
  for (int b = 0; b < static_cast<int>(t.Bands.size()); ++b) AddBandObjects(editor_, b, page);
  // The page, then the grid and bands under the objects.
  p.fillRect(QRectF(0, 0, page.Width * scale_, page.Height * scale_), Qt::white);
  if (editor_.SnapToGrid && editor_.Grid * scale_ >= 4) {
    p.setPen(QColor(205, 210, 220));
    int step = editor_.Grid * (editor_.Grid * scale_ < 8 ? 2 : 1);
    for (int b = 0; b < static_cast<int>(t.Bands.size()); ++b) {
      TfrDesignRect r = editor_.BandRect(b);
      for (int y = r.y; y < r.y + r.h; y += step)
        for (int x = r.x; x < r.x + r.w; x += step) p.drawPoint(QPointF(x * scale_, y * scale_));
    }
  }
  QFont captionFont = font();
  captionFont.setPixelSize(std::max(8, static_cast<int>(kBandCaptionHeight * scale_ * 0.7)));
  for (int b = 0; b < static_cast<int>(t.Bands.size()); ++b) {
    const TfrBand& band = t.Bands[static_cast<size_t>(b)];
    TfrDesignRect r = editor_.BandRect(b);
    QRectF caption(r.x * scale_, (r.y - kBandCaptionHeight) * scale_, r.w * scale_, kBandCaptionHeight * scale_);
    bool current = b == editor_.CurrentBand();
    p.fillRect(caption, current ? QColor(200, 218, 245) : QColor(232, 232, 236));
    p.setPen(QColor(60, 60, 70));
    p.setFont(captionFont);
    QString text = QString::fromLatin1(BandTypeName(band.Type));
    if (!band.DataSet.empty()) text += QStringLiteral(": ") + QString::fromStdString(band.DataSet);
    if (!band.Condition.empty()) text += QStringLiteral("  ") + QString::fromStdString(band.Condition);
    p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    p.setPen(QPen(QColor(160, 160, 175), 1, Qt::DashLine));
    p.drawRect(QRectF(r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_));
  }
  // Each object inside its own box: a long expression does not run over its neighbours.
  for (const TfrPreparedObject& o : page.Objects) {
    TfrPreparedPage one;
    one.Objects.push_back(o);
    p.save();
    p.setClipRect(QRectF((o.View.X - 1) * scale_, (o.View.Y - 1) * scale_, (o.View.Width + 2) * scale_,
                         (o.View.Height + 2) * scale_));
    PaintPreparedPageObjects(p, one, scale_);
    p.restore();
  }
  // Objects without a frame get a faint outline so they can be found.
  p.setPen(QPen(QColor(170, 170, 190), 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  for (int b = 0; b < static_cast<int>(t.Bands.size()); ++b)
    for (int i = 0; i < static_cast<int>(t.Bands[static_cast<size_t>(b)].Objects.size()); ++i) {
      TfrDesignRect r = editor_.ObjectRect({b, i});
      p.drawRect(QRectF(r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_));
    }
  if (editor_.Selection().Valid()) {
    TfrDesignRect r = editor_.ObjectRect(editor_.Selection());
    p.setPen(QPen(QColor(30, 100, 220), 2));
    p.drawRect(QRectF(r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_));
    p.resetTransform();
    p.fillRect(ResizeHandle(), QColor(30, 100, 220));
  }
}

void TfrDesignCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  QPoint at = ToPage(event->position().toPoint());
  pressPage_ = at;
  if (editor_.Selection().Valid() && ResizeHandle().contains(event->position().toPoint())) {
    drag_ = Drag::Resize;
  } else {
    TfrObjectRef hit = editor_.HitTest(at.x(), at.y());
    editor_.Select(hit);
    if (!hit.Valid()) editor_.SetCurrentBand(editor_.BandAt(at.y()));
    drag_ = hit.Valid() ? Drag::Move : Drag::None;
    emit SelectionChanged();
  }
  if (drag_ != Drag::None) {
    start_ = editor_.ObjectRect(editor_.Selection());
    start_.x -= editor_.Template().Page.MarginLeft;
    start_.y -= editor_.BandTop(editor_.Selection().band);
    editor_.BeginDrag();
  }
  update();
}

void TfrDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  if (drag_ == Drag::None) {
    setCursor(editor_.Selection().Valid() && ResizeHandle().contains(pos) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    return;
  }
  QPoint at = ToPage(pos);
  int dx = at.x() - pressPage_.x(), dy = at.y() - pressPage_.y();
  TfrObjectRef sel = editor_.Selection();
  if (drag_ == Drag::Move)
    editor_.SetGeometry(sel, editor_.Snap(start_.x + dx), editor_.Snap(start_.y + dy), start_.w, start_.h);
  else
    editor_.SetGeometry(sel, start_.x, start_.y, editor_.Snap(start_.x + start_.w + dx) - start_.x,
                        editor_.Snap(start_.y + start_.h + dy) - start_.y);
  update();
  emit Edited();
}

void TfrDesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
  mouseMoveEvent(event);
  drag_ = Drag::None;
  editor_.EndDrag();
  emit Edited();
}

void TfrDesignCanvas::keyPressEvent(QKeyEvent* event) {
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Delete:
      if (!editor_.Selection().Valid()) break;
      editor_.DeleteSelection();
      TemplateChanged();
      emit SelectionChanged();
      emit Edited();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  if (!editor_.Selection().Valid()) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (event->modifiers() & Qt::ShiftModifier) editor_.ResizeSelection(dx, dy);
  else editor_.NudgeSelection(dx, dy);
  update();
  emit Edited();
}

}  // namespace ll::report
