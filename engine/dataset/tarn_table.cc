/*
 * Implements a dataset over one stored table, addressed by session, database, file and table name.
 * Most settings need the table closed. Changing the index, range or master while the table is open
 * rebuilds the cursor's view and moves to the first record. An in-memory open first prepares a
 * memory copy, and the cursor reads that copy's database. SaveTable writes the copy back by
 * building a fresh set of files and renaming it into place, keeping a backup until the swap
 * succeeds. Create, delete, rename and restructure go through TTarnTables with the table's address
 * and need the table closed.
 */
#include "engine/dataset/tarn_table.h"

#include <algorithm>

#include "engine/dataset/build_indexes_view.h"
#include "engine/dataset/field_values.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_table_operations.h"
#include "engine/index/index_messages.h"
#include "engine/index/restructure.h"
#include "engine/table/table_errors.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

// Quotes the text and doubles any embedded quote, so O'Neil becomes 'O''Neil' and stays a single
// literal inside MasterCondition's text.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Field and index definitions in the table layer's form.
::ll::TFieldDef ToEngine(const db::TFieldDef& d) {
  ::ll::TFieldDef e;
  // Only name, type, size and required reach the table layer; no other member of the field
  // definition is passed on.
  e.name = d.Name;
  e.type = d.DataType;
  e.size = d.Size;
  e.required = d.Required;
  return e;
}

::ll::TIndexDef ToEngine(const db::TIndexDef& d) {
  ::ll::TIndexDef e;
  e.name = d.Name;
  e.fields = d.Fields;
  e.caseInsFields = d.CaseInsFields;
  e.descFields = d.DescFields;
  // The options are passed as raw bits, so TIndexOptions and the table layer's flag byte must use
  // the same bit layout.
  e.options = static_cast<uint8_t>(d.Options);
  return e;
}

}  // namespace

TTarnTable::TTarnTable(TComponent* owner) : TTarnDataset(owner) {
  // A master scroll and a disabled master both rebuild the detail view.
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterChanged(); };
}

TTarnTable::~TTarnTable() {
  // The hooks are cleared and the link detached after closing, so no master notification reaches
  // the table while it is being destroyed.
  CloseWithoutEvents();
  masterLink_.OnMasterChange = nullptr;
  masterLink_.OnMasterDisable = nullptr;
  masterLink_.SetDataSource(nullptr);
}

void TTarnTable::SetTableName(const std::string& name) {
  CheckInactive();
  tableName_ = name;
}

void TTarnTable::SetReadOnly(bool v) {
  CheckInactive();
  readOnly_ = v;
}

void TTarnTable::SetExclusive(bool v) {
  CheckInactive();
  exclusive_ = v;
}

void TTarnTable::SetInMemory(bool value) {
  if (value == inMemory_) return;
  // While closed, only the flag changes. While open, the table is closed and reopened in the other
  // mode, then returns to the current record by bookmark.
  if (!Active()) {
    inMemory_ = value;
    return;
  }
  // A pending edit could not survive the close, so browse mode is required first.
  CheckBrowseMode();
  // Leaving memory: the database gets the copy's contents before the table reopens from it.
  if (!value) SaveTable();
  TBookmark mark = GetBookmark();
  Close();
  inMemory_ = value;
  // If the new mode fails to open, the old mode is restored and reopened as far as possible; the
  // original exception is rethrown in either case.
  try {
    Open();
  } catch (...) {
    inMemory_ = !value;
    try {
      Open();
    } catch (...) {
      // The table stays closed in its former mode; the first failure is the one raised.
    }
    throw;
  }
  // The bookmark is followed only if it is still valid after the reopen; otherwise the table stays
  // where Open left it.
  if (!mark.empty() && BookmarkValid(mark)) GotoBookmark(mark);
}

const std::string& TTarnTable::CursorDatabaseName() const {
  // While a memory copy is open, the cursor reads the copy's database, in memory and with no file
  // name; otherwise it uses the table's own settings.
  return copyDatabase_.empty() ? databaseName_ : copyDatabase_;
}
const std::string& TTarnTable::CursorDatabaseFileName() const {
  static const std::string kNone;
  return copyDatabase_.empty() ? databaseFileName_ : kNone;
}
bool TTarnTable::CursorInMemory() const { return copyDatabase_.empty() ? inMemory_ : true; }

TTarnTableAddress TTarnTable::Address() const {
  return {SessionName(), databaseName_, databaseFileName_, inMemory_, tableName_};
}

void TTarnTable::PrepareMemoryCopy() {
  // Cleared first, so that if PrepareMemoryCopy throws, no earlier copy's name is left behind.
  copyDatabase_.clear();
  copyDatabase_ = TTarnTables::PrepareMemoryCopy(Address());
}

bool TTarnTable::AutoIndexes() const {
  TTarnCursor& c = Cursor();
  // While closed, the value is the property. While open, it is true when more than one index name
  // starts with '@'; a single such index gives false.
  if (!c.dm) return autoIndexes_;
  int count = 0;
  for (int i = 0; i < c.dm->IndexCount(); ++i)
    if (!c.dm->IndexHeader(i).name.empty() && c.dm->IndexHeader(i).name[0] == '@') ++count;
  return count > 1;
}

// --- Index selection ---

void TTarnTable::SelectInitialIndex() {
  TTarnCursor& c = Cursor();
  // Index 0 is the default. IndexName is checked before IndexFieldNames, and an unknown value of
  // either raises during the open.
  c.indexNo = 0;
  if (!indexName_.empty()) {
    int i = c.dm->FindIndex(indexName_);
    if (i < 0) throw Exception("TTarnDataSet.InternalOpen - Invalid index name '" + indexName_ + "'");
    c.indexNo = i;
  } else if (!indexFieldNames_.empty()) {
    int i = c.dm->FindIndexForFields(indexFieldNames_, "*", false);
    if (i < 0)
      throw Exception("TTarnDataSet.InternalOpen - Invalid index field names '" + indexFieldNames_ +
                      "'");
    c.indexNo = i;
  }
  // These snapshots feed RestructureTable. Indexes whose names start with '@' or '$' are left out
  // of both IndexDefs and the restructure definitions.
  restructureFieldDefs_ = FieldDefs();
  restructureIndexDefs_.Clear();
  indexDefs_.Clear();
  for (const ::ll::TIndexDef& d : c.dm->IndexDefs()) {
    db::TIndexDef def{d.name, d.fields, d.options, d.descFields, d.caseInsFields};
    if (!d.name.empty() && d.name[0] != '@' && d.name[0] != '$') {
      // Add creates the entry; the assignment then copies the descending and case-insensitive
      // field lists, which Add does not take.
      indexDefs_.Add(def.Name, def.Fields, def.Options) = def;
      restructureIndexDefs_.Add(def.Name, def.Fields, def.Options) = def;
    }
  }
}

void TTarnTable::SetIndexName(const std::string& name) {
  // While closed, the name is stored, and a non-empty name clears IndexFieldNames so only one of
  // the two selects the index. While open, an unknown name raises before any state changes, and an
  // empty name means index 0.
  if (!Active()) {
    indexName_ = name;
    if (!name.empty()) indexFieldNames_.clear();
    return;
  }
  CheckBrowseMode();
  TTarnCursor& c = Cursor();
  int i = 0;
  if (!name.empty()) {
    i = c.dm->FindIndex(name);
    if (i < 0) throw Exception(msg::OpenIndexNotFound(name));
  }
  indexName_ = name;
  indexFieldNames_.clear();
  c.indexNo = i;
  RebuildView();
  First();
}

void TTarnTable::SetIndexFieldNames(const std::string& names) {
  if (!Active()) {
    indexFieldNames_ = names;
    if (!names.empty()) indexName_.clear();
    return;
  }
  CheckBrowseMode();
  TTarnCursor& c = Cursor();
  int i = 0;
  if (!names.empty()) {
    i = c.dm->FindIndexForFields(names, "*", false);
    // Unlike SetIndexName, unknown fields first switch the table to index 0, clear both selectors
    // and rebuild the view, and only then raise.
    if (i < 0) {
      indexFieldNames_.clear();
      indexName_.clear();
      c.indexNo = 0;
      RebuildView();
      First();
      throw Exception("Index for fields \"" + names + "\" does not exist.");
    }
  }
  indexFieldNames_ = names;
  indexName_.clear();
  c.indexNo = i;
  RebuildView();
  First();
}

std::vector<std::string> TTarnTable::GetIndexNames() const {
  std::vector<std::string> names;
  TTarnCursor& c = Cursor();
  // While open, every index of the data manager is listed, including those whose names start with
  // '@' or '$'; while closed, only IndexDefs.
  if (c.dm) {
    for (int i = 0; i < c.dm->IndexCount(); ++i) names.push_back(c.dm->IndexHeader(i).name);
  } else {
    for (const db::TIndexDef& d : indexDefs_) names.push_back(d.Name);
  }
  return names;
}

int TTarnTable::IndexFieldCount() const {
  TTarnCursor& c = Cursor();
  return c.dm ? c.dm->IndexHeader(c.indexNo).FieldCount() : 0;
}

TField* TTarnTable::IndexFields(int index) const {
  TTarnCursor& c = Cursor();
  if (!c.dm) return nullptr;
  const TIndexHeader& h = c.dm->IndexHeader(c.indexNo);
  if (index < 0 || index >= h.FieldCount())
    throw Exception("Error in TTarnDataSet.GetIndexField - invalid index, index = " +
                    std::to_string(index));
  return FindField(c.dm->FieldName(h.fields[index]));
}

// --- Master-detail ---

void TTarnTable::SetMasterSource(TDataSource* source) {
  if (source && source->DataSet() == this)
    throw EDatabaseError("Circular datalinks are not allowed");
  masterLink_.SetDataSource(source);
  if (Active()) MasterChanged();
}

void TTarnTable::SetMasterFields(const std::string& names) {
  masterFields_ = names;
  masterLink_.SetFieldNames(names);
  if (Active()) MasterChanged();
}

std::string TTarnTable::MasterCondition() const {
  TTarnCursor& c = Cursor();
  if (!c.dm || !masterLink_.Active()) return {};
  // Builds a filter that pairs the i-th master field with the i-th field of the current index.
  // With MasterFields "CustNo" holding 12 and an index over CustId, the result is "([CustId] =
  // 12)"; an empty master value gives "([CustId] IS NULL )".
  std::vector<std::string> masterNames = SplitFieldNames(masterFields_);
  if (masterNames.empty()) return {};
  TDataSet* master = masterLink_.DataSet();
  const TIndexHeader& h = c.dm->IndexHeader(c.indexNo);
  std::string condition;
  for (size_t i = 0; i < masterNames.size(); ++i) {
    // More master fields than the current index has fields raises.
    if (static_cast<int>(i) >= h.FieldCount())
      throw Exception("Error in TTarnDataSet.GetIndexField - invalid index, index = " +
                      std::to_string(i));
    std::string detailName = c.dm->FieldName(h.fields[i]);
    TField* mf = master->FieldByName(masterNames[i]);
    TVariant v = mf->Value();
    // A null value, and a value whose text is empty, both become an IS NULL test.
    std::string text = v.IsNullOrEmpty() ? std::string() : mf->AsString();
    if (text.empty()) {
      condition += i == 0 ? "([" + detailName + "] IS NULL )" : " and ([" + detailName + "] IS NULL)";
      continue;
    }
    TFieldType t = mf->DataType();
    bool quoted = IsRecordStringType(t) || IsDateTimeType(t) || IsBlobStoredType(t);
    // For example, 1,5 under a comma decimal separator becomes 1.5.
    if (!quoted && (IsFloatType(t))) {
      // Numbers go in with a point, whatever the decimal separator.
      FormatSettings fs = Formats();
      fs.DecimalSeparator = '.';
      text = FloatToStr(v.AsFloat(), fs);
    }
    // Booleans are written as true or false, whatever AsString would return.
    if (t == TFieldType::ftBoolean) text = v.AsBoolean() ? "true" : "false";
    std::string term = "([" + detailName + "] = " + (quoted ? Quote(text) : text) + ")";
    condition += i == 0 ? term : " and " + term;
  }
  return condition;
}

void TTarnTable::InitNewRecordFromMaster() {
  TTarnCursor& c = Cursor();
  if (!c.dm || !masterLink_.Active()) return;
  std::vector<std::string> masterNames = SplitFieldNames(masterFields_);
  const TIndexHeader& h = c.dm->IndexHeader(c.indexNo);
  const TRecordLayout& layout = c.dm->Layout();
  // Uses the same pairing as MasterCondition and stops at the shorter list; index fields with a
  // negative number are skipped.
  for (size_t i = 0; i < masterNames.size() && static_cast<int>(i) < h.FieldCount(); ++i) {
    int ef = h.fields[i];
    if (ef < 0) continue;
    TVariant v = masterLink_.DataSet()->FieldByName(masterNames[i])->Value();
    try {
      layout.SetValue(c.edit.data(), ef, VariantToEngine(v, layout.Field(ef).type));
    } catch (const Exception&) {
      // A master value the detail field cannot hold leaves the field empty.
    }
  }
}

void TTarnTable::MasterChanged() {
  // Ignored while the table is closed; CheckBrowseMode deals with a pending edit before the view
  // is rebuilt.
  if (!Active() || !Cursor().dm) return;
  CheckBrowseMode();
  RebuildView();
  First();
}

// --- Ranges ---

void TTarnTable::SetRange(const std::vector<TVariant>& startValues,
                          const std::vector<TVariant>& endValues, bool startExclusive,
                          bool endExclusive) {
  CheckBrowseMode();
  TTarnCursor& c = Cursor();
  const TIndexHeader& h = c.dm->IndexHeader(c.indexNo);
  const TRecordLayout& layout = c.dm->Layout();
  // Builds a blank record with only the leading index fields set. Two values on a three-field
  // index fill the first two fields and return 2. A negative field number is treated as an
  // integer.
  auto makeKey = [&](const std::vector<TVariant>& values, std::vector<uint8_t>& key) {
    key = c.dm->NewRecord();
    int n = std::min<int>(static_cast<int>(values.size()), h.FieldCount());
    for (int i = 0; i < n; ++i) {
      int ef = h.fields[i];
      TFieldType t = ef < 0 ? TFieldType::ftInteger : layout.Field(ef).type;
      layout.SetValue(key.data(), ef, VariantToEngine(values[i], t));
    }
    return n;
  };
  c.rangeStartFields = makeKey(startValues, c.rangeStart);
  c.rangeEndFields = makeKey(endValues, c.rangeEnd);
  c.startExclusive = startExclusive;
  c.endExclusive = endExclusive;
  // The range is stored on the cursor; RebuildView is what applies it.
  c.rangeActive = true;
  RebuildView();
  First();
}

void TTarnTable::CancelRange() {
  TTarnCursor& c = Cursor();
  // With no range active, nothing happens, not even the browse-mode check.
  if (!c.rangeActive) return;
  CheckBrowseMode();
  c.rangeActive = false;
  RebuildView();
  First();
}

// --- Table operations ---

void TTarnTable::InternalOpen() {
  // An empty name is refused before any memory copy is prepared.
  if (tableName_.empty()) throw Exception("TTarnDataset.OpenTable - table \"\" does not exist.");
  try {
    if (inMemory_) PrepareMemoryCopy();
    TTarnDataset::InternalOpen();
  } catch (...) {
    // Otherwise the Cursor overrides would keep naming the copy's database for the next open.
    copyDatabase_.clear();
    throw;
  }
  // Index builds of this table report to this component while it is open.
  Cursor().dm->SetBuildProgress([this](double percent, bool start, bool finish) {
    // A handler takes over completely: no window is shown, and the controls are left as they are.
    if (OnBuildIndexesProgress) {
      OnBuildIndexesProgress(this, percent, start, finish);
      return;
    }
    // Nobody listens: the engine's own window shows the build, with the controls held still.
    if (start) {
      DisableControls();
      // Without a factory, or when it returns no view, the controls are still disabled here and
      // enabled again at finish.
      if (const auto& factory = BuildIndexesViewFactory()) {
        buildView_ = factory();
        if (buildView_) buildView_->Show(kBuildingIndexesCaption, tableName_);
      }
    }
    if (buildView_) buildView_->SetProgress(percent);
    if (finish) {
      if (buildView_) buildView_->Close();
      buildView_.reset();
      if (ControlsDisabled()) EnableControls();
    }
  });
}

namespace {
TBuildIndexesViewFactory& Factory() {
  // A function-local static, so the setter and the getter share one factory whatever the order of
  // static initialisation.
  static TBuildIndexesViewFactory factory;
  return factory;
}
}  // namespace

void SetBuildIndexesViewFactory(TBuildIndexesViewFactory factory) { Factory() = std::move(factory); }
const TBuildIndexesViewFactory& BuildIndexesViewFactory() { return Factory(); }

void TTarnTable::InternalClose() {
  // The hook may point at this component; another open table of the same data manager
  // simply stops hearing about builds.
  if (TTarnDataManager* dm = Cursor().dm) dm->SetBuildProgress(nullptr);
  try {
    TTarnDataset::InternalClose();
  } catch (...) {
    // The copy's name is cleared whether the close succeeds or not.
    copyDatabase_.clear();
    throw;
  }
  copyDatabase_.clear();
}

bool TTarnTable::Exists() const {
  TTarnCursor& c = Cursor();
  // An open table exists by definition; otherwise the address is checked.
  if (c.dm) return true;
  return TTarnTables::Exists(Address());
}

void TTarnTable::CreateTable() {
  if (Active())
    throw Exception("TTarnDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
  // Persistent data fields that have no field definition are added to FieldDefs first, and stay
  // there, so the created table gets a column for each of them.
  for (int i = 0; i < FieldCount(); ++i) {
    TField* f = Fields(i);
    if (f->FieldKind() == fkData && FieldDefs().IndexOf(f->FieldName()) < 0)
      FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  TCreateTableParams params;
  for (const db::TFieldDef& d : FieldDefs()) params.fields.push_back(ToEngine(d));
  for (const db::TIndexDef& d : indexDefs_) params.indexes.push_back(ToEngine(d));
  params.autoIndexes = autoIndexes_;
  params.options.blobBlockSize = blobBlockSize_;
  params.options.blobCompression = blobCompression_;
  params.options.encrypted = encrypted_;
  params.options.password = password_;
  TTarnTables::Create(Address(), params);
}

void TTarnTable::DeleteTable() {
  if (Active()) throw Exception("Error in TTarnDataset.InternalDeleteTable - table is opened.");
  TTarnTables::Delete(Address());
}

void TTarnTable::RenameTable(const std::string& newName) {
  if (Active()) throw Exception("Error in TTarnDataset.InternalRenameTable - table is opened.");
  TTarnTables::Rename(Address(), newName);
  // The name changes only after the rename has succeeded.
  tableName_ = newName;
}

namespace {

// `base`, or `base` followed by 0, 1, 2 ... when a table of that name exists.
std::string FreeTableName(TAbstractPlainFileSystem& fs, const std::string& base) {
  std::string name = base;
  // For example, if "Orders_saving" and "Orders_saving0" are both taken, the result is
  // "Orders_saving1".
  for (int n = 0; TTarnDataManager::TableExists(fs, name); ++n) name = base + std::to_string(n);
  return name;
}

}  // namespace

void TTarnTable::SaveTable() {
  if (!Active()) throw Exception("TTarnDataset.InternalSaveTable - table is not opened.");
  if (!inMemory_) throw Exception("TTarnDataset.InternalSaveTable - table is not in in-memory mode.");
  if (copyDatabase_.empty()) return;  // a memory database: there is nowhere else to write
  // The session lock is held for the whole save.
  TTarnSessionLock lock(TTarnSession::Get(SessionName(), true));
  TTarnDataManager& dm = *Cursor().dm;
  TTarnTableScope scope(Address());
  TTarnDatabaseManager& target = scope.Manager();
  // Opening the table both ways is refused, so nobody reads the files being replaced.
  if (TTarnDataManagers::Find(target, tableName_)) throw Exception(kBothInMemoryModes);
  if (target.ReadOnly) throw Exception("TTarnDataset.InternalSaveTable - database is read only.");
  TAbstractPlainFileSystem& fs = scope.Fs();
  // The copy is written under a free name first, so the table's files stay untouched until the
  // copy is complete.
  std::string fresh = FreeTableName(fs, tableName_ + "_saving");
  try {
    TTarnDataManager::DeleteTable(fs, fresh);  // stray files of a save cut short
    dm.Storage().WriteCopy(fs, fresh);
    dm.WriteIndexFileCopy(fs, fresh);
  } catch (...) {
    // Only the half-written copy goes; the table's own files were not touched yet. Stray files
    // left by a failing delete are removed by the next save (above), so the first failure is
    // the one reported.
    try {
      TTarnDataManager::DeleteTable(fs, fresh);
    } catch (const std::exception&) {
    }
    throw;
  }
  // The swap: the old files are renamed to a backup, the fresh files take the table's name, and
  // the backup is then deleted.
  if (TTarnDataManager::TableExists(fs, tableName_)) {
    std::string backup = FreeTableName(fs, tableName_ + "_backup");
    TTarnDataManager::RenameTable(fs, tableName_, backup);
    try {
      TTarnDataManager::RenameTable(fs, fresh, tableName_);
    } catch (const std::exception& e) {
      std::string message = e.what();
      // The table on disk goes back to what it was; the saved copy stays in memory, so a later
      // save can try again. When the old files cannot get their name back, they are safe under
      // the backup name: say so instead of passing the rename's failure alone.
      try {
        TTarnDataManager::DeleteTable(fs, tableName_);
        TTarnDataManager::RenameTable(fs, backup, tableName_);
      } catch (const std::exception& restoreError) {
        // If the restore fails, the error names the backup, which still holds the old files.
        throw Exception(message + RestoreFailedNote(backup, restoreError.what()));
      }
      try {
        TTarnDataManager::DeleteTable(fs, fresh);
      } catch (const std::exception&) {
        // Stray files of the fresh copy; the next save deletes them first.
      }
      // After the restore, the original rename failure is the one rethrown.
      throw;
    }
    TTarnDataManager::DeleteTable(fs, backup);
  } else {
    TTarnDataManager::RenameTable(fs, fresh, tableName_);
  }
  // Reports the save to TTarnMemoryCopies with the data manager's change counter as it stands at
  // this point.
  TTarnMemoryCopies::Saved(copyDatabase_, tableName_, dm.ChangeCounter());
}

void TTarnTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                          const std::string& descFields, const std::string& caseInsFields) {
  // A closed table is opened for the change and closed again, whether or not the change succeeds.
  bool wasActive = Active();
  if (!wasActive) Open();
  TTarnCursor& c = Cursor();
  if (!c.dm) throw Exception("Error in TTarnDataset.InternalAddIndex - table is not opened.");
  try {
    ::ll::TIndexDef def;
    def.name = name;
    def.fields = fields;
    def.options = static_cast<uint8_t>(options);
    def.descFields = descFields;
    def.caseInsFields = caseInsFields;
    c.dm->AddIndex(def);
    // IndexDefs records only the name, fields and options, not the descending or case-insensitive
    // lists.
    indexDefs_.Add(name, fields, options);
    RebuildView();
  } catch (...) {
    if (!wasActive) Close();
    throw;
  }
  if (!wasActive) Close();
}

void TTarnTable::DeleteIndex(const std::string& name) {
  bool wasActive = Active();
  if (!wasActive) Open();
  TTarnCursor& c = Cursor();
  if (!c.dm) throw Exception("Error in TTarnDataset.InternalDeleteIndex - table is not opened.");
  try {
    int current = c.indexNo;
    // The current index's name is kept because deleting an index can shift the numbers; the index
    // is then found again by that name.
    std::string currentName = c.dm->IndexHeader(current).name;
    c.dm->DeleteIndex(name);
    int i = indexDefs_.IndexOf(name);
    if (i >= 0) indexDefs_.Delete(i);
    int again = c.dm->FindIndex(currentName);
    c.indexNo = again < 0 ? 0 : again;
    if (again < 0) {
      // The current index went: the table runs in its first index again.
      indexName_.clear();
      indexFieldNames_.clear();
    }
    RebuildView();
  } catch (...) {
    if (!wasActive) Close();
    throw;
  }
  if (!wasActive) Close();
}

std::string TTarnTable::CreateTemporaryIndex(const std::string& fields,
                                             const std::string& descFields,
                                             const std::string& caseInsFields) {
  TTarnCursor& c = Cursor();
  if (!c.dm) throw Exception("Error in TTarnDataset.CreateTemporaryIndex - table is not opened.");
  // Not added to IndexDefs; returns the name the data manager chose.
  return c.dm->AddTemporaryIndex(fields, descFields, caseInsFields);
}

void TTarnTable::ImportTable(TDataSet* source, const TIndexDefs* indexDefs) {
  // Replaces FieldDefs with the source's data fields, none of them required, then creates and
  // opens this table and appends each source record, matching fields by name. If the source was
  // closed, it is closed again afterwards.
  if (!source) return;
  bool sourceWasActive = source->Active();
  if (!sourceWasActive) source->Open();
  FieldDefs().Clear();
  for (int i = 0; i < source->FieldCount(); ++i) {
    TField* f = source->Fields(i);
    if (f->FieldKind() == fkData) FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), false);
  }
  // IndexDefs is replaced only when definitions are given; otherwise the current ones are used to
  // create the table.
  if (indexDefs) indexDefs_ = *indexDefs;
  CreateTable();
  Open();
  TBookmark saved = source->GetBookmark();
  source->DisableControls();
  try {
    source->First();
    while (!source->Eof()) {
      Append();
      for (int i = 0; i < source->FieldCount(); ++i) {
        TField* f = source->Fields(i);
        if (f->FieldKind() != fkData) continue;
        if (TField* target = FindField(f->FieldName())) target->SetValue(f->Value());
      }
      Post();
      source->Next();
    }
  } catch (...) {
    // On failure, the source's controls are enabled again but it is neither repositioned nor
    // closed, and this table stays open with the records appended so far.
    source->EnableControls();
    throw;
  }
  source->EnableControls();
  if (!saved.empty() && source->BookmarkValid(saved)) source->GotoBookmark(saved);
  if (!sourceWasActive) source->Close();
}

void TTarnTable::RestructureTable() {
  // Restructures with the table's current encryption, password, compression and block size.
  DoRestructure(encrypted_, password_, blobCompression_, blobBlockSize_);
}

void TTarnTable::RestructureTable(bool encrypted, const std::string& password,
                                  TCompressionLevel blobCompression, int blobBlockSize) {
  DoRestructure(encrypted, password, blobCompression, blobBlockSize);
}

void TTarnTable::DoRestructure(bool encrypted, const std::string& password,
                               TCompressionLevel compression, int blockSize) {
  if (Active())
    throw Exception("Error in TTarnDataset.InternalRestructureTable - table is opened.");
  TRestructureParams params;
  // Uses the snapshots taken by SelectInitialIndex at the last open, not the current FieldDefs;
  // changes to the layout must be made to those snapshots.
  for (const db::TFieldDef& d : restructureFieldDefs_) params.fields.push_back(ToEngine(d));
  for (const db::TIndexDef& d : restructureIndexDefs_) params.indexes.push_back(ToEngine(d));
  params.autoIndexes = autoIndexes_;
  params.keepAutomaticIndexes = true;
  params.options.encrypted = encrypted;
  params.options.password = password;
  params.options.blobCompression = compression;
  params.options.blobBlockSize = blockSize;
  // The current password reads the old table, while the new options apply to the result.
  params.sourcePassword = password_;
  if (OnProgress) params.progress = [this](double percent) { OnProgress(this, percent, ppRestructure); };
  TTarnTables::Restructure(Address(), params);
}

}  // namespace ll
