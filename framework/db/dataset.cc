/*
 * Implements the dataset state machine, into which a concrete cursor plugs through the Internal*
 * hooks and GetRecord. Opening runs InternalOpen, then BindFields creates or takes back the
 * default fields and gives each data field the number of its definition; closing sets the default
 * fields aside in spareFields_ so the next open can reuse them. Navigation and editing first go
 * through CheckBrowseMode, so a pending edit is posted or cancelled before the cursor moves. Each
 * step keeps hasRecord_, bof_ and eof_ current, recomputes calcValues_ and notifies the attached
 * data sources through DataEvent. Locate, Lookup and ReadRecords move the cursor underneath and
 * put it back by bookmark.
 */
#include "framework/db/dataset.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/exceptions_convert.h"
#include "framework/db/data_source.h"

namespace ll {
namespace {

// Edit and insert are the two states that hold a pending record buffer; posting, cancelling and
// field writes depend on this test.
bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// Whether a field value equals a search key under Locate's options.
bool KeyMatches(const TField& field, const TVariant& value, const TVariant& key,
                TLocateOptions options) {
  // A null or empty key matches only a null or empty value; past this point a null value never
  // matches a non-null key.
  if (key.IsNullOrEmpty()) return value.IsNullOrEmpty();
  if (value.IsNullOrEmpty()) return false;
  try {
    // String and blob values compare as text; with loPartialKey the value is cut to the key's
    // length, so the value "Smithers" matches the key "Smith".
    if (IsRecordStringType(field.DataType()) || IsBlobStoredType(field.DataType())) {
      std::string a = value.AsString(), b = key.AsString();
      if (options & loPartialKey) {
        // A value shorter than the key cannot start with it.
        if (a.size() < b.size()) return false;
        a.resize(b.size());
      }
      return (options & loCaseInsensitive) ? SameText(a, b) : a == b;
    }
    if (field.DataType() == TFieldType::ftBoolean) return value.AsBoolean() == key.AsBoolean();
    if (field.DataType() == TFieldType::ftCurrency) return value.AsCurrency() == key.AsCurrency();
    // The integer value is compared with the key read as a float, so the key 3.0 matches 3 while
    // 3.5 matches no integer.
    if (IsIntegerType(field.DataType())) return value.AsInteger() == key.AsFloat();
    // Date-times are compared through their DateTimeToMSecs values rather than directly.
    if (IsDateTimeType(field.DataType()))
      return DateTimeToMSecs(value.AsDateTime()) == DateTimeToMSecs(key.AsDateTime());
    return value.AsFloat() == key.AsFloat();
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // Set first, so DataEvent stays silent while the sources are detached and the fields are freed.
  destroying_ = true;
  // The loop runs over a copy, so it is not disturbed if detaching a source changes dataSources_.
  std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* s : sources) s->SetDataSet(nullptr);
  DestroyDefaultFields();
  // Fields still listed once the defaults are freed are left alive; they are only unhooked so they
  // no longer point at this dataset.
  for (TField* f : fields_) f->dataSet_ = nullptr;
  fields_.clear();
}

// A SetActive(true) made during loading was only recorded in wantActive_; the open happens here,
// once loading is over.
void TDataSet::Loaded() {
  if (wantActive_) {
    wantActive_ = false;
    SetActive(true);
  }
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::SetState(TDataSetState state) {
  // Setting the current state again raises no deUpdateState.
  if (state_ == state) return;
  state_ = state;
  DataEvent(deUpdateState);
}

// --- Opening and closing ---

void TDataSet::SetActive(bool value) {
  // While the component is loading only the wish is stored, and Loaded acts on it later.
  if (IsLoading()) {
    wantActive_ = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    // An exception from BeforeOpen leaves the dataset inactive with nothing opened.
    Fire(BeforeOpen);
    try {
      // dsOpening lets GetFieldValue read data fields while the cursor opens and the fields are
      // bound.
      state_ = dsOpening;
      OpenCursor();
    } catch (...) {
      // On a failed open the state goes back to inactive and CloseCursor clears the half-made
      // state; a failure there is swallowed so the original exception is the one rethrown.
      state_ = dsInactive;
      try {
        CloseCursor();
      } catch (...) {
        // Opening failed, so nothing was read or changed; the open's failure is raised.
      }
      throw;
    }
    state_ = dsInactive;
    SetState(dsBrowse);
    // LoadFirst sets hasRecord_, bof_ and eof_, and IsEmpty uses them to decide whether
    // AfterScroll fires.
    LoadFirst();
    DataEvent(deDataSetChange);
    Fire(AfterOpen);
    if (!IsEmpty()) Fire(AfterScroll);
  } else {
    Fire(BeforeClose);
    // The state goes inactive before CloseCursor, so data sources hear deUpdateState while the
    // cursor is still open; a pending edit is dropped, not posted.
    SetState(dsInactive);
    CloseCursor();
    Fire(AfterClose);
  }
}

// Unlike Close, it fires no Before/After events and swallows every exception from closing.
void TDataSet::CloseWithoutEvents() {
  if (state_ == dsInactive) return;
  try {
    SetState(dsInactive);
    CloseCursor();
  } catch (...) {
    // Called on the way out (destructors, a failed open); posted changes are written already.
  }
}

// InternalOpen fills FieldDefs, so binding has to come after it.
void TDataSet::OpenCursor() {
  InternalOpen();
  BindFields();
}

void TDataSet::CloseCursor() {
  // Guarded so that a cursor that never opened, as after a failed open, is not closed.
  if (IsCursorOpen()) InternalClose();
  SetAsideDefaultFields();
  calcValues_.clear();
  bof_ = eof_ = true;
  hasRecord_ = false;
  modified_ = false;
}

void TDataSet::CreateFields() {
  const TFieldDefs& defs = fieldDefs_;
  size_t count = static_cast<size_t>(defs.Count());
  // The fields set aside at the last close, made for these very definitions under this name
  // and left as made, come back as they are (bound as they were): only the tag and the events,
  // which are set without the field knowing, are put back as a new field has them.
  if (fields_.empty() && defaultsVersion_ != 0 && spareFields_.size() == count &&
      defaultsVersion_ == defs.Version() && defaultsNameSerial_ == nameSerial_ &&
      std::all_of(spareFields_.begin(), spareFields_.end(),
                  [](const TField* f) { return f->asMade_ && f->ComponentCount() == 0; })) {
    // For example, reopening with unchanged definitions and dataset name gives back the same field
    // objects; only Tag and the four events are cleared, and each field points at this dataset
    // again.
    for (TField* f : spareFields_) {
      f->Tag = 0;
      if (f->OnChange) f->OnChange = nullptr;
      if (f->OnValidate) f->OnValidate = nullptr;
      if (f->OnGetText) f->OnGetText = nullptr;
      if (f->OnSetText) f->OnSetText = nullptr;
      f->dataSet_ = this;
    }
    // The spares become the field list and spareFields_ is left empty.
    fields_.swap(spareFields_);
    TakeBack(fields_);
    defaultsInDefOrder_ = true;
    // defaultsBound_ tells BindFields that these fields still carry their numbers for these
    // definitions, so it skips binding.
    defaultsBound_ = true;
    return;
  }
  // Cleared until this pass has made one field per definition, so a failure midway leaves no claim
  // of reuse.
  defaultsVersion_ = 0;
  fields_.reserve(fields_.size() + count);
  // Each spare is either taken (its slot cleared) or freed at the end.
  auto freeSpares = [this] {
    for (TField* f : spareFields_) delete f;
    spareFields_.clear();
  };
  try {
    for (size_t k = 0; k < count; ++k) {
      const db::TFieldDef& def = defs[static_cast<int>(k)];
      TField* f = nullptr;
      // A spare is reused at the same position only if its data type matches and it owns no
      // components; otherwise a new field is created and the spare is freed at the end.
      if (k < spareFields_.size() && spareFields_[k]->DataType() == def.DataType &&
          spareFields_[k]->ComponentCount() == 0) {
        f = spareFields_[k];
        spareFields_[k] = nullptr;
        // ResetAsNew, given the definition's size, puts the spare back to what a newly created
        // field would be.
        f->ResetAsNew(def.Size);
        TakeBack(f);
      } else {
        f = CreateField(this, def.DataType, def.Size);
      }
      // A field taken again mostly has these names already.
      if (f->FieldName() != def.Name) f->SetFieldName(def.Name);
      f->SetRequired(def.Required);
      f->defaultField_ = true;
      // The component name is the dataset name followed by the field name, so dataset "Orders"
      // with field "Id" gives "OrdersId"; an unnamed dataset leaves its fields unnamed.
      const std::string& owner = Name();
      if (owner.empty()) {
        if (!f->Name().empty()) f->SetName(std::string());
      } else {
        // The name is compared piece by piece against owner plus field, so a new string is built
        // only when the name has to change.
        const std::string& had = f->Name();
        bool same = had.size() == owner.size() + def.Name.size() &&
                    had.compare(0, owner.size(), owner) == 0 &&
                    had.compare(owner.size(), std::string::npos, def.Name) == 0;
        if (!same) f->SetName(owner + def.Name);
      }
      // The fast path of the next CreateFields requires asMade_ on every spare.
      f->asMade_ = true;
      // New to the list, so no search for it there.
      fields_.push_back(f);
      f->dataSet_ = this;
    }
  } catch (...) {
    // On failure the spares not yet taken are freed too; fields already pushed stay in fields_.
    freeSpares();
    throw;
  }
  freeSpares();  // those left over, and those of another kind
  defaultsInDefOrder_ = true;
  // The version and name serial are recorded only if the list holds exactly as many fields as
  // there are definitions, as it does after a call on an empty list.
  if (fields_.size() == count) {
    defaultsVersion_ = defs.Version();
    defaultsNameSerial_ = nameSerial_;
  }
}

void TDataSet::BindFields() {
  hasCalcFields_ = -1;
  // An empty list gets default fields. If CreateFields took back spares that are already bound,
  // nothing is left to bind; otherwise the fields it just made are known to be in definition
  // order.
  bool made = fields_.empty();
  if (made) {
    defaultsInDefOrder_ = false;
    defaultsBound_ = false;
    CreateFields();
    if (defaultsBound_) return;
    made = defaultsInDefOrder_;
  }
  const TFieldDefs& defs = fieldDefs_;
  // With unique names, the n-th data field usually is the n-th definition: that one is tried
  // before the search; default fields just made from the definitions are so for certain.
  bool unique = defs.NamesUnique();
  int count = defs.Count();
  int hint = 0;
  for (TField* f : fields_) {
    // Calculated and lookup fields have no definition and get field number 0.
    if (f->FieldKind() != fkData) {
      f->fieldNo_ = 0;
      continue;
    }
    // Example: definitions A, B, C with unique names and fields A, C. A matches hint 0 at once;
    // hint becomes 1, B is not C, so IndexOf finds 2 and C gets field number 3.
    int i = unique && hint < count &&
                    ((made && f->defaultField_) || SameText(defs[hint].Name, f->FieldName()))
                ? hint
                : defs.IndexOf(f->FieldName());
    // A data field with no definition of its name makes the open fail.
    if (i < 0) DatabaseError("Field '" + f->FieldName() + "' not found", this);
    // Field numbers are 1-based indexes into FieldDefs.
    f->fieldNo_ = i + 1;
    hint = i + 1;
  }
}

void TDataSet::SetAsideDefaultFields() {
  if (fields_.empty()) return;
  hasCalcFields_ = -1;
  // Usually the fields are just the default fields made at the open, the last components made:
  // they go as one run, and the list's room stays for the next open.
  if (defaultsVersion_ != 0 && spareFields_.empty() &&
      std::all_of(fields_.begin(), fields_.end(),
                  [](const TField* f) { return f->defaultField_; }) &&
      SetAsideLast(fields_)) {
    // Reached only when SetAsideLast accepted the whole run: the fields are unhooked and their
    // calculated values dropped before the list moves to spareFields_, leaving fields_ empty.
    for (TField* f : fields_) f->dataSet_ = nullptr;
    if (!calcValues_.empty())
      for (TField* f : fields_) calcValues_.erase(f);
    spareFields_.swap(fields_);
    return;
  }
  // If there are no default fields, nothing is set aside and the fields created elsewhere stay as
  // they are.
  bool any = false;
  for (TField* f : fields_) any = any || f->defaultField_;
  if (!any) return;
  // A mixed list gives up reuse: defaultsVersion_ is cleared and older spares are freed first.
  defaultsVersion_ = 0;
  for (TField* f : spareFields_) delete f;
  spareFields_.clear();
  // The other fields keep their order (and the list its room for the next open).
  size_t kept = 0;
  // Compacts the other fields to the front in place, while the default ones move to spareFields_
  // in list order.
  for (TField* f : fields_) {
    if (!f->defaultField_) {
      fields_[kept++] = f;
      continue;
    }
    f->dataSet_ = nullptr;
    if (!calcValues_.empty()) calcValues_.erase(f);
    spareFields_.push_back(f);
  }
  fields_.resize(kept);
  // Default fields were made last, so they leave the owned list from its end.
  bool foreign = false;
  // Fields owned by this dataset are set aside; others are deleted and their slots nulled, and the
  // slots are removed after the loop.
  for (auto it = spareFields_.rbegin(); it != spareFields_.rend(); ++it) {
    if ((*it)->Owner() == this) {
      SetAside(*it);
    } else {
      delete *it;  // not one this dataset made for itself: freed as before
      *it = nullptr;
      foreign = true;
    }
  }
  if (foreign)
    spareFields_.erase(std::remove(spareFields_.begin(), spareFields_.end(), nullptr),
                       spareFields_.end());
}

void TDataSet::DestroyDefaultFields() {
  // The defaults are collected first because each delete changes fields_, which must not happen
  // while fields_ is being iterated.
  std::vector<TField*> defaults;
  for (TField* f : fields_)
    if (f->defaultField_) defaults.push_back(f);
  // Each removes itself from fields_; the last first, so the lists shrink from their ends.
  for (auto it = defaults.rbegin(); it != defaults.rend(); ++it) delete *it;
  // The spares are swapped out before deleting, so spareFields_ is already empty while they go.
  std::vector<TField*> spares;
  spares.swap(spareFields_);
  for (auto it = spares.rbegin(); it != spares.rend(); ++it) delete *it;
  defaultsVersion_ = 0;
}

void TDataSet::AddField(TField* field) {
  hasCalcFields_ = -1;
  // Adding a field that is already listed keeps a single entry, but its dataset pointer is still
  // set.
  if (std::find(fields_.begin(), fields_.end(), field) == fields_.end()) fields_.push_back(field);
  field->dataSet_ = this;
}

void TDataSet::RemoveField(TField* field) {
  hasCalcFields_ = -1;
  // Searched from the end, where default fields sit; only the last occurrence is erased, and
  // std::next(it).base() is the forward iterator to that element.
  auto it = std::find(fields_.rbegin(), fields_.rend(), field);
  if (it != fields_.rend()) fields_.erase(std::next(it).base());
  field->dataSet_ = nullptr;
  // The field's stored calculated value goes too.
  calcValues_.erase(field);
}

TField* TDataSet::FindField(std::string_view name) const {
  // Linear search ignoring case; the first match in list order wins, and null is returned when
  // none matches.
  for (TField* f : fields_)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) DatabaseError("Field '" + std::string(name) + "' not found", this);
  return f;
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> list;
  for (const std::string& n : SplitFieldNames(names)) list.push_back(FieldByName(n));
  return list;
}

// --- Navigation ---

bool TDataSet::IsEmpty() const { return !hasRecord_ && state_ != dsInsert; }

void TDataSet::LoadFirst() {
  // InternalFirst positions before the first record, so one gmNext loads it; an empty cursor
  // leaves hasRecord_ false and both bof_ and eof_ true.
  InternalFirst();
  hasRecord_ = GetRecord(gmNext) == grOK;
  bof_ = true;
  eof_ = !hasRecord_;
  CalculateFields();
}

void TDataSet::LoadLast() {
  InternalLast();
  // Mirrors LoadFirst from the end: the gmPrior step from past the last record loads the last one.
  hasRecord_ = GetRecord(gmPrior) == grOK;
  eof_ = true;
  bof_ = !hasRecord_;
  CalculateFields();
}

void TDataSet::First() {
  // A pending edit is posted or cancelled before BeforeScroll fires.
  CheckBrowseMode();
  Fire(BeforeScroll);
  LoadFirst();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(BeforeScroll);
  LoadLast();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  int moved = 0;
  // With no current record nothing moves, yet both scroll events still fire and 0 is returned.
  if (hasRecord_) {
    // Example: on the first of 3 records, MoveBy(5) makes two gmNext steps that succeed; the third
    // returns grEOF and sets eof_, which ends the loop with moved at 2.
    while (distance > 0 && !eof_) {
      if (GetRecord(gmNext) == grOK) {
        ++moved;
        --distance;
        bof_ = false;
      } else {
        eof_ = true;
      }
    }
    while (distance < 0 && !bof_) {
      if (GetRecord(gmPrior) == grOK) {
        --moved;
        ++distance;
        eof_ = false;
      } else {
        bof_ = true;
      }
    }
  }
  // deDataSetScroll carries the signed distance actually moved; a move of zero raises no data
  // event.
  if (moved != 0) {
    CalculateFields();
    DataEvent(deDataSetScroll, moved);
  }
  Fire(AfterScroll);
  return moved;
}

int TDataSet::RecordCount() const {
  // The base dataset has no record count and returns -1 while open, so ReadRecords reads nothing
  // for it.
  CheckActive();
  return -1;
}

int TDataSet::RecNo() const { return -1; }

void TDataSet::SetRecNo(int) {}

void TDataSet::Resync() {
  // There is nothing to reload while the cursor is closed.
  if (!IsCursorOpen()) return;
  // If the current record is still there it is reloaded in place; otherwise the cursor goes to the
  // first record.
  TGetResult r = GetRecord(gmCurrent);
  if (r == grOK) {
    hasRecord_ = true;
    bof_ = eof_ = false;
  } else {
    // The current record went away: fall back to the first one.
    LoadFirst();
  }
  CalculateFields();
  DataEvent(deDataSetChange);
}

// --- Editing ---

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Data sources hear deCheckBrowseMode before any pending edit is posted or cancelled.
  DataEvent(deCheckBrowseMode);
  if (IsEditState(state_)) {
    // UpdateRecord comes first so control text reaches the fields and can set modified_; an edit
    // with no change is cancelled rather than posted.
    UpdateRecord();
    if (modified_) Post();
    else Cancel();
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord);
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::BeginInsertAppend(bool append) {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  InternalInsert();
  // Calculated values of the previous record are dropped for the new buffer.
  ResetCalcValues();
  modified_ = false;
  SetState(dsInsert);
  try {
    Fire(OnNewRecord);
  } catch (...) {
    // If OnNewRecord throws, the new buffer is dropped and the dataset goes back to browsing its
    // record before the exception propagates.
    InternalCancel();
    modified_ = false;
    SetState(dsBrowse);
    Resync();
    throw;
  }
  // Reset after OnNewRecord, so values set there do not count as changes, and a new record left
  // untouched is cancelled by CheckBrowseMode.
  modified_ = false;
  CalculateFields();
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Edit() {
  // Already editing or inserting: nothing happens and no events fire.
  if (IsEditState(state_)) return;
  CheckActive();
  // On an empty dataset Edit becomes Append, with the insert events.
  if (IsEmpty()) {
    Append();
    return;
  }
  CheckBrowseMode();
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  Fire(BeforeEdit);
  // InternalEdit runs under the error protocol, where OnEditError may ask for it to run again.
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  modified_ = false;
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::Post() {
  CheckActive();
  // UpdateRecord raises when not editing or inserting, so Post in browse state fails before
  // BeforePost.
  UpdateRecord();
  DataEvent(deCheckBrowseMode);
  Fire(BeforePost);
  CheckOperation([this] { InternalPost(); }, OnPostError);
  modified_ = false;
  SetState(dsBrowse);
  // Resync reloads the stored record, which InternalPost made current.
  Resync();
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  // Outside edit or insert, Cancel does nothing.
  if (!IsEditState(state_)) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  InternalCancel();
  modified_ = false;
  SetState(dsBrowse);
  Resync();
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting a record being inserted only cancels it, and no delete events fire.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) DatabaseError("Cannot perform this operation on an empty dataset", this);
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  // A pending edit is dropped, not posted, before the stored record is deleted.
  if (state_ == dsEdit) {
    InternalCancel();
    modified_ = false;
    SetState(dsBrowse);
  }
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  // Resync loads the record that became current after the delete, or the first record when none
  // did.
  SetState(dsBrowse);
  Resync();
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  InternalRefresh();
  Resync();
  Fire(AfterRefresh);
}

void TDataSet::ClearFields() {
  if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
  // Read-only, calculated and lookup fields keep their values; the data is written directly, so
  // neither OnValidate nor OnChange runs.
  for (TField* f : fields_)
    if (f->FieldKind() == fkData && !f->ReadOnly()) SetFieldData(*f, TVariant::Null());
  // modified_ is set even when no field was writable.
  modified_ = true;
  CalculateFields();
  DataEvent(deRecordChange);
}

void TDataSet::CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& onError) {
  // Loops only on daRetry: daFail rethrows the original error and daAbort replaces it with EAbort.
  // With no handler the error propagates, and exceptions other than EDatabaseError pass straight
  // through.
  for (;;) {
    try {
      op();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (onError) onError(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
}

// --- Field values ---

TVariant TDataSet::GetFieldValue(const TField& field) const {
  CheckActive();
  // Calculated and lookup values come from calcValues_, and are null when they were not computed
  // for this record.
  if (field.FieldKind() != fkData) {
    auto it = calcValues_.find(&field);
    return it == calcValues_.end() ? TVariant::Null() : it->second;
  }
  // The record read is the stored one at the position, not a pending edit.
  if (reading_) return hasRecord_ ? GetOldFieldData(field) : TVariant::Null();
  // Outside these states, a dataset with no current record gives null without asking the cursor.
  if (hasRecord_ || IsEditState(state_) || state_ == dsFilter || state_ == dsCalcFields ||
      state_ == dsOpening)
    return GetFieldData(field);
  return TVariant::Null();
}

TVariant TDataSet::GetOldFieldValue(const TField& field) const {
  CheckActive();
  // An inserted record has no stored version, so its old values are null.
  if (field.FieldKind() != fkData || state_ == dsInsert || !hasRecord_) return TVariant::Null();
  return GetOldFieldData(field);
}

void TDataSet::SetFieldValue(TField& field, const TVariant& value) {
  // Calculated fields may be set in the edit states or from OnCalcFields (dsCalcFields); in the
  // latter case no deFieldChange is raised.
  if (field.FieldKind() != fkData) {
    if (state_ != dsCalcFields && !IsEditState(state_))
      DatabaseError("Dataset not in edit or insert mode", this);
    calcValues_[&field] = value;
    if (state_ != dsCalcFields) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(&field));
    return;
  }
  if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
  if (field.ReadOnly()) DatabaseError("Field '" + field.DisplayLabel() + "' cannot be modified", this);
  // The old value is kept so that a throwing OnValidate leaves the field as it was, with modified_
  // and the notifications untouched.
  TVariant old = GetFieldData(field);
  SetFieldData(field, value);
  if (field.OnValidate) {
    try {
      field.OnValidate(&field);
    } catch (...) {
      SetFieldData(field, old);
      throw;
    }
  }
  modified_ = true;
  // With AutoCalcFields on, calculated fields are recomputed on every write, before data sources
  // and OnChange see the change.
  if (autoCalcFields_) CalculateFields();
  DataEvent(deFieldChange, reinterpret_cast<intptr_t>(&field));
  if (field.OnChange) field.OnChange(&field);
}

bool TDataSet::HasCalcFields() const {
  // Computed lazily into a mutable member; changes to the field list or to a field's kind reset it
  // to -1.
  if (hasCalcFields_ < 0) {
    hasCalcFields_ = 0;
    for (TField* f : fields_)
      if (f->FieldKind() != fkData) hasCalcFields_ = 1;
  }
  return hasCalcFields_ == 1;
}

void TDataSet::ResetCalcValues() { calcValues_.clear(); }

void TDataSet::CalculateFields() {
  // Cleared even when nothing is computed, so a value from another record never shows.
  calcValues_.clear();
  // calculating_ keeps a nested call from starting a second pass.
  if (calculating_ || !HasCalcFields()) return;
  if (!hasRecord_ && !IsEditState(state_)) return;
  calculating_ = true;
  TDataSetState saved = state_;
  // dsCalcFields lets OnCalcFields set calculated fields and lets GetFieldValue read data fields.
  state_ = dsCalcFields;
  try {
    for (TField* f : fields_) {
      // Lookup fields are filled first, from their lookup dataset, so OnCalcFields can read them.
      if (f->FieldKind() != fkLookup) continue;
      TDataSet* source = f->LookupDataSet();
      TVariant result = TVariant::Null();
      if (source && source->Active() && !f->LookupResultField().empty()) {
        std::vector<TVariant> keys;
        bool anyNull = false;
        for (TField* k : GetFieldList(f->KeyFields())) {
          TVariant v = k->Value();
          anyNull = anyNull || v.IsNullOrEmpty();
          keys.push_back(v);
        }
        // A null key leaves the lookup result null and no search is made.
        if (!anyNull && !keys.empty())
          result = source->Lookup(f->LookupKeyFields(), keys, f->LookupResultField());
      }
      // A found value is converted to the field's type by Coerce; null or empty stays null.
      calcValues_[f] = result.IsNullOrEmpty() ? TVariant::Null() : f->Coerce(result);
    }
    if (OnCalcFields) OnCalcFields(this);
  } catch (...) {
    // State and flag are put back before rethrowing, so a failing OnCalcFields does not leave the
    // dataset in dsCalcFields.
    state_ = saved;
    calculating_ = false;
    throw;
  }
  state_ = saved;
  calculating_ = false;
}

bool TDataSet::FilterRecordAccepted() {
  // Without Filtered or an OnFilterRecord handler, every record is accepted.
  if (!filtered_ || !OnFilterRecord) return true;
  TDataSetState saved = state_;
  // dsFilter lets the handler read the loaded record's fields through GetFieldValue.
  state_ = dsFilter;
  // accept starts true, so a handler that never sets it accepts the record.
  bool accept = true;
  try {
    OnFilterRecord(this, accept);
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
  return accept;
}

// --- Bookmarks ---

TBookmark TDataSet::GetBookmark() const {
  // An empty bookmark means no position: closed, no current record, or inserting.
  if (!Active() || !hasRecord_ || state_ == dsInsert) return {};
  return InternalGetBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  // An empty bookmark is ignored once the pending edit is handled, and no scroll events fire.
  if (bookmark.empty()) return;
  Fire(BeforeScroll);
  // A bookmark that cannot be found raises after BeforeScroll has already fired.
  if (!InternalGotoBookmark(bookmark)) DatabaseError("Record not found", this);
  hasRecord_ = GetRecord(gmCurrent) == grOK;
  bof_ = eof_ = false;
  if (!hasRecord_) bof_ = eof_ = true;
  CalculateFields();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  return Active() && !bookmark.empty() && InternalBookmarkValid(bookmark);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // Example: empty against non-empty gives -1, non-empty against empty gives 1, and two empties
  // give 0.
  if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
  return InternalCompareBookmarks(a, b);
}

int TDataSet::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // The default order is the byte vectors' lexicographic order.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// --- Reading other records ---

int TDataSet::ReadRecords(int first, int count, const std::function<void(int)>& read) {
  // A nested call (reading_), a closed cursor, a non-positive count or a start before record 1
  // reads nothing.
  if (!Active() || reading_ || count <= 0 || first < 1 || !IsCursorOpen()) return 0;
  int total = RecordCount();
  if (total <= 0 || first > total) return 0;
  // Example: with total 10, first 8 and count 5, count becomes 3 and records 8 to 10 are read.
  count = std::min(count, total - first + 1);
  // Where the cursor is, to come back to; a current record whose number is known is also the
  // nearest start of the walk when the records read are around it.
  bool hadRecord = hasRecord_;
  // Position, bof/eof and calculated values are saved, so the caller's view comes back unchanged.
  bool bof = bof_, eof = eof_;
  TBookmark saved = hadRecord ? InternalGetBookmark() : TBookmark{};
  // Inserting counts as no known position.
  int here = hadRecord && state_ != dsInsert ? RecNo() : 0;
  std::map<const TField*, TVariant> calcSaved = calcValues_;
  reading_ = true;
  auto restore = [&] {
    // Returns to the saved bookmark when it can; otherwise it goes to the first record, leaving
    // hasRecord_ false if there was no record before.
    if (hadRecord && InternalGotoBookmark(saved) && GetRecord(gmCurrent) == grOK) {
      hasRecord_ = true;
    } else {
      InternalFirst();
      hasRecord_ = hadRecord && GetRecord(gmNext) == grOK;
    }
    bof_ = bof;
    eof_ = eof;
    calcValues_ = std::move(calcSaved);
    reading_ = false;
  };
  int done = 0;
  try {
    // Walk to `first` with gmNext / gmPrior steps from the nearest known position.
    int fromStart = first;                // InternalFirst then `first` steps forward
    int fromEnd = total - first + 1;      // InternalLast then that many steps back
    int fromHere = here > 0 ? std::abs(first - here) : total + 1;
    bool ok = true;
    // Ties prefer the current record, then the start.
    if (fromHere <= fromStart && fromHere <= fromEnd) {
      if (first == here) {
        // The cursor is already on `first`, so gmCurrent reloads it.
        ok = GetRecord(gmCurrent) == grOK;
      } else {
        TGetMode mode = first > here ? gmNext : gmPrior;
        for (int i = 0; i < fromHere && ok; ++i) ok = GetRecord(mode) == grOK;
      }
    } else if (fromStart <= fromEnd) {
      InternalFirst();
      for (int i = 0; i < fromStart && ok; ++i) ok = GetRecord(gmNext) == grOK;
    } else {
      InternalLast();
      for (int i = 0; i < fromEnd && ok; ++i) ok = GetRecord(gmPrior) == grOK;
    }
    // hasRecord_ shows whether the walk reached `first`; if a step failed, nothing is read.
    hasRecord_ = ok;
    while (ok && done < count) {
      // Calculated fields are recomputed for each record read; restore brings the saved ones back.
      if (HasCalcFields()) CalculateFields();
      read(first + done);
      ++done;
      // No step is taken past the last record read, so the cursor stops on it.
      if (done < count) ok = GetRecord(gmNext) == grOK;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return done;
}

// --- Controls ---

void TDataSet::DisableControls() {
  // Only the outermost call saves the state; nested calls only count.
  if (disableCount_++ == 0) disableState_ = state_;
}

void TDataSet::EnableControls() {
  // An enable without a matching disable is ignored when the count is already 0.
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0) {
    // On the last enable, deUpdateState goes out only if the state differs from when disabling
    // began, then deDataSetChange while open.
    if (disableState_ != state_) DataEvent(deUpdateState);
    if (state_ != dsInactive) DataEvent(deDataSetChange);
  }
}

void TDataSet::AttachDataSource(TDataSource* source) {
  // Attaching the same source twice keeps one entry.
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end())
    dataSources_.push_back(source);
}

void TDataSet::DetachDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source),
                     dataSources_.end());
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  if (disableCount_ > 0 || destroying_) return;
  // Iterates over a copy, so a source that attaches or detaches in its handler does not disturb
  // the loop.
  std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* s : sources) s->DataEvent(event, info);
}

// --- Searching ---

bool TDataSet::ScanFor(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                       TLocateOptions options) {
  // Scans from the first record with gmNext; on a match the cursor stays there, otherwise it ends
  // past the last record.
  InternalFirst();
  while (GetRecord(gmNext) == grOK) {
    hasRecord_ = true;
    // Calculated fields are refreshed for each record so that calculated and lookup key fields
    // compare on that record's values.
    CalculateFields();
    bool all = true;
    // values must have at least fields.size() entries; both callers check this before scanning.
    for (size_t i = 0; i < fields.size() && all; ++i)
      all = KeyMatches(*fields[i], fields[i]->Value(), values[i], options);
    if (all) return true;
  }
  return false;
}

bool TDataSet::Locate(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(keyFields);
  // No key fields or too few values finds nothing; extra values are ignored.
  if (fields.empty() || keyValues.size() < fields.size()) return false;
  // Any null key value finds nothing here, although KeyMatches would match null to null.
  for (const TVariant& v : keyValues)
    if (v.IsNullOrEmpty()) return false;
  // The old position is kept by bookmark; if it cannot be reached, or there was no record, the
  // cursor goes to the first record.
  TBookmark saved = GetBookmark();
  bool wasEmpty = !hasRecord_;
  auto restore = [&] {
    if (!wasEmpty && InternalGotoBookmark(saved)) hasRecord_ = GetRecord(gmCurrent) == grOK;
    else LoadFirst();
    CalculateFields();
  };
  bool found = ScanFor(fields, keyValues, options);
  // The match's bookmark is taken before restore moves the cursor back.
  TBookmark target = found ? InternalGetBookmark() : TBookmark();
  // The scan moved the cursor underneath; go back so the scroll events see the old record.
  restore();
  if (!found) return false;
  Fire(BeforeScroll);
  if (InternalGotoBookmark(target)) hasRecord_ = GetRecord(gmCurrent) == grOK;
  bof_ = eof_ = false;
  CalculateFields();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
  return true;
}

TVariant TDataSet::Lookup(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                          std::string_view resultField) {
  CheckActive();
  std::vector<TField*> fields = GetFieldList(keyFields);
  // Result names are resolved before searching, so an unknown result field raises without moving
  // the cursor.
  std::vector<TField*> results = GetFieldList(resultField);
  // Null keys are not rejected here; KeyMatches matches a null key to a null value.
  if (fields.empty() || keyValues.size() < fields.size()) return TVariant::Null();
  TBookmark saved = GetBookmark();
  bool wasEmpty = !hasRecord_;
  TVariant result = TVariant::Null();
  // Lookup always compares exactly and case-sensitively (options 0).
  if (ScanFor(fields, keyValues, 0)) {
    if (results.size() == 1) {
      result = results[0]->Value();
    } else {
      std::string joined;
      // Example: result fields "Name;City" on a match give the single string "Ann;Rome".
      for (size_t i = 0; i < results.size(); ++i) joined += (i ? ";" : "") + results[i]->AsString();
      result = TVariant(joined);
    }
  }
  // The cursor is put back without scroll events or data events.
  if (!wasEmpty && InternalGotoBookmark(saved)) hasRecord_ = GetRecord(gmCurrent) == grOK;
  else LoadFirst();
  CalculateFields();
  return result;
}

bool TDataSet::FindFirst() {
  First();
  // Found reports whether any record exists after First.
  found_ = !IsEmpty();
  return found_;
}
bool TDataSet::FindNext() {
  int moved = MoveBy(1);
  // found_ is false at the end, where MoveBy moved nothing.
  found_ = moved != 0;
  return found_;
}
bool TDataSet::FindPrior() {
  int moved = MoveBy(-1);
  found_ = moved != 0;
  return found_;
}
bool TDataSet::FindLast() {
  Last();
  found_ = !IsEmpty();
  return found_;
}

// --- Filtering ---

void TDataSet::SetFilter(const std::string& text) {
  if (text == filter_) return;
  // A pending edit is posted or cancelled before the filter changes.
  if (Active()) CheckBrowseMode();
  filter_ = text;
  // The text matters only while Filtered; then the concrete dataset rebuilds its view and the
  // cursor goes to the first record.
  if (Active() && filtered_) {
    FilterChanged();
    First();
  }
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  if (Active()) CheckBrowseMode();
  filtered_ = value;
  // Turning filtering on or off while open always rebuilds the view and goes to the first record.
  if (Active()) {
    FilterChanged();
    First();
  }
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (options == filterOptions_) return;
  if (Active()) CheckBrowseMode();
  filterOptions_ = options;
  if (Active() && filtered_) {
    FilterChanged();
    First();
  }
}

}  // namespace ll
