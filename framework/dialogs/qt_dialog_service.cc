/*
 * Implements the dialog service with modal Qt dialogs parented to the active window. Message boxes
 * turn the TMsgDlgButtons bit set into Qt standard buttons through the kButtons table. They then
 * pick the default and escape buttons, run the box and map the clicked button back to a
 * TModalResult. MessageDlg only adds the caption for the type. UseQtDialogsByDefault registers a
 * factory that makes a new TQtDialogService each time it is called.
 */
#include "framework/dialogs/qt_dialog_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace ll {
namespace {

// One row of the translation between the service's button flag, the Qt standard button, and the
// result returned when that button is clicked.
struct ButtonInfo {
  TMsgDlgBtn button;
  QMessageBox::StandardButton standard;
  TModalResult result;
};

// In the order the buttons appear.
const ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

// mtCustom, and any value the switch does not list, gives a box without an icon.
QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString MessageCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warning");
    case TMsgDlgType::mtError: return QStringLiteral("Error");
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom: break;
  }
  // A plain box is titled with the display name, or with the application name when no display name
  // is set.
  QString title = QApplication::applicationDisplayName();
  return title.isEmpty() ? QApplication::applicationName() : title;
}

void UseQtDialogsByDefault() {
  SetDefaultDialogServiceFactory(
      []() -> std::unique_ptr<TDialogService> { return std::make_unique<TQtDialogService>(); });
}

int TQtDialogService::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return MessageBoxWithCaption(text, MessageCaption(type), type, buttons);
}

int TQtDialogService::MessageBoxWithCaption(const QString& text, const QString& caption,
                                            TMsgDlgType type, TMsgDlgButtons buttons) {
  // No buttons at all is treated as a lone OK, so the box still offers a button.
  if (buttons == 0) buttons = mbOK;
  QMessageBox box(IconOf(type), caption.isEmpty() ? MessageCaption(type) : caption, text,
                  QMessageBox::NoButton, QApplication::activeWindow());
  // Texts are shown as given, never read as markup.
  box.setTextFormat(Qt::PlainText);
  QMessageBox::StandardButtons standard;
  for (const ButtonInfo& info : kButtons) {
    // Flags with no row in kButtons are ignored.
    if (buttons & info.button) standard |= info.standard;
  }
  box.setStandardButtons(standard);
  // The first button offered is the default one, as users of such boxes expect.
  for (const ButtonInfo& info : kButtons) {
    if (buttons & info.button) {
      box.setDefaultButton(info.standard);
      break;
    }
  }
  // Escape maps to Cancel when it is offered, otherwise to No; for Yes|No|Cancel the default is
  // Yes and Escape gives Cancel.
  if (buttons & mbCancel) box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons & mbNo) box.setEscapeButton(QMessageBox::No);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const ButtonInfo& info : kButtons) {
    // box.button gives null for a button that is not offered, so a null clickedButton must not
    // count as a match.
    if (clicked && clicked == box.button(info.standard)) return info.result;
  }
  // With no recognised click the result is the cautious answer the box offered: Cancel, then No,
  // else mrNone.
  return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrNone;
}

std::optional<QString> TQtDialogService::InputQuery(const QString& caption, const QString& prompt,
                                                    const QString& value) {
  bool ok = false;
  QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                       QLineEdit::Normal, value, &ok);
  // Cancelling the input box gives no value, which differs from an accepted empty text.
  if (!ok) return std::nullopt;
  return text;
}

std::optional<QString> TQtDialogService::FileDialog(const TFileDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory,
                     request.filter);
  // Saving accepts any name; opening accepts only an existing file.
  dialog.setAcceptMode(request.mode == TFileDialogRequest::Mode::Save ? QFileDialog::AcceptSave
                                                                      : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mode == TFileDialogRequest::Mode::Save ? QFileDialog::AnyFile
                                                                    : QFileDialog::ExistingFile);
  // Qt appends this suffix to a typed name that has none.
  if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  // A rejected dialog or an empty selection gives no value; otherwise only the first selected path
  // is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace ll
