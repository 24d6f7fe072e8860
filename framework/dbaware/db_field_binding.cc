#include "framework/dbaware/db_field_binding.h"

#include <exception>

#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TDBFieldBinding::TDBFieldBinding() {
  link_.OnDataChange = [this] {
    if (!storing_) Load();
  };
  link_.OnUpdateData = [this] { Store(); };
  link_.OnActiveChange = [this] { if (OnStateChange) OnStateChange(); };
  link_.OnEditingChange = [this] { if (OnStateChange) OnStateChange(); };
}

TDBFieldBinding::~TDBFieldBinding() {
  link_.OnDataChange = nullptr;
  link_.OnUpdateData = nullptr;
  link_.OnActiveChange = nullptr;
  link_.OnEditingChange = nullptr;
  link_.SetDataSource(nullptr);
}

void TDBFieldBinding::Load() {
  if (OnLoad) OnLoad();
}

bool TDBFieldBinding::BeginChange() {
  if (!CanModify()) return false;
  try {
    return link_.Edit();
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

void TDBFieldBinding::Store() {
  if (!Field() || !OnStore) return;
  storing_ = true;
  try {
    OnStore();
  } catch (...) {
    storing_ = false;
    // The field's own text ("'x' is not a valid integer value", ...), then the silent abort so
    // that the post or the move that asked for the value stops without a second box.
    ShowException(std::current_exception());
    link_.Modified();
    throw EAbort();
  }
  storing_ = false;
}

bool TDBFieldBinding::Commit() {
  if (!link_.IsModified() || !Field()) return true;
  try {
    // Through the dataset, so that the link clears its modified flag as after any update.
    if (TDataSet* ds = link_.DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
      link_.DataEvent(deUpdateRecord, 0);
    return true;
  } catch (const EAbort&) {
    return false;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

void TDBFieldBinding::Cancel() {
  TDataSet* ds = link_.DataSet();
  try {
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) ds->Cancel();
  } catch (...) {
    ShowException(std::current_exception());
  }
  Load();
}

}  // namespace ll
