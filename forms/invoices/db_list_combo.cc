/*
 * Binds an editable combo box to one text field through a field binding. The binding's load and
 * state callbacks refill the edit text, and its store callback writes the typed text back. Typing
 * opens the record for editing. The loading_ flag marks every change the code makes itself, so
 * TextChanged ignores those changes and Load cannot re-enter.
 */
#include "forms/invoices/db_list_combo.h"

#include <QLineEdit>

namespace ll {

TDBListCombo::TDBListCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  binding_.OnLoad = [this] { Load(); };
  binding_.OnStateChange = [this] { Load(); };
  binding_.OnStore = [this] { binding_.Field()->SetAsString(currentText().toStdString()); };
  connect(this, &QComboBox::currentTextChanged, this, &TDBListCombo::TextChanged);
}

// The binding's callbacks capture this; clearing them before the members are destroyed stops the
// binding from calling into a combo box that is already being torn down.
TDBListCombo::~TDBListCombo() {
  binding_.OnLoad = nullptr;
  binding_.OnStateChange = nullptr;
  binding_.OnStore = nullptr;
}

QStringList TDBListCombo::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

void TDBListCombo::SetItems(const QStringList& items) {
  // clear() would also empty the edit text, so the typed text is saved and put back; loading_
  // keeps these changes from opening the record.
  loading_ = true;
  QString text = currentText();
  clear();
  addItems(items);
  setEditText(text);
  loading_ = false;
}

void TDBListCombo::AddCurrentText() {
  QString text = currentText();
  if (findText(text, Qt::MatchExactly) >= 0) return;
  loading_ = true;
  addItem(text);
  setEditText(text);
  loading_ = false;
}

void TDBListCombo::RemoveCurrentText() {
  QString text = currentText();
  int index = findText(text, Qt::MatchExactly);
  if (index < 0) return;
  loading_ = true;
  removeItem(index);
  setEditText(text);
  loading_ = false;
}

void TDBListCombo::Load() {
  if (loading_) return;
  loading_ = true;
  QString value;
  if (TField* f = binding_.Field()) {
    try {
      value = QString::fromStdString(f->AsString());
    } catch (...) {
      // A field that cannot give its text shows an empty box; nothing is written from here.
    }
    // The box accepts no more characters than the field holds; a field size of 0 leaves the length
    // unlimited.
    if (lineEdit() && f->Size() > 0) lineEdit()->setMaxLength(f->Size());
  }
  setEditText(value);
  setEnabled(binding_.Field() != nullptr && binding_.CanModify());
  loading_ = false;
}

void TDBListCombo::TextChanged(const QString&) {
  if (loading_) return;
  // If the record is not already being edited and cannot be opened, the box reverts to the field's
  // stored text instead of keeping the typing.
  if (!binding_.Editing() && !binding_.BeginChange()) {
    Load();
    return;
  }
  binding_.Changed();
}

}  // namespace ll
