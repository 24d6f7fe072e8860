/*
 * TDataSource passes its dataset's notifications to the TDataLink observers it has registered.
 * Each TDataLink tracks its active and editing flags from the source's state and turns events into
 * virtual hooks. TFieldDataLink and TMasterDataLink resolve field names against the dataset and
 * raise their callbacks. State changes arrive as deUpdateState, which skips the inactive check so
 * that links also learn of a close.
 */
#include "framework/db/data_source.h"

#include <algorithm>

namespace ll {

// --- TDataSource ---

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // The list is copied because SetDataSource(nullptr) calls RemoveLink, which erases from links_
  // during the loop.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) l->SetDataSource(nullptr);
  if (dataSet_) dataSet_->DetachDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->DetachDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AttachDataSource(this);
  // This fires even when the new dataset is null, so links go inactive and OnStateChange fires if
  // the state moved.
  DataEvent(deUpdateState, 0);
}

void TDataSource::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSource::State() const {
  return enabled_ && dataSet_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit() {
  if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  // The list is copied because a hook may add or remove links while the loop runs.
  std::vector<TDataLink*> links = links_;
  if (event == deUpdateState) {
    TDataSetState s = State();
    // Links update before OnStateChange, so its handler sees the links already in the new state.
    for (TDataLink* l : links) l->UpdateState();
    if (s != lastState_) {
      lastState_ = s;
      if (OnStateChange) OnStateChange(this);
    }
    return;
  }
  // While the source is disabled or has no open dataset, no other event reaches links or handlers.
  if (State() == dsInactive) return;
  for (TDataLink* l : links) l->DataEvent(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange)
        OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// --- TDataLink ---

TDataLink::~TDataLink() {
  if (dataSource_) dataSource_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_) dataSource_->RemoveLink(this);
  dataSource_ = source;
  if (dataSource_) dataSource_->AddLink(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

bool TDataLink::Edit() {
  if (!dataSource_ || !active_) return false;
  // The result is editing_ as it stands after the call, so it is false unless the new state has
  // already reached this link through UpdateState.
  if (!editing_ && !readOnly_) dataSource_->Edit();
  return editing_;
}

void TDataLink::UpdateState() {
  TDataSetState s = dataSource_ ? dataSource_->State() : dsInactive;
  bool active = s != dsInactive;
  bool editing = s == dsEdit || s == dsInsert;
  if (active != active_) {
    active_ = active;
    // Going inactive clears editing_ here, so the check below sees no change and EditingChanged is
    // not called for that step.
    if (!active) editing_ = false;
    ActiveChanged();
  }
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (!active_) return;
  switch (event) {
    case deFieldChange:
      RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
      RecordChanged(nullptr);
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<int>(info));
      break;
    case deLayoutChange:
    case deFieldListChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateData();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}

// --- TFieldDataLink ---

void TFieldDataLink::SetFieldName(const std::string& name) {
  fieldName_ = name;
  UpdateField();
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateField() {
  // The field resolves only while the link is active; an unknown name leaves field_ null.
  field_ = Active() && !fieldName_.empty() && DataSet() ? DataSet()->FindField(fieldName_) : nullptr;
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly() && field_ && field_->DataSet() && field_->DataSet()->CanModify() &&
         !field_->ReadOnly() && field_->FieldKind() == fkData;
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  modified_ = false;
  if (OnActiveChange) OnActiveChange();
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::LayoutChanged() {
  UpdateField();
  RecordChanged(nullptr);
}

void TFieldDataLink::RecordChanged(TField* field) {
  // nullptr means the whole record changed, and changes to other fields are ignored; clearing
  // modified_ drops any pending control text.
  if (field == nullptr || field == field_) {
    modified_ = false;
    if (OnDataChange) OnDataChange();
  }
}

void TFieldDataLink::UpdateData() {
  if (modified_) {
    if (OnUpdateData) OnUpdateData();
    modified_ = false;
  }
}

// --- TMasterDataLink ---

void TMasterDataLink::SetFieldNames(const std::string& names) {
  fieldNames_ = names;
  ResolveFields();
}

void TMasterDataLink::ResolveFields() {
  fields_.clear();
  if (Active() && DataSet()) {
    // Names the dataset does not know are skipped, so fields_ may be shorter than the name list.
    for (const std::string& n : SplitFieldNames(fieldNames_)) {
      TField* f = DataSet()->FindField(n);
      if (f) fields_.push_back(f);
    }
  }
}

void TMasterDataLink::ActiveChanged() {
  ResolveFields();
  if (Active()) {
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

// A layout change may replace the field objects, so the fields resolve again as on activation.
void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TMasterDataLink::RecordChanged(TField* field) {
  if (!OnMasterChange) return;
  if (field == nullptr || std::find(fields_.begin(), fields_.end(), field) != fields_.end())
    OnMasterChange();
}

void TMasterDataLink::DataSetScrolled(int) { RecordChanged(nullptr); }
void TMasterDataLink::DataSetChanged() { RecordChanged(nullptr); }

}  // namespace ll
