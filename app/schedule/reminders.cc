// The start-up reminders: the schedule entries due today or earlier that still ask for an alarm
// and are not done, one line each, in date order.
//
// The day reaches the query as a date parameter, never as text in the user's date pattern, so
// the selection is the same under every pattern; only the lines shown use the pattern.
#include <QString>

#include "app/data_module.h"
#include "framework/core/date_time.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

constexpr const char* kNoRemindersLine = "Use schedule to add reminders";
constexpr const char* kDueSql =
    "SELECT * FROM SCHEDULE WHERE (SchedDate <= :DateToday) AND ((Alarm=True) AND (Done=False)) "
    "ORDER BY SchedDate";

}  // namespace

QStringList TDataModule1::ReminderLines() { return ReminderLines(nullptr); }

QStringList TDataModule1::ReminderLines(std::vector<int>* ids) {
  qryTemp->Close();
  qryTemp->SQL().Assign({kDueSql});
  qryTemp->ParamByName("DateToday").SetAsDate(Date());
  struct CloseQuery {
    TTarnQuery* query;
    ~CloseQuery() {
      try {
        query->Close();
      } catch (...) {
        // A read-only query: closing it writes nothing, so nothing is lost.
      }
    }
  } closeQuery{qryTemp};
  qryTemp->Open();
  QStringList lines;
  TField* date = qryTemp->FieldByName("SchedDate");
  TField* description = qryTemp->FieldByName("Description");
  TField* index = qryTemp->FieldByName("Index");
  if (ids) ids->clear();
  int position = 0;
  for (qryTemp->First(); !qryTemp->Eof(); qryTemp->Next()) {
    ++position;
    if (ids) ids->push_back(index->AsInteger());
    QString day = date->IsNull() ? QString() : QString::fromStdString(DateToStr(date->AsDateTime()));
    lines << QStringLiteral("%1) On: %2 > %3")
                 .arg(position)
                 .arg(day, QString::fromLatin1(description->AsString().c_str()));
  }
  return lines;
}

bool TDataModule1::ListReminders() {
  QStringList lines = ReminderLines(&dueReminderIds_);
  bool any = !lines.isEmpty();
  if (!any) lines << QString::fromLatin1(kNoRemindersLine);
  if (reminderView_) reminderView_->ShowReminders(lines);
  return any;
}

bool TDataModule1::RunStartupReminders() {
  bool any = ListReminders();
  if (any && reminderView_) reminderView_->PlayReminderSound();
  return any;
}

}  // namespace ll
