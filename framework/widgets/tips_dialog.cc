/*
 * Shows one tip at a time from a fixed list in a dialog with a drawn bulb, a bold heading and Ok
 * and Next Tip buttons. Each showing of the dialog and each Next Tip click calls ShowNextTip,
 * which picks a random tip through random_ and puts it in the text label; CurrentText reports the
 * tip last picked.
 */
#include "framework/widgets/tips_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace ll {
namespace {

// The light bulb beside the heading, drawn rather than loaded.
QPixmap BulbPixmap() {
  // A 40 by 48 transparent pixmap: a yellow glass circle with a radial glow over a grey base with
  // two thread lines.
  QPixmap pixmap(40, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(18, 16, 18);
  glow.setColorAt(0, QColor(0xff, 0xfb, 0xd0));
  glow.setColorAt(1, QColor(0xf2, 0xc2, 0x1e));
  p.setBrush(glow);
  p.setPen(QPen(QColor(0xa0, 0x7a, 0x10), 1.5));
  p.drawEllipse(QRectF(4, 2, 28, 28));
  p.setBrush(QColor(0x9a, 0xa0, 0xa8));
  p.setPen(QPen(QColor(0x60, 0x66, 0x70), 1));
  p.drawRoundedRect(QRectF(11, 29, 14, 12), 2, 2);
  p.drawLine(QPointF(11, 33), QPointF(25, 33));
  p.drawLine(QPointF(11, 37), QPointF(25, 37));
  return pixmap;
}

}  // namespace

TTipsDialog::TTipsDialog(const QString& caption, const QString& heading, const QStringList& tips,
                         QWidget* parent)
    : QDialog(parent), tips_(tips) {
  setWindowTitle(caption);
  // Drops the title bar's context help button.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  random_ = [](int bound) {
    // Seeded afresh for every draw.
    return static_cast<int>(QRandomGenerator::securelySeeded().bounded(bound));
  };

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setStyleSheet(QStringLiteral("QFrame { background: #fffff4; }"));
  auto* bulb = new QLabel(panel);
  bulb->setPixmap(BulbPixmap());
  bulb->setAlignment(Qt::AlignTop);
  auto* headingLabel = new QLabel(heading, panel);
  QFont headingFont = headingLabel->font();
  headingFont.setBold(true);
  headingFont.setPixelSize(16);
  headingLabel->setFont(headingFont);
  text_ = new QLabel(panel);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setMinimumSize(300, 80);

  auto* right = new QVBoxLayout;
  right->addWidget(headingLabel);
  right->addWidget(text_, 1);
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->addWidget(bulb);
  panelLayout->addLayout(right, 1);

  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  next_ = new QPushButton(QStringLiteral("Next Tip"), this);
  // Enter presses Ok, closing the dialog.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(next_, &QPushButton::clicked, this, &TTipsDialog::ShowNextTip);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(ok_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);
  resize(420, 200);
}

QString TTipsDialog::CurrentText() const {
  // Empty for an index outside the list.
  return current_ >= 0 && current_ < tips_.size() ? tips_[current_] : QString();
}

void TTipsDialog::ShowNextTip() {
  if (tips_.isEmpty()) return;
  // A single tip is always shown again, since there is no other to draw.
  if (tips_.size() == 1) {
    current_ = 0;
  } else if (current_ < 0) {
    current_ = random_(static_cast<int>(tips_.size()));
  } else {
    // Draw among the others, so the tip just shown never comes again at once.
    int draw = random_(static_cast<int>(tips_.size()) - 1);
    // Draws from n - 1 values and shifts those at or above the current one up by one: with four
    // tips and current 2, draws 0, 1, 2 give 0, 1, 3.
    current_ = draw >= current_ ? draw + 1 : draw;
  }
  text_->setText(tips_[current_]);
}

void TTipsDialog::showEvent(QShowEvent* event) {
  // Picked before the base class shows the dialog, so it opens with text; reopening it moves on to
  // another tip.
  ShowNextTip();
  QDialog::showEvent(event);
}

}  // namespace ll
