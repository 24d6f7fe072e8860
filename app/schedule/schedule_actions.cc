/*
 * Commands on the data module's schedule table; adding and deleting first post any entry being
 * edited or inserted, so it is stored before the cursor moves, and cancelling touches only a
 * pending entry.
 */
#include "app/schedule/schedule_actions.h"

#include "app/data_module.h"

namespace ll {

bool SchedulePending(TDataModule1& dm) {
  TDataSetState state = dm.tblSchedule->State();
  return state == dsEdit || state == dsInsert;
}

void SaveScheduleEntry(TDataModule1& dm) {
  if (SchedulePending(dm)) dm.tblSchedule->Post();
}

void AddScheduleEntry(TDataModule1& dm) {
  SaveScheduleEntry(dm);
  dm.tblSchedule->Append();
}

void DeleteScheduleEntry(TDataModule1& dm) {
  SaveScheduleEntry(dm);
  if (dm.tblSchedule->IsEmpty()) return;
  dm.tblSchedule->Delete();
}

void CancelScheduleEntry(TDataModule1& dm) {
  if (SchedulePending(dm)) dm.tblSchedule->Cancel();
}

}  // namespace ll
