// TDBFieldBinding: what every single-field data-aware control shares.
//
// A control owns one binding, tells it the data source and field name, and hands it three
// callbacks: load (show the field), store (write the control's value into the field) and, for
// controls that show something else while focused, nothing more. The binding follows the
// record (load on every move or change of the field), turns the user's first change into an
// edit of the record (false when the record cannot be edited: the control then drops the
// change), and writes the pending value when the control is left or the record is posted.
// A value the field refuses is reported through the dialog service with the field's own message
// and stops the post with the silent abort, so no second box follows.
#pragma once

#include <functional>
#include <string>

#include "framework/db/data_source.h"

namespace ll {

class TDBFieldBinding {
 public:
  TDBFieldBinding();
  ~TDBFieldBinding();
  TDBFieldBinding(const TDBFieldBinding&) = delete;
  TDBFieldBinding& operator=(const TDBFieldBinding&) = delete;

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); Load(); }
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(const std::string& name) { link_.SetFieldName(name); }
  TField* Field() const { return link_.Field(); }
  TFieldDataLink& Link() { return link_; }

  // The control may change the field now (active, not read-only, field writable).
  bool CanModify() const { return link_.Active() && link_.CanModify(); }
  bool ReadOnly() const { return link_.ReadOnly(); }
  void SetReadOnly(bool v) { link_.SetReadOnly(v); }
  bool Editing() const { return link_.Editing(); }

  // The user is about to change the control: puts the record in edit state. False when it
  // cannot be edited; the control then keeps the field's value.
  bool BeginChange();
  // The user changed the control's value (after BeginChange).
  void Changed() { link_.Modified(); }
  bool Modified() const { return link_.IsModified(); }
  // Writes a pending value now; false when the field refused it (the message was shown).
  bool Commit();
  // Drops the pending value of the control and, when the record is being edited, cancels the
  // edit (Esc).
  void Cancel();
  // Shows the field again.
  void Load();

  std::function<void()> OnLoad;   // show the field's value (or nothing without a field)
  std::function<void()> OnStore;  // write the control's value into Field(); may raise
  std::function<void()> OnStateChange;  // active, editing or read-only changed

 private:
  void Store();
  TFieldDataLink link_;
  bool storing_ = false;
};

}  // namespace ll
