// The rules the data module runs when schedule entries change: a new entry is a reminder for
// today, and every stored or deleted entry refreshes the reminder list.
#include "app/data_module.h"
#include "framework/core/date_time.h"

namespace ll {

void TDataModule1::tblScheduleAfterInsert(TDataSet*) {
  tblScheduleSchedDate->SetAsDateTime(Date());
  tblScheduleAlarm->SetAsBoolean(true);
  tblScheduleDone->SetAsBoolean(false);
}

void TDataModule1::tblScheduleAfterPost(TDataSet*) { ListReminders(); }

}  // namespace ll
