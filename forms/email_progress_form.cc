/*
 * Builds an always-on-top progress dialog with one centred, word-wrapped label. showEvent resets
 * that label to "Please wait..." each time the dialog opens, so text set on it during an earlier
 * showing never carries over.
 */
#include "forms/email_progress_form.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ll {

TfrmEmailProgress::TfrmEmailProgress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEmailProgress"));
  // Setting the flags replaces them all, leaving only the dialog type and the stay-on-top hint.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Email Progress"));
  message_ = new QLabel(QStringLiteral("Please wait..."), this);
  message_->setObjectName(QStringLiteral("lblMessage"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  resize(320, 90);
}

// The text is reset before the base handler runs, so it is already in place when the dialog
// appears.
void TfrmEmailProgress::showEvent(QShowEvent* event) {
  message_->setText(QStringLiteral("Please wait..."));
  QDialog::showEvent(event);
}

}  // namespace ll
