/*
 * Adapts record sources to the report's dataset interface. TfrDBDataSet reads through its data
 * source to the dataset behind it. Record movement and value reads go through Set(), which yields
 * nothing unless that dataset is active. HasField, FieldIndex and FieldNames only need the
 * dataset's fields, so they answer even when it is closed. BeginIteration and EndIteration bracket
 * a band: controls are disabled and the cursor is bookmarked, then restored afterwards.
 * TfrUserDataset keeps rows in memory with a row cursor, and finds columns by exact name first,
 * then ignoring case.
 */
#include "framework/report/report_dataset.h"

#include <strings.h>

#include "framework/db/data_source.h"
#include "framework/db/dataset.h"
#include "framework/db/field.h"

namespace ll::report {

// Null when there is no source, no dataset behind it, or the dataset is closed. In each of those
// cases First and Next do nothing and Eof reports true.
TDataSet* TfrDBDataSet::Set() const {
  TDataSet* set = source_ ? source_->DataSet() : nullptr;
  return set && set->Active() ? set : nullptr;
}

void TfrDBDataSet::BeginIteration() {
  // Reset up front so a stale flag from an earlier iteration can never send EndIteration to an old
  // bookmark.
  restore_ = false;
  if (TDataSet* set = Set()) {
    set->DisableControls();
    // An empty dataset has no current record to mark, so nothing will be restored for it.
    if (!set->IsEmpty()) {
      bookmark_ = set->GetBookmark();
      restore_ = true;
    }
  }
}

void TfrDBDataSet::EndIteration() {
  if (TDataSet* set = Set()) {
    // The saved position is used only if the dataset still accepts it; otherwise the cursor stays
    // where the band left it.
    if (restore_ && set->BookmarkValid(bookmark_)) set->GotoBookmark(bookmark_);
    set->EnableControls();
  }
  restore_ = false;
}

void TfrDBDataSet::First() {
  if (TDataSet* set = Set()) set->First();
}

void TfrDBDataSet::Next() {
  if (TDataSet* set = Set()) set->Next();
}

bool TfrDBDataSet::Eof() const {
  TDataSet* set = Set();
  // With no active dataset this reports end of data, so a band driven over it prints no records.
  return !set || set->Eof();
}

bool TfrDBDataSet::HasField(const std::string& field) const {
  // Looks at the dataset without requiring it to be active, so field names can be checked before
  // it is opened.
  TDataSet* set = source_ ? source_->DataSet() : nullptr;
  return set && set->FindField(field) != nullptr;
}

TVariant TfrDBDataSet::FieldValue(const std::string& field) const {
  TDataSet* set = Set();
  // Null on an empty dataset as well as for an unknown field, since there is no current record to
  // read.
  if (!set || set->IsEmpty()) return TVariant::Null();
  TField* f = set->FindField(field);
  return f ? f->Value() : TVariant::Null();
}

int TfrDBDataSet::FieldIndex(const std::string& field) const {
  TDataSet* set = source_ ? source_->DataSet() : nullptr;
  TField* f = set ? set->FindField(field) : nullptr;
  if (!f) return -1;
  // The field found by name is located among the numbered fields by pointer, so the index matches
  // what FieldValueAt(i) reads.
  for (int i = 0; i < set->FieldCount(); ++i)
    if (set->Fields(i) == f) return i;
  return -1;
}

TVariant TfrDBDataSet::FieldValueAt(int index) const {
  TDataSet* set = Set();
  // Any index outside 0..FieldCount()-1, or an empty or inactive dataset, yields Null.
  if (!set || set->IsEmpty() || index < 0 || index >= set->FieldCount()) return TVariant::Null();
  return set->Fields(index)->Value();
}

std::vector<std::string> TfrDBDataSet::FieldNames() const {
  std::vector<std::string> names;
  // Lists names even when the dataset is closed; with no source or no dataset the list is empty.
  if (TDataSet* set = source_ ? source_->DataSet() : nullptr)
    for (int i = 0; i < set->FieldCount(); ++i) names.push_back(set->Fields(i)->FieldName());
  return names;
}

int TfrUserDataset::Column(const std::string& field) const {
  // Templates usually spell names as the dataset does: try that first.
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i] == field) return static_cast<int>(i);
  // Second pass ignores case. With fields {"Number", "number"}, "number" gets 1 from the exact
  // pass, and "NUMBER" gets 0 here. No match gives -1.
  for (size_t i = 0; i < fields_.size(); ++i)
    if (strcasecmp(fields_[i].c_str(), field.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

TVariant TfrUserDataset::FieldValue(const std::string& field) const {
  int c = Column(field);
  // Null past the last row (after Next reaches Eof) and for a row shorter than the field list.
  if (c < 0 || row_ >= rows_.size() || static_cast<size_t>(c) >= rows_[row_].size()) return TVariant::Null();
  return rows_[row_][static_cast<size_t>(c)];
}

TVariant TfrUserDataset::FieldValueAt(int index) const {
  // Same bounds as FieldValue, but the column number comes straight from the caller.
  if (index < 0 || row_ >= rows_.size() || static_cast<size_t>(index) >= rows_[row_].size())
    return TVariant::Null();
  return rows_[row_][static_cast<size_t>(index)];
}

}  // namespace ll::report
