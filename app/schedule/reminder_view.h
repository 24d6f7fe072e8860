// Where the start-up reminders are shown: the main window's reminder list and its reminder
// sound. The window implements it; the data module stays free of windows.
#pragma once

#include <QStringList>

namespace ll {

class TReminderView {
 public:
  virtual ~TReminderView() = default;
  // Replaces the reminder list by these lines.
  virtual void ShowReminders(const QStringList& lines) = 0;
  // Plays the reminder sound ("Reminder.wav").
  virtual void PlayReminderSound() = 0;
};

}  // namespace ll
