// A dialog service for tests: answers from a queue and keeps a log of everything shown.
//
// Each box, input box or file dialog takes the next queued answer of its own kind. A box that
// offers only OK needs no answer. A question asked with no answer queued is logged as
// unanswered and gets the cautious answer (Cancel, else No, else OK; a cancelled input box or
// file dialog), so a forgotten script never runs a destructive branch.
#pragma once

#include "framework/dialogs/dialog_service.h"

#include <deque>
#include <vector>

namespace ll {

struct TShownDialog {
  enum class Kind { Message, Input, File };
  Kind kind = Kind::Message;
  TMsgDlgType type = TMsgDlgType::mtCustom;  // messages only
  TMsgDlgButtons buttons = 0;                // messages only
  QString caption;  // input box caption, file dialog title, or a message box's own caption
  QString text;                              // message text, input prompt or proposed file name
  bool answered = true;                      // false: no scripted answer was queued
};

class TScriptedDialogService : public TDialogService {
 public:
  // Queue the answer of the next box that offers more than OK.
  void AnswerMessage(int modalResult) { messageAnswers_.push_back(modalResult); }
  // Queue the result of the next input box; nothing means Cancel.
  void AnswerInput(std::optional<QString> text) { inputAnswers_.push_back(std::move(text)); }
  // Queue the result of the next file dialog; nothing means Cancel.
  void AnswerFile(std::optional<QString> path) { fileAnswers_.push_back(std::move(path)); }

  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  int MessageBoxWithCaption(const QString& text, const QString& caption, TMsgDlgType type,
                            TMsgDlgButtons buttons) override;
  std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                    const QString& value) override;
  std::optional<QString> FileDialog(const TFileDialogRequest& request) override;

  // Everything shown so far, in order.
  const std::vector<TShownDialog>& Shown() const { return shown_; }
  // The texts of the message boxes shown so far, in order.
  QStringList MessageTexts() const;
  // True when some question found no queued answer.
  bool HadUnansweredQuestion() const;
  // Answers still waiting in the queues.
  size_t PendingAnswers() const {
    return messageAnswers_.size() + inputAnswers_.size() + fileAnswers_.size();
  }
  void ClearLog() { shown_.clear(); }

 private:
  std::deque<int> messageAnswers_;
  std::deque<std::optional<QString>> inputAnswers_;
  std::deque<std::optional<QString>> fileAnswers_;
  std::vector<TShownDialog> shown_;
};

}  // namespace ll
