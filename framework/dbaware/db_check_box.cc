/*
 * Connects a check box to one field through a TDBFieldBinding. Load reads the field into the box
 * whenever the binding reloads or the dataset state changes. A click goes to nextCheckState, which
 * writes the field instead of toggling the box itself, and then reloads the box. What the box
 * shows therefore always follows what the field holds.
 */
#include "framework/dbaware/db_check_box.h"

#include <QKeyEvent>

#include <exception>

#include "framework/dialogs/dialog_service.h"

namespace ll {

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {
  setObjectName(QStringLiteral("DBCheckBox"));
  binding_.OnLoad = [this] { Load(); };
  binding_.OnStateChange = [this] { Load(); };
}

// The callbacks capture this, so they are dropped before the members, binding_ among them, are
// destroyed.
TDBCheckBox::~TDBCheckBox() { binding_.OnLoad = nullptr; binding_.OnStateChange = nullptr; }

void TDBCheckBox::Load() {
  bool checked = false;
  if (TField* f = binding_.Field()) {
    try {
      if (f->DataType() == TFieldType::ftBoolean) checked = !f->IsNull() && f->AsBoolean();
      else checked = QString::fromStdString(f->AsString()).compare(valueChecked_, Qt::CaseInsensitive) == 0;
    } catch (...) {
      // A value that cannot be read shows unchecked; the record is not touched.
    }
  }
  // Blocks toggled and stateChanged while the box is set from the field, so listeners see only
  // user changes.
  QSignalBlocker block(this);
  setChecked(checked);
  setEnabled(binding_.Field() != nullptr);
}

void TDBCheckBox::nextCheckState() {
  TField* f = binding_.Field();
  // With no field, or a record that cannot enter edit state, the click does nothing and the box
  // stays as it was.
  if (!f || !binding_.BeginChange()) return;
  bool want = !isChecked();
  try {
    if (f->DataType() == TFieldType::ftBoolean) f->SetAsBoolean(want);
    else f->SetAsString((want ? valueChecked_ : valueUnchecked_).toStdString());
  } catch (...) {
    ShowException(std::current_exception());
  }
  // Reloads even after a failed write, so the box shows what the field actually holds.
  Load();
}

void TDBCheckBox::keyPressEvent(QKeyEvent* event) {
  // Escape cancels an edit in progress; otherwise it goes to QCheckBox.
  if (event->key() == Qt::Key_Escape && binding_.Editing()) {
    binding_.Cancel();
    event->accept();
    return;
  }
  QCheckBox::keyPressEvent(event);
}

}  // namespace ll
