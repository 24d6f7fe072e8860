/*
 * Paints a folder button and a column of items, each with icon and caption, and turns mouse and
 * key input into item indexes. Every hit test and paint derives positions from ItemHeight, which
 * shares the widget's height among the items, and IconSize, which shrinks the icon to keep two
 * caption lines. selected_, hovered_ and pressed_ use -1 for none and are kept in step by the
 * event handlers; Activate is the only place ItemClick is emitted.
 */
#include "framework/widgets/lookout_bar.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace ll {
namespace {

constexpr int kFolderHeight = 24;
constexpr int kLargeIcon = 36;
constexpr int kMinIcon = 16;
constexpr int kMaxItemHeight = 72;
constexpr int kMinItemHeight = 50;
constexpr int kTopGap = 6;
const QColor kBack(0x5b, 0x7f, 0xb0);
const QColor kBackDark(0x3b, 0x5a, 0x8a);

}  // namespace

TLookoutBar::TLookoutBar(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void TLookoutBar::SetFolderCaption(const QString& caption) {
  folderCaption_ = caption;
  update();
}

int TLookoutBar::AddItem(const QString& caption, const QIcon& icon) {
  items_.push_back({caption, icon});
  // Size hints grow with the item count, so the layout is told to ask again.
  updateGeometry();
  update();
  return ItemCount() - 1;
}

QString TLookoutBar::ItemCaption(int index) const {
  return index >= 0 && index < ItemCount() ? items_[index].caption : QString();
}

void TLookoutBar::SetSelectedItem(int index) {
  // An index out of range clears the selection but leaves the keyboard focus item where it was.
  selected_ = (index >= 0 && index < ItemCount()) ? index : -1;
  if (selected_ >= 0) focused_ = selected_;
  update();
}

void TLookoutBar::SetItemHint(int index, const QString& hint) {
  if (index >= 0 && index < ItemCount()) items_[static_cast<size_t>(index)].hint = hint;
}

QString TLookoutBar::ItemHint(int index) const {
  return index >= 0 && index < ItemCount() ? items_[static_cast<size_t>(index)].hint : QString();
}

bool TLookoutBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QString hint = ItemHint(ItemAt(help->pos()));
    if (hint.isEmpty()) {
      QToolTip::hideText();
      // An empty hint hides any tip still shown and marks the event ignored.
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), hint, this);
    }
    return true;
  }
  return QWidget::event(event);
}

QRect TLookoutBar::FolderRect() const { return QRect(0, 0, width(), kFolderHeight); }

int TLookoutBar::ItemHeight() const {
  if (ItemCount() == 0) return kMaxItemHeight;
  // The items share the height there is, so all of them stay visible in a small window.
  int share = (height() - kFolderHeight - 2 * kTopGap) / ItemCount();
  // With height 400 and five items: (400 - 24 - 12) / 5 = 72, the maximum; at height 300 it is 264
  // / 5 = 52; below 286 it stays at 50.
  return qBound(kMinItemHeight, share, kMaxItemHeight);
}

int TLookoutBar::IconSize() const {
  // Captions of two lines ("Statements and Reports") keep their room: the icon gives way first.
  int room = ItemHeight() - 10 - 2 * fontMetrics().lineSpacing();
  // For a 72-pixel item and line spacing 16: 72 - 10 - 32 = 30 pixels of icon; a 50-pixel item
  // leaves 8, raised to 16.
  return qBound(kMinIcon, room, kLargeIcon);
}

QRect TLookoutBar::ItemRect(int index) const {
  int itemHeight = ItemHeight();
  // Items stack from just below the folder button and the top gap, so item rects never overlap
  // FolderRect.
  return QRect(0, kFolderHeight + kTopGap + index * itemHeight, width(), itemHeight);
}

QSize TLookoutBar::sizeHint() const {
  // The preferred height gives every item the largest height; minimumSizeHint gives each the
  // smallest.
  return QSize(120, kFolderHeight + 2 * kTopGap + ItemCount() * kMaxItemHeight);
}

QSize TLookoutBar::minimumSizeHint() const {
  return QSize(80, kFolderHeight + 2 * kTopGap + ItemCount() * kMinItemHeight);
}

int TLookoutBar::ItemAt(const QPoint& pos) const {
  for (int i = 0; i < ItemCount(); ++i) {
    if (ItemRect(i).contains(pos)) return i;
  }
  return -1;
}

void TLookoutBar::Activate(int index) {
  // Out-of-range indexes, such as the focus index when there are no items, do nothing and emit
  // nothing.
  if (index < 0 || index >= ItemCount()) return;
  selected_ = focused_ = index;
  update();
  emit ItemClick(index);
}

void TLookoutBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, width(), 0);
  back.setColorAt(0, kBack);
  back.setColorAt(1, kBackDark);
  p.fillRect(rect(), back);

  // Folder button.
  QRect folder = FolderRect();
  QLinearGradient button(folder.topLeft(), folder.bottomLeft());
  button.setColorAt(0, QColor(0xf4, 0xf4, 0xf4));
  button.setColorAt(1, QColor(0xc8, 0xcf, 0xd8));
  p.fillRect(folder, button);
  p.setPen(QColor(0x80, 0x88, 0x95));
  p.drawLine(folder.bottomLeft(), folder.bottomRight());
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(QColor(0x20, 0x28, 0x38));
  p.drawText(folder, Qt::AlignCenter, folderCaption_);

  p.setFont(font());
  const int kIconSize = IconSize();
  for (int i = 0; i < ItemCount(); ++i) {
    QRect r = ItemRect(i);
    // The highlight box is 12 pixels wider and 7 taller than the icon, centred on the item, with
    // the caption placed under it.
    QRect iconBox(r.center().x() - kIconSize / 2 - 6, r.top() + 1, kIconSize + 12, kIconSize + 7);
    if (i == selected_ || i == hovered_) {
      QPainterPath path;
      path.addRoundedRect(QRectF(iconBox).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      // Selection is drawn brighter than hover; an item both hovered and selected takes the
      // selected look.
      p.fillPath(path, i == selected_ ? QColor(255, 255, 255, 90) : QColor(255, 255, 255, 45));
      p.setPen(QColor(255, 255, 255, i == selected_ ? 200 : 120));
      p.drawPath(path);
    }
    QPoint iconPos(r.center().x() - kIconSize / 2, r.top() + 4 + (i == pressed_ ? 1 : 0));
    items_[i].icon.paint(&p, QRect(iconPos, QSize(kIconSize, kIconSize)));
    QRect text(r.left() + 2, iconBox.bottom() + 1, r.width() - 4, r.bottom() - iconBox.bottom());
    p.setPen(QColor(0, 0, 0, 90));
    // A faint copy one pixel down and right serves as the caption's shadow.
    p.drawText(text.translated(1, 1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               items_[i].caption);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, items_[i].caption);
    if (hasFocus() && i == focused_) {
      p.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
      p.drawRect(r.adjusted(3, 1, -4, -2));
    }
  }
}

void TLookoutBar::mouseMoveEvent(QMouseEvent* event) {
  int index = ItemAt(event->position().toPoint());
  // Repaints and changes the cursor only when the pointer crosses into another item or off them
  // all.
  if (index != hovered_) {
    hovered_ = index;
    setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
}

void TLookoutBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = ItemAt(event->position().toPoint());
  update();
}

void TLookoutBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QPoint pos = event->position().toPoint();
  int index = ItemAt(pos);
  int pressed = pressed_;
  pressed_ = -1;
  update();
  // The folder is tested first; an item counts as clicked only when press and release fall on the
  // same item, so dragging off cancels.
  if (FolderRect().contains(pos)) {
    emit FolderClick();
  } else if (index >= 0 && index == pressed) {
    Activate(index);
  }
}

void TLookoutBar::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

void TLookoutBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      // Up and Down move only the focus frame, stopping at the ends; Enter, Return or Space then
      // activates it.
      if (focused_ > 0) --focused_;
      update();
      return;
    case Qt::Key_Down:
      if (focused_ + 1 < ItemCount()) ++focused_;
      update();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Activate(focused_);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace ll
