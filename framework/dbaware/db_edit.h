// Data-aware line edits: TDBEdit, and the date and calculator edits built on it.
//
// The edit shows the field's display text (DisplayFormat) while it does not have the focus and
// the field's edit text while it does. The first key that changes the text puts the record in
// edit state (a key the field cannot take, or a record that cannot be edited, is refused with a
// beep); the text is written into the field when the edit is left or the record is posted. A
// text the field refuses is reported with the field's message and keeps the focus in the edit.
// Esc cancels the record's pending edit.
#pragma once

#include <QLineEdit>

#include "framework/dbaware/db_field_binding.h"

class QAction;
class QCalendarWidget;

namespace ll {

class TCalculatorPopup;

class TDBEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  ~TDBEdit() override;

  TDataSource* DataSource() const { return binding_.DataSource(); }
  void SetDataSource(TDataSource* source) { binding_.SetDataSource(source); }
  const std::string& DataField() const { return binding_.DataField(); }
  void SetDataField(const std::string& name) { binding_.SetDataField(name); }
  TField* Field() const { return binding_.Field(); }
  bool ReadOnlyField() const { return binding_.ReadOnly(); }
  void SetReadOnlyField(bool v);
  // Writes a pending text into the field now; false when refused (the message was shown).
  bool Commit() { return binding_.Commit(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Replaces the whole text as the user's own change (popups): starts the edit of the record
  // and marks the text modified; false when the record cannot be edited.
  bool ReplaceText(const QString& text);
  TDBFieldBinding& Binding() { return binding_; }

 private:
  void Load();
  void UpdateReadOnly();
  TDBFieldBinding binding_;
  bool loading_ = false;
};

// A date edit with a calendar drop-down (the button at its right end, or Alt+Down).
class TDBDateEdit : public TDBEdit {
  Q_OBJECT
 public:
  explicit TDBDateEdit(QWidget* parent = nullptr);
  // Opens the calendar on the field's date (today when empty).
  void ShowCalendar();
  QCalendarWidget* Calendar() const { return calendar_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void DatePicked(const QDate& date);
  QAction* button_;
  QWidget* popup_;
  QCalendarWidget* calendar_;
};

// A number edit with a calculator drop-down whose result replaces the text.
class TDBCalcEdit : public TDBEdit {
  Q_OBJECT
 public:
  explicit TDBCalcEdit(QWidget* parent = nullptr);
  void ShowCalculator();
  TCalculatorPopup* Calculator() const { return calculator_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QAction* button_;
  TCalculatorPopup* calculator_;
};

}  // namespace ll
