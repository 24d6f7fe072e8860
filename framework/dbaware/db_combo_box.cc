/*
 * Provides two data-aware combo boxes that show and set one field of the bound record. TDBComboBox
 * picks from fixed items, optionally storing a parallel list of values. TDBLookupComboBox lists a
 * field of another dataset through a read-only TDBGridModel and stores that dataset's key field.
 * Both reload from the field through their binding callbacks, write on activated, and then reload,
 * so the selection always reflects the field.
 */
#include "framework/dbaware/db_combo_box.h"

#include <QKeyEvent>
#include <QListView>

#include <exception>

#include "framework/dbaware/db_grid_model.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

namespace {

// A drop-down sized by a few characters, not by measuring every row of a long list.
void SetUpCombo(QComboBox* box) {
  // The width comes from 12 characters, and uniform item sizes spare measuring every row of a long
  // list.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(12);
  box->setMaxVisibleItems(12);
  if (auto* list = qobject_cast<QListView*>(box->view())) list->setUniformItemSizes(true);
}

}  // namespace

// --- TDBComboBox ---

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("DBComboBox"));
  SetUpCombo(this);
  binding_.OnLoad = [this] { Load(); };
  binding_.OnStateChange = [this] { Load(); };
  connect(this, &QComboBox::activated, this, &TDBComboBox::Choose);
}

TDBComboBox::~TDBComboBox() { binding_.OnLoad = nullptr; binding_.OnStateChange = nullptr; }

void TDBComboBox::SetItems(const QStringList& items) {
  loading_ = true;
  clear();
  addItems(items);
  loading_ = false;
  Load();
}

void TDBComboBox::SetValues(const QStringList& values) {
  values_ = values;
  Load();
}

void TDBComboBox::Load() {
  int index = -1;
  if (TField* f = binding_.Field()) {
    try {
      QString v = QString::fromStdString(f->AsString());
      // With values_ set, the field is matched against the stored values and the item at the same
      // index is shown. For items {"Yes","No"} and values {"Y","N"}, the field "N" selects "No".
      index = values_.isEmpty() ? findText(v) : values_.indexOf(v);
    } catch (...) {
      // A value that cannot be read shows as no selection; the record is not touched.
    }
  }
  QSignalBlocker block(this);
  // Index -1 clears the selection when nothing matches; signals are blocked so this is not taken
  // for a choice.
  setCurrentIndex(index);
  // The box is disabled when the record cannot be modified, so a choice never reaches a read-only
  // dataset.
  setEnabled(binding_.Field() != nullptr && binding_.CanModify());
}

void TDBComboBox::Choose(int index) {
  TField* f = binding_.Field();
  if (!f || index < 0) return;
  // Indices past the end of values_ store the item's own text.
  QString value = index < values_.size() ? values_.at(index) : itemText(index);
  // When edit state cannot be entered, reloading puts the shown item back to the field's value.
  if (!binding_.Editing() && !binding_.BeginChange()) {
    Load();
    return;
  }
  try {
    f->SetAsString(value.toStdString());
  } catch (...) {
    ShowException(std::current_exception());
  }
  Load();
}

void TDBComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && binding_.Editing()) {
    binding_.Cancel();
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

// --- TDBLookupComboBox ---

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), listModel_(new TDBGridModel(this)) {
  setObjectName(QStringLiteral("DBLookupComboBox"));
  SetUpCombo(this);
  listModel_->SetReadOnly(true);
  setModel(listModel_);
  binding_.OnLoad = [this] { Load(); };
  binding_.OnStateChange = [this] { Load(); };
  connect(this, &QComboBox::activated, this, &TDBLookupComboBox::Choose);
  // A reset of the list model, for example after the list dataset changes, reselects the bound
  // record's key.
  connect(listModel_, &QAbstractItemModel::modelReset, this, &TDBLookupComboBox::Load);
}

TDBLookupComboBox::~TDBLookupComboBox() {
  binding_.OnLoad = nullptr;
  binding_.OnStateChange = nullptr;
}

TDataSource* TDBLookupComboBox::ListSource() const { return listModel_->DataSource(); }

void TDBLookupComboBox::SetListSource(TDataSource* source) {
  listModel_->SetDataSource(source);
  Load();
}

void TDBLookupComboBox::SetListField(const std::string& name) {
  listField_ = name;
  TDBGridColumn c;
  c.fieldName = name;
  // The list model gets one column, the list field, which the combo shows through model column 0.
  listModel_->SetColumns({c});
  setModelColumn(0);
  Load();
}

void TDBLookupComboBox::Load() {
  // A Load started while another is running returns at once; modelReset is connected to Load, and
  // this function moves the list dataset.
  if (loading_) return;
  loading_ = true;
  int row = -1;
  TField* f = binding_.Field();
  TDataSet* list = listModel_->DataSet();
  if (f && list && !keyField_.empty()) {
    try {
      TVariant key = f->Value();
      // Locating moves the list dataset to the bound record's key, as a selector does.
      if (!key.IsNullOrEmpty() && list->Locate(keyField_, key, 0)) row = listModel_->CurrentRow();
    } catch (...) {
      // A key that cannot be found shows as no selection; the record is not touched.
    }
  }
  {
    QSignalBlocker block(this);
    setCurrentIndex(row);
  }
  setEnabled(f != nullptr && list != nullptr && binding_.CanModify());
  loading_ = false;
}

void TDBLookupComboBox::Choose(int row) {
  TField* f = binding_.Field();
  TDataSet* list = listModel_->DataSet();
  if (!f || !list || row < 0 || keyField_.empty()) return;
  try {
    // The list dataset is moved to the chosen row before the key is read, so the key belongs to
    // that row. The read happens before edit state is requested.
    listModel_->SetCurrentRow(row);
    TVariant key = list->FieldByName(keyField_)->Value();
    if (!binding_.Editing() && !binding_.BeginChange()) {
      Load();
      return;
    }
    f->SetValue(key);
  } catch (...) {
    ShowException(std::current_exception());
  }
  // Reloads after both success and failure, so the shown row matches the field's key.
  Load();
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent* event) {
  // Escape cancels an edit in progress; otherwise it goes to QComboBox.
  if (event->key() == Qt::Key_Escape && binding_.Editing()) {
    binding_.Cancel();
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

}  // namespace ll
