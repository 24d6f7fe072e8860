// TfrmEmailProgress: the small window shown while an e-mail is handed on, caption
// "Email Progress", a word-wrapped label `lblMessage` reading "Please wait..." when it opens.
#pragma once

#include <QDialog>

class QLabel;

namespace ll {

class TfrmEmailProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmEmailProgress(QWidget* parent = nullptr);
  QLabel* lblMessage() const { return message_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* message_ = nullptr;
};

}  // namespace ll
