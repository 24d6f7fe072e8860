// The rules the data module runs when schedule entries change: a new entry is a reminder for
// today, and every stored or deleted entry refreshes the reminder list.
#include "app/data_module.h"
#include "framework/core/date_time.h"

#include <algorithm>
#include <vector>

namespace ll {

void TDataModule1::tblScheduleAfterInsert(TDataSet*) {
  tblScheduleSchedDate->SetAsDateTime(Date());
  tblScheduleAlarm->SetAsBoolean(true);
  tblScheduleDone->SetAsBoolean(false);
}

void TDataModule1::tblScheduleAfterPost(TDataSet*) {
  std::vector<int> before = dueReminderIds_;
  ListReminders();
  // A change that makes an entry due rings like the start-up reminders; ticking one off or
  // editing one already listed stays quiet.
  for (int id : dueReminderIds_) {
    if (std::find(before.begin(), before.end(), id) == before.end()) {
      if (reminderView_) reminderView_->PlayReminderSound();
      break;
    }
  }
}

}  // namespace ll
