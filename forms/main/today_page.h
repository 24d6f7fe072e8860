// TTodayPage: the first page of the main window. A band with "&View Schedule", the heading
// "  Things to do today.." and the read-only reminder list `Memo1`, which the data module fills
// with the due schedule entries (at start-up and after every schedule change); the reminder
// sound goes through the window's sound player.
#pragma once

#include <functional>

#include "app/schedule/reminder_view.h"
#include "forms/common/main_page.h"

class QPlainTextEdit;
class QPushButton;

namespace ll {

class TSoundPlayer;

class TTodayPage : public TMainPage, public TReminderView {
  Q_OBJECT
 public:
  static constexpr const char* kFirstLine = "Use Schedule to add reminders.";

  // `sounds` plays the reminder sound; `viewSchedule` opens the job schedule.
  TTodayPage(TSoundPlayer& sounds, std::function<void()> viewSchedule, QWidget* parent = nullptr);

  QPushButton* BitBtn2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;

  void ShowReminders(const QStringList& lines) override;
  void PlayReminderSound() override;

 private:
  TSoundPlayer& sounds_;
};

}  // namespace ll
