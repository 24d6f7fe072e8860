/*
 * Builds the fixed-size busy window: one 0–100 percentage gauge, always on top, with no close
 * button. SetProgress clamps into that range. CentreOn places the window over a visible window, or
 * else over the primary screen's free area. Close requests from outside the program and the Escape
 * key are ignored, so only a call from code hides it.
 */
#include "forms/process_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace ll {

TfrmProcess::TfrmProcess(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProcess"));
  // Single border with only minimise and maximise buttons; stays on top.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromLatin1(kCaption));
  setFixedSize(360, 64);
  gauge_ = new QProgressBar(this);
  gauge_->setObjectName(QStringLiteral("Gauge1"));
  gauge_->setRange(0, 100);
  gauge_->setValue(0);
  gauge_->setFormat(QStringLiteral("%p%"));
  gauge_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(gauge_);
}

// Clamped, so SetProgress(130) shows 100% and SetProgress(-5) shows 0%.
void TfrmProcess::SetProgress(int percent) { gauge_->setValue(qBound(0, percent, 100)); }

void TfrmProcess::CentreOn(QWidget* window) {
  QRect area;
  if (window && window->isVisible()) {
    area = window->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Moves by the difference of the two centres. With no visible window and no primary screen, area
  // stays invalid and the window stays where it is.
  if (area.isValid()) move(area.center() - rect().center());
}

void TfrmProcess::closeEvent(QCloseEvent* event) {
  // Only the program hides it (hide()); the user's close request is refused.
  if (event->spontaneous()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmProcess::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;  // Escape would close a dialog
  QDialog::keyPressEvent(event);
}

}  // namespace ll
