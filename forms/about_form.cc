/*
 * Builds the single window that serves first as the start-up splash and then as the About box: a
 * thin progress bar across the top, then the name, motto and version labels, all drawn over the
 * splash picture. While it is the splash, the caller moves the bar with StepIt or SetPosition.
 * ShowAsAbout changes the caption, fills the bar and starts the timer, whose first timeout stops
 * it and closes the window. WA_DeleteOnClose makes that close destroy the object, so the pointers
 * the accessors return are valid only until then.
 */
#include "forms/about_form.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/artwork.h"
#include "forms/version.h"

namespace ll {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  // Closing deletes the dialog and its children, so a caller holding ProgressBar1, Timer1 or
  // VersionLabel must not use them after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  // Dialog border without system buttons; stays on top.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromLatin1(kSplashCaption));
  setFixedSize(460, 250);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  // Seven steps take the bar from empty to full.
  progress_->setRange(0, 7);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(10);
  progress_->setStyleSheet(QStringLiteral(
      "QProgressBar { border: none; background: rgba(255,255,255,40); }"
      "QProgressBar::chunk { background: #f0b429; }"));

  auto* name = new QLabel(QStringLiteral("Ledgerlark"), this);
  QFont big = font();
  big.setPixelSize(38);
  big.setBold(true);
  name->setFont(big);
  auto* motto = new QLabel(QStringLiteral("Track Your Money"), this);
  QFont italic = font();
  italic.setPixelSize(16);
  italic.setItalic(true);
  motto->setFont(italic);
  version_ = new QLabel(QStringLiteral("Version: ") + ProductVersion(), this);
  version_->setObjectName(QStringLiteral("lblVersion"));
  for (QLabel* label : {name, motto, version_}) {
    // The transparent background lets the picture drawn in paintEvent show behind the text.
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(progress_);
  auto* text = new QVBoxLayout;
  text->setContentsMargins(28, 40, 28, 18);
  text->addWidget(name);
  text->addWidget(motto);
  text->addStretch(1);
  text->addWidget(version_);
  layout->addLayout(text, 1);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(kAboutTimeoutMs);
  // The timer repeats, so the handler stops it before closing; that way only one timeout acts.
  timer_->setSingleShot(false);
  connect(timer_, &QTimer::timeout, this, [this] {
    timer_->stop();
    close();
  });
}

// Extra steps stop at the maximum: at 7, another StepIt leaves the bar at 7.
void TfrmAbout::StepIt() { progress_->setValue(qMin(progress_->value() + 1, progress_->maximum())); }

void TfrmAbout::SetPosition(int position) {
  // Out-of-range positions are clamped, so -3 becomes 0 and 12 becomes 7.
  progress_->setValue(qBound(progress_->minimum(), position, progress_->maximum()));
}

void TfrmAbout::ShowAsAbout() {
  setWindowTitle(QString::fromLatin1(kAboutCaption));
  // As the About box, the bar is shown full.
  progress_->setValue(progress_->maximum());
  show();
  raise();
  timer_->start();
}

void TfrmAbout::CentreOn(QWidget* window) {
  QRect area;
  if (window && window->isVisible()) {
    area = window->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // The window's centre is moved onto the centre of the area. For 460x250, rect().center() is
  // (229,124). With no visible window and no primary screen, the area stays invalid and the window
  // is not moved.
  if (area.isValid()) move(area.center() - rect().center());
}

void TfrmAbout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The picture is rebuilt at the current size on every paint.
  p.drawPixmap(0, 0, SplashPicture(size()));
}

}  // namespace ll
