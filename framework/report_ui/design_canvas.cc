/*
 * Shows and edits a template's design page in a Qt widget, handing every change of selection,
 * position and size to the TfrTemplateEditor it holds by reference. paintEvent turns the bands'
 * objects into a prepared page for the previewer's painter and draws the bands, captions and grid
 * under them, then the outlines, selection, resize handle and rubber band over them. A mouse press
 * picks a drag kind that moves and the release then carry out, bracketing moves and resizes with
 * BeginDrag and EndDrag. Keys nudge, resize or cycle the selection, and each change repaints and
 * emits SelectionChanged or Edited.
 */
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
    // Positions are taken from the editor's ObjectRect rather than the template, so each object is
    // drawn where its band sits on the design page.
    TfrDesignRect r = editor.ObjectRect({band, i});
    TfrPreparedObject o;
    o.View = b.Objects[static_cast<size_t>(i)];
    o.View.X = r.x;
    o.View.Y = r.y;
    if (o.View.IsMemo()) {
      // Lines are spaced by the font's line height and dropped once they end more than one unit
      // below the box, but the first line always stays. At size 10 a line is about 14.6 units, so
      // the second starts 15 down and an 18-unit box shows one line.
      double lh = LineHeightUnits(o.View.Font);
      for (size_t l = 0; l < o.View.Memo.size(); ++l) {
        int y = r.y + static_cast<int>(std::lround(static_cast<double>(l) * lh));
        if (y + lh > r.y + r.h + 1 && l > 0) break;
        o.Lines.push_back({r.x, y, o.View.Memo[l]});
      }
    }
    // An empty bar code gets sample digits so it has something to draw.
    if (o.View.Kind == TfrObjectKind::BarCode && o.View.Memo.empty()) o.View.Memo = {"0123456789"};
    page.Objects.push_back(std::move(o));
  }
}

}  // namespace

TfrDesignCanvas::TfrDesignCanvas(TfrTemplateEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  // Strong focus lets arrows and Tab reach keyPressEvent; mouse tracking lets moves without a
  // button change the cursor over the resize handle.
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
  // Page size at the current scale, rounded up, plus kPad on each side.
  setFixedSize(static_cast<int>(std::ceil(t.Page.Width * scale_)) + 2 * kPad,
               static_cast<int>(std::ceil(editor_.DesignHeight() * scale_)) + 2 * kPad);
  update();
}

QPoint TfrDesignCanvas::ToWidget(int x, int y) const {
  return {kPad + static_cast<int>(std::lround(x * scale_)), kPad + static_cast<int>(std::lround(y * scale_))};
}

QPoint TfrDesignCanvas::ToPage(QPoint p) const {
  // Floor, not rounding, so a point in the left or top padding maps to a negative unit.
  return {static_cast<int>(std::floor((p.x() - kPad) / scale_)), static_cast<int>(std::floor((p.y() - kPad) / scale_))};
}

const char* const TfrDesignCanvas::kKeyHint = QT_TRANSLATE_NOOP(
    "TfrDesignCanvas",
    "Arrows move by the grid step, Ctrl+arrows by one unit; Shift+arrows resize. Tab / Shift+Tab: "
    "next / previous object, Esc: select none, Shift+click or Ctrl+click: add or remove, drag on "
    "empty page: select all it touches, Ctrl+Tab: leave the page.");

// A 9-pixel square centred on the anchor's bottom-right corner, in widget coordinates.
QRect TfrDesignCanvas::ResizeHandle() const {
  if (!editor_.Anchor().Valid()) return {};
  TfrDesignRect r = editor_.ObjectRect(editor_.Anchor());
  QPoint corner = ToWidget(r.x + r.w, r.y + r.h);
  return {corner.x() - 4, corner.y() - 4, 9, 9};
}

QRect TfrDesignCanvas::RubberBand() const {
  if (drag_ != Drag::Rubber) return {};
  return QRect(pressWidget_, rubberEnd_).normalized();
}

void TfrDesignCanvas::paintEvent(QPaintEvent*) {
  const TfrTemplate& t = editor_.Template();
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Dark));
  // From here on, drawing is in page units times scale_; resetTransform later returns to widget
  // coordinates for the handle and the rubber band.
  p.translate(kPad, kPad);
  TfrPreparedPage page;
  page.Width = t.Page.Width;
  page.Height = editor_.DesignHeight();
  for (int b = 0; b < static_cast<int>(t.Bands.size()); ++b) AddBandObjects(editor_, b, page);
  // The page, then the grid and bands under the objects.
  p.fillRect(QRectF(0, 0, page.Width * scale_, page.Height * scale_), Qt::white);
  // Dots are drawn only when the grid is at least 4 pixels apart, and every second one under 8
  // pixels: a grid of 5 at scale 1 steps by 10.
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
    // The caption sits just above the band's rectangle.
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
    // A one-object page lets the clip, one unit wider than the box on each side, apply to that
    // object alone.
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
  p.setPen(QPen(QColor(30, 100, 220), 2));
  for (TfrObjectRef ref : editor_.Selected()) {
    TfrDesignRect r = editor_.ObjectRect(ref);
    p.drawRect(QRectF(r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_));
  }
  p.resetTransform();
  if (editor_.Anchor().Valid()) p.fillRect(ResizeHandle(), QColor(30, 100, 220));
  if (drag_ == Drag::Rubber) {
    p.setPen(QPen(QColor(30, 100, 220), 1, Qt::DashLine));
    p.setBrush(QColor(30, 100, 220, 40));
    p.drawRect(RubberBand());
  }
}

void TfrDesignCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() != Qt::LeftButton) return;
  QPoint pos = event->position().toPoint();
  QPoint at = ToPage(pos);
  pressPage_ = at;
  pressWidget_ = rubberEnd_ = pos;
  bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  // The handle wins over an object under it unless Shift or Ctrl asks to toggle.
  if (!toggle && editor_.Anchor().Valid() && ResizeHandle().contains(pos)) {
    drag_ = Drag::Resize;
  } else if (TfrObjectRef hit = editor_.HitTest(at.x(), at.y()); hit.Valid()) {
    // Set only when a selected object is pressed without a modifier, so a release without movement
    // can then select that object alone.
    clickedAlone_ = {};
    if (toggle) {
      editor_.ToggleSelected(hit);
    } else if (editor_.IsSelected(hit)) {
      editor_.SetAnchor(hit);  // a drag moves the whole selection; a click selects it alone
      clickedAlone_ = hit;
    } else {
      editor_.Select(hit);
    }
    // After a toggle the object may have left the selection, and then no drag follows.
    drag_ = editor_.IsSelected(hit) ? Drag::Move : Drag::None;
    emit SelectionChanged();
  } else {
    if (!toggle) editor_.ClearSelection();
    // An empty-page press also makes the band under it current; with a modifier, the rubber band
    // adds to the selection instead of replacing it.
    editor_.SetCurrentBand(editor_.BandAt(at.y()));
    drag_ = Drag::Rubber;
    rubberAdds_ = toggle;
    emit SelectionChanged();
  }
  if (drag_ == Drag::Move || drag_ == Drag::Resize) editor_.BeginDrag();
  update();
}

void TfrDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  if (drag_ == Drag::None) {
    setCursor(editor_.Anchor().Valid() && ResizeHandle().contains(pos) ? Qt::SizeFDiagCursor
                                                                       : Qt::ArrowCursor);
    return;
  }
  if (drag_ == Drag::Rubber) {
    rubberEnd_ = pos;
    update();
    return;
  }
  QPoint at = ToPage(pos);
  // Offsets count from the press point, not from the previous move.
  int dx = at.x() - pressPage_.x(), dy = at.y() - pressPage_.y();
  if (drag_ == Drag::Move)
    editor_.DragMove(dx, dy);
  else
    editor_.DragResize(dx, dy);
  update();
  emit Edited();
}

void TfrDesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
  // The release point is applied as a last move, so the drag ends where the button went up.
  mouseMoveEvent(event);
  if (drag_ == Drag::Rubber) {
    QRect band = RubberBand();
    drag_ = Drag::None;
    // A click on empty page only selects nothing; a drag selects what it touches.
    if (band.width() > 2 || band.height() > 2) {
      // The 2-pixel threshold is in widget pixels; the corners become a page rectangle of x, y,
      // width and height.
      QPoint a = ToPage(band.topLeft()), b = ToPage(band.bottomRight());
      editor_.SelectTouching({a.x(), a.y(), b.x() - a.x(), b.y() - a.y()}, rubberAdds_);
    }
    update();
    emit SelectionChanged();
    return;
  }
  drag_ = Drag::None;
  editor_.EndDrag();
  // A press on a selected object that ends at the same page point was a click, so the selection
  // shrinks to that object.
  if (clickedAlone_.Valid() && ToPage(event->position().toPoint()) == pressPage_) {
    editor_.Select(clickedAlone_);
    emit SelectionChanged();
  }
  clickedAlone_ = {};
  emit Edited();
}

// Returning false keeps Tab from moving the focus, so keyPressEvent gets it to cycle objects.
bool TfrDesignCanvas::focusNextPrevChild(bool) { return false; }

void TfrDesignCanvas::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (ctrl) {
        // Ctrl+Tab moves the focus forward and Ctrl+Shift+Tab moves it back.
        QWidget::focusNextPrevChild(!shift && event->key() == Qt::Key_Tab);
      } else {
        editor_.SelectNext(shift || event->key() == Qt::Key_Backtab);
        update();
        emit SelectionChanged();
      }
      return;
    case Qt::Key_Escape:
      if (editor_.Selected().empty()) {
        event->ignore();  // the window's Escape
        return;
      }
      editor_.ClearSelection();
      update();
      emit SelectionChanged();
      return;
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  if (editor_.Selected().empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Shift resizes instead of moving; ctrl picks the one-unit step over the grid step, as kKeyHint
  // tells the user.
  if (shift)
    editor_.ResizeSelection(dx, dy, ctrl);
  else
    editor_.NudgeSelection(dx, dy, ctrl);
  update();
  emit Edited();
}

}  // namespace ll::report
