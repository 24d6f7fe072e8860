// The job schedule's commands, for the schedule window and the tools: saving the entry being
// typed, adding, deleting and dropping an entry. Every post and deletion of an entry runs the
// data module's schedule rules, so the reminder list follows each change at once.
#pragma once

namespace ll {

class TDataModule1;

inline constexpr const char* kDeleteScheduleQuestion =
    "Are you sure you want to delete the selected schedule?";
inline constexpr const char* kSaveSchedulesQuestion = "Save changes to schedules?";

// Whether the schedule table holds an entry being edited or inserted.
bool SchedulePending(TDataModule1& dm);
// Saving the pending entry: posts the schedule table when it is being edited or inserted.
// Raises what the post raises (the entry then stays pending).
void SaveScheduleEntry(TDataModule1& dm);
// Saves the pending entry and appends a new one, preset to today, alarm on, not done.
void AddScheduleEntry(TDataModule1& dm);
// Saves the pending entry and deletes the current one (the caller has asked); nothing happens
// on an empty schedule.
void DeleteScheduleEntry(TDataModule1& dm);
// Drops the changes of the pending entry.
void CancelScheduleEntry(TDataModule1& dm);

}  // namespace ll
