// Data sources and data links: how controls (grids, edits, report datasets, detail tables)
// follow a dataset.
//
// A TDataSource connects one dataset to any number of TDataLink observers. The dataset tells its
// data sources about every change (record moved, field changed, state changed, layout changed);
// each source passes it to its links and raises its own events. Links are plain observers: a
// data-aware widget owns a link and overrides the hooks it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/db/component.h"
#include "framework/db/dataset.h"

namespace ll {

class TDataLink;
class TDataSource;
using TDataChangeEvent = std::function<void(TDataSource* sender, TField* field)>;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // Whether controls may put the dataset into edit state when the user types (default true).
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool v) { autoEdit_ = v; }
  // The dataset's state, or dsInactive without an enabled dataset.
  TDataSetState State() const;
  // Puts the dataset into edit state when AutoEdit allows and it is browsing.
  void Edit();

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

  // Used by TDataSet and TDataLink.
  void DataEvent(TDataEvent event, intptr_t info);
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);
  int LinkCount() const { return static_cast<int>(links_.size()); }

 private:
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  bool autoEdit_ = true;
  TDataSetState lastState_ = dsInactive;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  // True while the source is enabled and its dataset open.
  bool Active() const { return active_; }
  // True while the dataset is in edit or insert state.
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  // Puts the dataset into edit state (as the source's AutoEdit allows); true when editing.
  bool Edit();

  // Used by TDataSource.
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}
  virtual void FocusControl(TField* field) {}

 private:
  TDataSource* dataSource_ = nullptr;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
};

// A link to one field of the source's dataset, for single-field controls.
class TFieldDataLink : public TDataLink {
 public:
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  TField* Field() const { return field_; }
  // Whether the control's text differs from the field (set by Modified(), cleared on reload).
  bool IsModified() const { return modified_; }
  void Modified() { modified_ = true; }
  bool CanModify() const;

  std::function<void()> OnDataChange;    // the field's value changed or the record moved
  std::function<void()> OnUpdateData;    // write the control's text into the field now
  std::function<void()> OnActiveChange;  // the dataset opened or closed
  std::function<void()> OnEditingChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  std::string fieldName_;
  TField* field_ = nullptr;
  bool modified_ = false;
};

// The link of a detail dataset to its master: watches the master's record and tells the detail
// to rebuild when the master moves or one of the linked master fields changes.
class TMasterDataLink : public TDataLink {
 public:
  // ";"-separated master field names.
  const std::string& FieldNames() const { return fieldNames_; }
  void SetFieldNames(const std::string& names);
  // The resolved master fields while active (empty otherwise).
  const std::vector<TField*>& Fields() const { return fields_; }

  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void DataSetScrolled(int distance) override;
  void DataSetChanged() override;

 private:
  void ResolveFields();
  std::string fieldNames_;
  std::vector<TField*> fields_;
};

}  // namespace ll
