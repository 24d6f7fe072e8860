// TfrmSchedule: the job schedule ("Job Schedule"), a dated list of reminders. Shown modelessly
// from the menu and the Today page, made once at start-up, kept until the program ends.
//
// Top band "Add New" and "Delete"; the entries in date order in a grid over dsSchedule (four at a
// time, the selected one in the info colour, no inserting or deleting through the grid's keys);
// under it the selected entry's date (with a calendar), description (at most 256 characters) and
// the "Alarm" and "Done" check boxes; a record navigator (first, prior, next, last); and "Save &&
// Close". Every save path posts the pending entry (app/schedule), which refreshes the Today page
// at once. Closing with an unsaved change asks "Save changes to schedules?".
#pragma once

#include <QDialog>

class QPushButton;

namespace ll {

class TDataModule1;
class TDBCheckBox;
class TDBDateEdit;
class TDBGrid;
class TDBMemo;
class TDBNavigator;

class TfrmSchedule : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kVisibleEntries = 4;

  // `dataModule` may be null (a window without data: the commands do nothing).
  explicit TfrmSchedule(TDataModule1* dataModule, QWidget* parent = nullptr);

  void btnAddSchedClick();
  void btnDeleteSchedClick();
  void btnCloseClick();

  QPushButton* btnAddSched = nullptr;
  QPushButton* btnDeleteSched = nullptr;
  QPushButton* btnClose = nullptr;
  TDBGrid* DBCtrlGrid1 = nullptr;
  TDBDateEdit* edtSchedDate = nullptr;
  TDBMemo* memDescription = nullptr;
  TDBCheckBox* chkAlarm = nullptr;
  TDBCheckBox* chkDone = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a schedule command, showing its failure; false when it failed.
  bool Run(void (*command)(TDataModule1&));
  // The closing question when an entry is pending; false when the window must stay open.
  bool FormClose();

  TDataModule1* dm_;
  bool closing_ = false;
};

}  // namespace ll
