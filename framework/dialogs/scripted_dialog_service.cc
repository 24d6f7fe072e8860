/*
 * Test dialog service that answers each call from a queue kept per kind and appends a TShownDialog
 * record to the log. Tests can script the answers up front and inspect afterwards what was asked.
 * MessageDlg forwards with an empty caption, so its log entries carry no caption.
 */
#include "framework/dialogs/scripted_dialog_service.h"

#include <algorithm>

namespace ll {

int TScriptedDialogService::MessageDlg(const QString& text, TMsgDlgType type,
                                       TMsgDlgButtons buttons) {
  return MessageBoxWithCaption(text, QString(), type, buttons);
}

int TScriptedDialogService::MessageBoxWithCaption(const QString& text, const QString& caption,
                                                  TMsgDlgType type, TMsgDlgButtons buttons) {
  if (buttons == 0) buttons = mbOK;
  TShownDialog shown;
  shown.kind = TShownDialog::Kind::Message;
  shown.type = type;
  shown.buttons = buttons;
  shown.text = text;
  shown.caption = caption;
  int result = mrOk;
  // Only a box whose buttons are exactly mbOK skips the queue; mbOK|mbCancel still takes an
  // answer. A queued answer is returned even when the box did not offer it.
  if (buttons != mbOK) {
    if (!messageAnswers_.empty()) {
      result = messageAnswers_.front();
      messageAnswers_.pop_front();
    } else {
      shown.answered = false;
      // For Yes|No|Cancel this is mrCancel, and for Yes|No it is mrNo.
      result = (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
    }
  }
  shown_.push_back(shown);
  return result;
}

std::optional<QString> TScriptedDialogService::InputQuery(const QString& caption,
                                                          const QString& prompt,
                                                          const QString& value) {
  TShownDialog shown;
  shown.kind = TShownDialog::Kind::Input;
  shown.caption = caption;
  shown.text = prompt;
  // Stays empty, meaning a cancelled box, when nothing is queued; the proposed value is not
  // logged.
  std::optional<QString> result;
  if (!inputAnswers_.empty()) {
    result = inputAnswers_.front();
    inputAnswers_.pop_front();
  } else {
    shown.answered = false;
  }
  shown_.push_back(shown);
  return result;
}

std::optional<QString> TScriptedDialogService::FileDialog(const TFileDialogRequest& request) {
  TShownDialog shown;
  shown.kind = TShownDialog::Kind::File;
  shown.caption = request.title;
  shown.text = request.fileName;
  std::optional<QString> result;
  if (!fileAnswers_.empty()) {
    result = fileAnswers_.front();
    fileAnswers_.pop_front();
  } else {
    shown.answered = false;
  }
  shown_.push_back(shown);
  return result;
}

QStringList TScriptedDialogService::MessageTexts() const {
  QStringList texts;
  for (const TShownDialog& shown : shown_) {
    if (shown.kind == TShownDialog::Kind::Message) texts << shown.text;
  }
  return texts;
}

bool TScriptedDialogService::HadUnansweredQuestion() const {
  return std::any_of(shown_.begin(), shown_.end(),
                     [](const TShownDialog& shown) { return !shown.answered; });
}

}  // namespace ll
