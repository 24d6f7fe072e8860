#include "engine/sql/tarn_table_source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <variant>

#include "engine/dataset/field_values.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_table_operations.h"
#include "engine/index/data_manager.h"
#include "engine/index/key_compare.h"
#include "engine/sql/index_probe.h"
#include "engine/sql/native_errors.h"
#include "engine/sql/referenced_records.h"
#include "engine/sql/row_references.h"
#include "engine/sql/tarn_catalog.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_errors.h"
#include "framework/core/currency.h"
#include "framework/core/date_time.h"
#include "framework/db/database_error.h"
#include "framework/db/field.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

ll::TFieldType ToEngine(FT t) { return static_cast<ll::TFieldType>(static_cast<int>(t)); }
FT FromEngine(ll::TFieldType t) { return static_cast<FT>(static_cast<int>(t)); }

// A stored value as a dataset field reports it (the same conversions as TField gives through
// GetFieldData): currency rounded to four places, dates and date-times with a day count of zero
// or less are null.
TTarnValue DecodeStored(const ll::TRecordLayout& layout, const uint8_t* img, int ef, FT type) {
  if (ef < 0) return TTarnValue::Integer(layout.Id(img), type);
  if (layout.IsNull(img, ef)) return TTarnValue::Null(type);
  // The common kinds stored as declared, read from their bytes as GetValue reads them.
  const ll::TFieldInfo& info = layout.Field(ef);
  if (static_cast<int>(info.type) == static_cast<int>(type)) {
    const uint8_t* p = img + info.offset;
    switch (type) {
      case FT::ftSmallint: return TTarnValue::Integer(ll::bytes::GetI16(p), type);
      case FT::ftWord: return TTarnValue::Integer(ll::bytes::GetU16(p), type);
      case FT::ftInteger: return TTarnValue::Integer(ll::bytes::GetI32(p), type);
      case FT::ftLargeint: return TTarnValue::Integer(ll::bytes::GetI64(p), type);
      case FT::ftBoolean: return TTarnValue::Boolean(ll::bytes::GetU16(p) != 0);
      case FT::ftFloat: return TTarnValue::Float(ll::bytes::GetF64(p), type);
      case FT::ftCurrency:
        return TTarnValue::Float(AmountOfStored(ll::bytes::GetF64(p)).ToDouble(), type);
      case FT::ftDate: {
        int32_t days = ll::bytes::GetI32(p);
        if (days <= 0) return TTarnValue::Null(type);
        return TTarnValue::Date(ll::DayCountToDateTime(days), type);
      }
      case FT::ftString: {
        const char* c = reinterpret_cast<const char*>(p);
        return TTarnValue::String(std::string(c, strnlen(c, size_t(info.storedSize))), type);
      }
      default:
        break;
    }
  }
  ll::TFieldValue v = layout.GetValue(img, ef);
  if (auto* s = std::get_if<std::string>(&v)) return TTarnValue::String(std::move(*s), type);
  if (auto* i = std::get_if<int64_t>(&v)) {
    if (type == FT::ftBoolean) return TTarnValue::Boolean(*i != 0);
    if (type == FT::ftLargeint) return TTarnValue::Integer(*i, type);
    return TTarnValue::Integer(static_cast<int>(*i), type);
  }
  if (auto* b = std::get_if<bool>(&v)) return TTarnValue::Boolean(*b);
  if (auto* d = std::get_if<double>(&v)) {
    if (type == FT::ftCurrency) return TTarnValue::Float(AmountOfStored(*d).ToDouble(), type);
    if (IsIntegerType(type)) return TTarnValue::Integer(static_cast<int64_t>(*d), type);
    return TTarnValue::Float(*d, type);
  }
  if (auto* d = std::get_if<ll::TDateValue>(&v)) {
    if (d->days <= 0) return TTarnValue::Null(type);
    return TTarnValue::Date(ll::DayCountToDateTime(d->days), type);
  }
  if (auto* t = std::get_if<ll::TTimeValue>(&v))
    return TTarnValue::Date(static_cast<double>(t->ms) / ll::kMSecsPerDay, type);
  if (auto* dt = std::get_if<ll::TDateTimeValue>(&v)) {
    if (std::floor(dt->ms / ll::kMSecsPerDay) == 0) return TTarnValue::Null(type);
    return TTarnValue::Date(ll::MSecsToDateTime(dt->ms), type);
  }
  // Wide strings, bytes and BCD: through the dataset's own conversion.
  ll::TVariant var = ll::EngineToVariant(v, ToEngine(type));
  if (var.IsNullOrEmpty()) return TTarnValue::Null(type);
  if (ValueKind(type) == FT::ftFloat) return TTarnValue::Float(var.AsFloat(), type);
  return TTarnValue::String(var.AsString(), type);
}

// The dataset value a field is set to for an SQL value (what TField::SetValue would receive).
ll::TVariant ToVariant(FT type, const TTarnValue& v, const TSqlFormatSettings& fs) {
  if (v.isNull) return ll::TVariant::Null();
  TTarnValue c = IsBinaryType(type) ? v : ConvertValue(v, type, fs);
  switch (ValueKind(type)) {
    case FT::ftString:
    case FT::ftWideString:
    case FT::ftMemo:
    case FT::ftFmtMemo:
      return ll::TVariant(c.s);
    case FT::ftBoolean:
      return ll::TVariant(c.i != 0);
    case FT::ftFloat:
      return ll::TVariant(c.d);
    case FT::ftCurrency:
      return ll::TVariant(AmountOfStored(c.d));
    case FT::ftDate:
    case FT::ftTime:
    case FT::ftDateTime:
      return ll::TVariant::FromDateTime(c.d);
    case FT::ftBlob:
    case FT::ftGraphic:
    case FT::ftBytes:
      return ll::TVariant(c.isNull ? std::string()
                                   : (IsTextType(ValueKind(c.type)) ? c.s
                                                                      : ValueText(c, fs)));
    default:
      return ll::TVariant(static_cast<int64_t>(c.i));
  }
}

// A table the statement reads and writes straight through its data manager: records are read
// from the manager's record images (no dataset is moved), and writes make the same checks a
// dataset's post makes (values coerced by the field objects, required fields, unique keys with
// the key-violation text, blob contents), so they behave as through the table component.
// Record numbers are physical; the table's order is that of its first index, as a table
// component opened without an index shows it.
class TTarnTableSource : public ITableSource {
 public:
  // Over a table opened for this statement (MakeTableSource).
  TTarnTableSource(std::string name, std::unique_ptr<ll::TTarnTableUse> table,
                   std::shared_ptr<const TSqlFormatSettings> formats)
      : table_(std::move(table)), name_(std::move(name)), formats_(std::move(formats)) {
    dm_ = &table_->Dm();
    session_ = table_->Session();
    readOnly_ = table_->ReadOnly() || dm_->ReadOnly();
    AddStoredFields();
  }
  // Over the table `name` of a database's data managers, acquired by Acquire with the source
  // itself as the user the data manager knows it by: no table component is made or opened.
  TTarnTableSource(std::string name, std::shared_ptr<const TSqlFormatSettings> formats)
      : name_(std::move(name)), formats_(std::move(formats)) {}
  // Acquires the table `where` of `catalog` straight from its data managers, as a table
  // component's open would; false, holding nothing, when it cannot be acquired directly.
  bool Acquire(const TTarnCatalog& catalog, const TTableLocation& where,
               TTarnCatalog::TDirectTable& direct) {
    direct = catalog.AcquireDirect(where, this);
    if (!direct.dm) return false;
    manager_ = direct.manager;
    dm_ = direct.dm;
    session_ = direct.session;
    readOnly_ = direct.readOnly || dm_->ReadOnly();
    AddStoredFields();
    return true;
  }
  ~TTarnTableSource() override {
    try {
      if (manager_) {
        Release();
      } else if (table_) {
        table_->Close();
      }
    } catch (...) {
      // A destructor cannot raise. Rows were inserted, updated and deleted through the data
      // manager as the statement ran; what is left to a close is flushing the files.
    }
  }
  // A source over a directly acquired data manager lets it go (see ReleaseTableSource).
  bool Release() {
    if (!manager_) return false;
    if (dm_) {
      ll::TTarnSessionLock lock(session_);
      ll::TTarnDataManager* dm = dm_;
      dm_ = nullptr;
      ll::TTarnDataManagers::ReleaseUser(*manager_, dm, this);
    }
    return true;
  }
  // Acquires the table again for the same identity (see ReacquireTableSource).
  bool Reacquire(const TTarnCatalog& catalog, const TTableLocation& where) {
    if (!manager_ || dm_) return false;
    TTarnCatalog::TDirectTable direct = catalog.AcquireDirect(where, this);
    if (!direct.dm) return false;
    const uint64_t before = serial_;
    manager_ = direct.manager;
    dm_ = direct.dm;
    session_ = direct.session;
    readOnly_ = direct.readOnly || dm_->ReadOnly();
    if (dm_->Serial() != before) {
      // Another opening of the table: its fields are read again.
      fields_.clear();
      ef_.clear();
      blob_.clear();
      fieldObjects_.clear();
      AddStoredFields();
    }
    return true;
  }
  std::string Name() const override { return name_; }
  const std::vector<TFieldDef>& Fields() const override { return fields_; }
  uint64_t Opening() const override { return dm_ ? serial_ : 0; }
  int64_t RecordCount() const override { return dm_->RecordCount(); }
  int64_t RecordAt(int64_t position) const override {
    if (dm_->IndexCount() == 0) return position;
    return dm_->IndexList(0).at(static_cast<size_t>(position));
  }
  void ReadRecord(int64_t rec, TRow& out) const override {
    const uint8_t* img = Image(rec);
    out.resize(fields_.size());
    for (size_t k = 0; k < fields_.size(); ++k) out[k] = Decode(rec, img, k);
  }
  void ReadFields(int64_t rec, const std::vector<int>& fields, TRow& out) const override {
    const uint8_t* img = Image(rec);
    out.resize(fields_.size());
    for (int k : fields) out[size_t(k)] = Decode(rec, img, size_t(k));
  }
  std::optional<std::vector<int64_t>> FindMatching(int field, TMatchOp op, const TTarnValue& value,
                                                   const TTarnValue& high,
                                                   const TSqlFormatSettings& fs,
                                                   size_t limit) const override;
  int64_t Append(const TRow& values, const std::vector<bool>& given) override {
    CheckWritable(true);
    ll::TTarnSessionLock lock(session_);
    std::vector<uint8_t> image = dm_->NewRecord();
    std::map<int, std::string> blobs;
    for (size_t k = 0; k < fields_.size() && k < values.size(); ++k) {
      if (k >= given.size() || !given[k]) continue;
      // A new image holds every stored field null already (and no id is set from a null), so
      // only a blob, whose empty contents are written, needs a null put.
      if (values[k].isNull && !blob_[k]) continue;
      Put(image, blobs, k, values[k]);
    }
    CheckRequired(image, blobs, -1);
    std::vector<ll::TBlobWrite> writes = BlobWrites(blobs);
    try {
      return dm_->InsertRecord(image, writes);
    } catch (const ll::EKeyViolation& e) {
      throw ll::EDatabaseError(e.what());
    }
  }
  // One session lock for all rows. Into an empty table whose only indexes are on the id column,
  // each row is appended without the key checks of an insert: its id is one past the last id,
  // which no record holds, and no other key can clash.
  void AppendRows(const std::vector<TRow>& rows) override {
    if (rows.empty()) return;
    CheckWritable(true);
    ll::TTarnSessionLock lock(session_);
    if (!AppendsUnchecked()) {
      std::vector<bool> given(fields_.size(), true);
      for (const TRow& row : rows) Append(row, given);
      return;
    }
    const std::vector<uint8_t> blank = dm_->Layout().NewRecord(0);
    std::vector<uint8_t> image;
    std::map<int, std::string> blobs;
    dm_->ReserveRecords(static_cast<int>(std::min<size_t>(rows.size(), INT_MAX)));
    for (const TRow& values : rows) {
      image = blank;
      dm_->Layout().SetId(image.data(), dm_->LastId() + 1);
      blobs.clear();
      for (size_t k = 0; k < fields_.size() && k < values.size(); ++k) {
        if (values[k].isNull && !blob_[k]) continue;  // the blank image holds nulls already
        Put(image, blobs, k, values[k]);
      }
      CheckRequired(image, blobs, -1);
      dm_->AppendRecord(image.data(), BlobWrites(blobs));
    }
  }
  // AppendRows(RealiseRows(refs)), with the values of fields whose source field is stored alike
  // copied from the source record's bytes (only what decoding and encoding would change is
  // worked out: Booleans stored as 0 or 1, amounts rounded to four places, dates of day zero or
  // before null); others, blobs and the id column go through the values.
  void AppendReferences(const TRowReferences& refs) {
    const size_t count = refs.Count(), width = refs.Width();
    if (count == 0) return;
    CheckWritable(true);
    ll::TTarnSessionLock lock(session_);
    if (!TakesRowsUnchecked(refs)) {
      AppendRows(RealiseRows(refs));
      return;
    }
    const std::vector<TSourceCopies> plan = PlanCopies(refs);
    std::vector<const TTarnTableSource*> stored(width);
    for (size_t k = 0; k < width; ++k)
      stored[k] = dynamic_cast<const TTarnTableSource*>(refs.sources[k].get());
    const ll::TRecordLayout& layout = dm_->Layout();
    bool required = false;
    for (int f = 0; f < layout.FieldCount(); ++f) required = required || layout.Field(f).required;
    const int toNulls = layout.NullOffset();
    const std::vector<uint8_t> blank = layout.NewRecord(0);
    std::vector<uint8_t> image;
    std::map<int, std::string> blobs;
    TRow scratch;
    dm_->ReserveRecords(static_cast<int>(std::min<size_t>(count, INT_MAX)));
    for (size_t i = 0; i < count; ++i) {
      image = blank;
      layout.SetId(image.data(), dm_->LastId() + 1);
      blobs.clear();
      for (size_t k = 0; k < width; ++k) {
        const TSourceCopies& source = plan[k];
        const int64_t rec = refs.records[i * width + k];
        if (rec < 0) {
          // A row without this source: its fields stay null; a blob gets empty contents written.
          for (const TCopy& c : source.copies)
            if (blob_[c.to]) Put(image, blobs, c.to, TTarnValue::Null(fields_[c.to].type));
          continue;
        }
        const TTarnTableSource* src = stored[k];
        if (src) CopyStored(source, src->Image(rec), image.data(), toNulls);
        if (!source.anyValue) continue;
        for (const TCopy& c : source.copies) {
          if (c.how != TCopyKind::kValue) continue;
          TTarnValue v;
          if (src) {
            // Reading a blob may load other records: the image is looked up again.
            v = src->Decode(rec, src->Image(rec), size_t(c.from));
          } else {
            refs.sources[k]->ReadFields(rec, {c.from}, scratch);
            v = std::move(scratch[size_t(c.from)]);
          }
          if (v.isNull && !blob_[c.to]) continue;  // the blank image holds nulls already
          Put(image, blobs, c.to, v);
        }
      }
      if (required) CheckRequired(image, blobs, -1);
      dm_->AppendRecord(image.data(), BlobWrites(blobs));
    }
  }
  // The fill DeferReferencedRows describes, or an empty one.
  std::function<void(ll::TTarnDataManager&)> DeferReferences(
      std::shared_ptr<const TRowReferences> refs) {
    if (!refs || refs->Count() == 0 || refs->Count() > size_t(INT_MAX)) return {};
    if (readOnly_ || !TakesRowsUnchecked(*refs) || dm_->Storage().Encrypted() ||
        dm_->Storage().HasBlobs())
      return {};
    const ll::TRecordLayout& layout = dm_->Layout();
    for (int f = 0; f < layout.FieldCount(); ++f)
      if (layout.Field(f).required) return {};
    std::vector<TSourceCopies> plan = PlanCopies(*refs);
    for (const TSourceCopies& source : plan)
      if (!source.dm || source.anyValue) return {};
    const int recordSize = layout.RecordSize();
    return [plan = std::move(plan), refs = std::move(refs),
            recordSize](ll::TTarnDataManager& opened) mutable {
      if (opened.Layout().RecordSize() != recordSize)
        throw ll::Exception("Error in TTarnDataManager - the result table is not the one filled.");
      // The sources' records are read through their data managers from now on: the sources
      // themselves (and with them the tables they hold open) go when this fill is done.
      int count = static_cast<int>(refs->Count());
      opened.SupplyRecords(
          MakeReferencedRecords(std::move(plan), refs->records, refs->Width(), opened), count);
    };
  }
  void Update(int64_t rec, const TRow& values) override {
    std::vector<int> all(std::min(fields_.size(), values.size()));
    for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
    UpdateFields(rec, values, all);
  }
  // Only the listed fields are put: the others keep their stored bytes, as a table component's
  // edit leaves the fields it does not set.
  void UpdateFields(int64_t rec, const TRow& values, const std::vector<int>& fields) override {
    CheckWritable(false);
    ll::TTarnSessionLock lock(session_);
    const uint8_t* img = Image(rec);
    std::vector<uint8_t> image(img, img + dm_->Layout().RecordSize());
    std::map<int, std::string> blobs;
    for (int f : fields) {
      if (f < 0) continue;
      size_t k = static_cast<size_t>(f);
      if (k >= fields_.size() || k >= values.size()) continue;
      if (fields_[k].type == FT::ftAutoInc) {
        TTarnValue old = Decode(rec, image.data(), k);
        if (!values[k].isNull && !old.isNull && old.i == values[k].i) continue;
      }
      Put(image, blobs, k, values[k]);
    }
    CheckRequired(image, blobs, static_cast<int>(rec));
    std::vector<ll::TBlobWrite> writes = BlobWrites(blobs);
    try {
      dm_->PostRecord(static_cast<int>(rec), image.data(), writes);
    } catch (const ll::EKeyViolation& e) {
      throw ll::EDatabaseError(e.what());
    }
  }
  void Delete(int64_t rec) override {
    if (!dm_) throw ll::Exception("Error in TTarnDataSet.InternalDelete - table is not open.");
    if (readOnly_) throw ll::Exception("Error in TTarnDataSet.InternalDelete - table is read only.");
    ll::TTarnSessionLock lock(session_);
    if (rec < 0 || rec >= dm_->RecordCount())
      throw ll::Exception("Error in TTarnDataSet.InternalDelete - no records in table.");
    dm_->DeleteRecord(static_cast<int>(rec));
  }

 private:
  // The fields of the data manager's table, as a table component's open shows them.
  void AddStoredFields() {
    serial_ = dm_->Serial();
    int stored = dm_->Layout().FieldCount();
    const std::vector<ll::TFieldDef>& defs = dm_->Storage().FieldDefs();
    fields_.reserve(defs.size());
    ef_.reserve(defs.size());
    blob_.reserve(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
      AddField(defs[i].name, defs[i].type, defs[i].size, defs[i].required,
               static_cast<int>(i) < stored ? static_cast<int>(i) : -1);
  }
  void AddField(const std::string& name, ll::TFieldType type, int size, bool required, int ef) {
    TFieldDef& def = fields_.emplace_back();
    def.name = name;
    def.type = FromEngine(type);
    def.size = size;
    def.required = required;
    ef_.push_back(ef);
    blob_.push_back(ef >= 0 && ll::IsBlobStoredType(dm_->Layout().Field(ef).type));
  }
  // A field object of field k, for the value coercion a dataset's field applies on writes.
  ll::TField& FieldObject(size_t k) const {
    if (fieldObjects_.empty()) fieldObjects_.resize(fields_.size());
    if (!fieldObjects_[k]) {
      const TFieldDef& d = fields_[k];
      fieldObjects_[k].reset(ll::CreateField(nullptr, ToEngine(d.type), d.size));
      fieldObjects_[k]->SetFieldName(d.name);
    }
    return *fieldObjects_[k];
  }
  // Whether rows can be appended without key checks: the table is empty and only has indexes on
  // the id column (each row's id is then one past the last id, which no record holds, and no
  // other key can clash).
  bool AppendsUnchecked() const { return dm_->RecordCount() == 0 && dm_->OnlyIdIndexes(); }
  // The same for the rows of `refs`, which must have a column per field.
  bool TakesRowsUnchecked(const TRowReferences& refs) const {
    return refs.columns.size() == fields_.size() && AppendsUnchecked();
  }
  // Per source of `refs`, how the columns it gives are filled in this table's records.
  std::vector<TSourceCopies> PlanCopies(const TRowReferences& refs) const {
    const ll::TRecordLayout& layout = dm_->Layout();
    std::vector<TSourceCopies> plan(refs.Width());
    std::vector<const TTarnTableSource*> stored(refs.Width());
    for (size_t k = 0; k < plan.size(); ++k) {
      stored[k] = dynamic_cast<const TTarnTableSource*>(refs.sources[k].get());
      if (stored[k]) {
        plan[k].dm = stored[k]->dm_;
        plan[k].fromNulls = plan[k].dm->Layout().NullOffset();
      }
    }
    for (size_t j = 0; j < refs.columns.size(); ++j) {
      auto [source, field] = refs.columns[j];
      TCopy c;
      c.to = j;
      c.from = field;
      const TTarnTableSource* src = stored[size_t(source)];
      const int fromEf = src ? src->ef_[size_t(field)] : -1;
      if (src && fromEf < 0 && ef_[j] >= 0 && fields_[j].type == FT::ftInteger &&
          layout.Field(ef_[j]).type == ll::TFieldType::ftInteger) {
        // The id column into an integer field: the id as it is.
        c.how = TCopyKind::kId;
        c.toEf = ef_[j];
        c.toOffset = layout.Field(ef_[j]).offset;
      } else if (src && fromEf >= 0 && !src->blob_[size_t(field)] && ef_[j] >= 0 && !blob_[j] &&
                 src->fields_[size_t(field)].type == fields_[j].type) {
        const ll::TFieldInfo& a = src->dm_->Layout().Field(fromEf);
        const ll::TFieldInfo& b = layout.Field(ef_[j]);
        if (a.type == b.type && a.storedSize == b.storedSize) {
          switch (a.type) {
            case ll::TFieldType::ftSmallint:
            case ll::TFieldType::ftWord:
            case ll::TFieldType::ftInteger:
            case ll::TFieldType::ftLargeint:
            case ll::TFieldType::ftFloat: c.how = TCopyKind::kBytes; break;
            case ll::TFieldType::ftString: c.how = TCopyKind::kString; break;
            case ll::TFieldType::ftBoolean: c.how = TCopyKind::kBoolean; break;
            case ll::TFieldType::ftCurrency: c.how = TCopyKind::kCurrency; break;
            case ll::TFieldType::ftDate: c.how = TCopyKind::kDate; break;
            default: break;
          }
          c.fromEf = fromEf;
          c.toEf = ef_[j];
          c.fromOffset = a.offset;
          c.toOffset = b.offset;
          c.size = a.storedSize;
        }
      }
      TSourceCopies& into = plan[size_t(source)];
      into.anyValue = into.anyValue || c.how == TCopyKind::kValue;
      into.copies.push_back(c);
    }
    return plan;
  }
  const uint8_t* Image(int64_t rec) const {
    if (!dm_ || rec < 0 || rec >= dm_->RecordCount())
      throw ll::Exception("Error in TTarnDataSet.SetRecNo - no table was opened.");
    return dm_->Record(static_cast<int>(rec));
  }
  TTarnValue Decode(int64_t rec, const uint8_t* img, size_t k) const {
    FT type = fields_[k].type;
    int ef = ef_[k];
    if (blob_[k]) {
      std::vector<uint8_t> bytes = dm_->ReadBlob(static_cast<int>(rec), ef);
      if (bytes.empty()) return TTarnValue::Null(type);
      return TTarnValue::String(std::string(bytes.begin(), bytes.end()), type);
    }
    return DecodeStored(dm_->Layout(), img, ef, type);
  }
  // The common cases of Put: a value of the field's own kind, stored as the field object's
  // coercion and the dataset's conversion would store it. False leaves the value to Put.
  bool PutSameKind(std::vector<uint8_t>& image, size_t k, const TTarnValue& v) const {
    const int ef = ef_[k];
    if (ef < 0 || blob_[k] || v.isNull) return false;
    const ll::TRecordLayout& layout = dm_->Layout();
    const FT type = fields_[k].type;
    switch (type) {
      case FT::ftSmallint:
      case FT::ftWord:
      case FT::ftInteger: {
        if (!IsIntegerType(v.type)) return false;
        bool fits = type == FT::ftSmallint ? (v.i >= -32768 && v.i <= 32767)
                    : type == FT::ftWord   ? (v.i >= 0 && v.i <= 65535)
                                           : (v.i >= INT32_MIN && v.i <= INT32_MAX);
        if (!fits) return false;  // Put raises the field's own error
        layout.SetValue(image.data(), ef, ll::TFieldValue(v.i));
        return true;
      }
      case FT::ftLargeint:
        if (!IsIntegerType(v.type)) return false;
        layout.SetValue(image.data(), ef, ll::TFieldValue(v.i));
        return true;
      case FT::ftFloat:
        if (v.type != FT::ftFloat) return false;
        layout.SetValue(image.data(), ef, ll::TFieldValue(v.d));
        return true;
      case FT::ftCurrency:
        if (v.type != FT::ftCurrency) return false;
        layout.SetValue(image.data(), ef, ll::TFieldValue(AmountOfStored(v.d).ToDouble()));
        return true;
      case FT::ftBoolean:
        if (v.type != FT::ftBoolean) return false;
        layout.SetValue(image.data(), ef, ll::TFieldValue(static_cast<int64_t>(v.i != 0 ? 1 : 0)));
        return true;
      case FT::ftDate:
        if (v.type != FT::ftDate) return false;
        layout.SetValue(image.data(), ef,
                        ll::TFieldValue(ll::TDateValue{ll::DateTimeToDayCount(ll::DateOf(v.d))}));
        return true;
      case FT::ftString: {
        if (v.type != FT::ftString) return false;
        int size = fields_[k].size;
        if (size > 0 && static_cast<int>(v.s.size()) > size)
          layout.SetValue(image.data(), ef, ll::TFieldValue(v.s.substr(0, size_t(size))));
        else
          layout.SetValue(image.data(), ef, ll::TFieldValue(v.s));
        return true;
      }
      default:
        return false;
    }
  }
  // Sets field k of `image` (or its blob contents) as the field object would.
  void Put(std::vector<uint8_t>& image, std::map<int, std::string>& blobs, size_t k,
           const TTarnValue& value) const {
    if (PutSameKind(image, k, value)) return;
    FT type = fields_[k].type;
    if (!value.isNull && value.type == FT::ftString && ef_[k] >= 0 && blob_[k] &&
        (type == FT::ftMemo || type == FT::ftFmtMemo)) {
      // Text into a memo is stored as it is.
      blobs[ef_[k]] = value.s;
      return;
    }
    if ((type == FT::ftCurrency && value.type == FT::ftFloat) ||
        (type == FT::ftBoolean && value.type == FT::ftString)) {
      // Converted first, as the value the field object would be given is; then of its kind.
      if (PutSameKind(image, k, ConvertValue(value, type, *formats_))) return;
    }
    ll::TVariant v = FieldObject(k).Coerce(ToVariant(type, value, *formats_));
    int ef = ef_[k];
    const ll::TRecordLayout& layout = dm_->Layout();
    if (ef < 0) {
      if (!v.IsNullOrEmpty()) layout.SetId(image.data(), static_cast<int32_t>(v.AsInteger()));
      return;
    }
    if (blob_[k]) {
      blobs[ef] = v.IsNullOrEmpty() ? std::string() : v.AsString();
      return;
    }
    layout.SetValue(image.data(), ef, ll::VariantToEngine(v, ToEngine(type)));
  }
  void CheckRequired(const std::vector<uint8_t>& image, const std::map<int, std::string>& blobs,
                     int rec) const {
    const ll::TRecordLayout& layout = dm_->Layout();
    for (int f = 0; f < layout.FieldCount(); ++f) {
      const ll::TFieldInfo& info = layout.Field(f);
      if (!info.required) continue;
      bool isNull;
      if (ll::IsBlobStoredType(info.type)) {
        auto it = blobs.find(f);
        isNull = it != blobs.end() ? it->second.empty() : (rec < 0 || dm_->BlobLength(rec, f) == 0);
      } else {
        isNull = layout.IsNull(image.data(), f);
      }
      if (isNull) throw ll::EDatabaseError("Field '" + info.name + "' must have a value");
    }
  }
  static std::vector<ll::TBlobWrite> BlobWrites(const std::map<int, std::string>& blobs) {
    std::vector<ll::TBlobWrite> out;
    for (const auto& [field, bytes] : blobs) out.push_back(ll::TBlobWrite{field, bytes});
    return out;
  }
  void CheckWritable(bool inserting) const {
    if (!dm_) throw ll::Exception("Error in TTarnDataSet.InternalPost - table is not open.");
    if (readOnly_)
      throw ll::Exception(inserting ? "Error in TTarnDataSet.InternalAddRecord - table is read only."
                                    : "Error in TTarnDataSet.InternalPost - table is read only.");
  }

  std::unique_ptr<ll::TTarnTableUse> table_;  // the table opened for the source, if any
  std::string name_;
  // The settings text is read as a date with, and a date written as text, when a value is stored.
  std::shared_ptr<const TSqlFormatSettings> formats_;
  ll::TTarnDatabaseManager* manager_ = nullptr;  // set when the data manager was acquired directly
  ll::TTarnDataManager* dm_ = nullptr;
  ll::TTarnSession* session_ = nullptr;
  uint64_t serial_ = 0;  // the opening of the table the fields were read from
  bool readOnly_ = false;
  std::vector<TFieldDef> fields_;
  mutable std::vector<std::unique_ptr<ll::TField>> fieldObjects_;
  std::vector<int> ef_;     // stored field number per field (-1: the id column)
  std::vector<bool> blob_;  // whether the field's contents live in the blob file
};

std::optional<std::vector<int64_t>> TTarnTableSource::FindMatching(int field, TMatchOp op,
                                                                   const TTarnValue& value,
                                                                   const TTarnValue& high,
                                                                   const TSqlFormatSettings& fs,
                                                                   size_t limit) const {
  if (!dm_ || field < 0 || field >= static_cast<int>(fields_.size())) return std::nullopt;
  if (blob_[size_t(field)]) return std::nullopt;
  static const TProbeOp kOps[] = {TProbeOp::poEqual,   TProbeOp::poLess,
                                  TProbeOp::poLessEqual, TProbeOp::poGreater,
                                  TProbeOp::poGreaterEqual, TProbeOp::poBetween,
                                  TProbeOp::poIsNull};
  auto range = ProbeRange(*dm_, ef_[size_t(field)], kOps[static_cast<int>(op)], value, high, fs);
  if (!range) return std::nullopt;
  const ll::TRecordLayout& layout = dm_->Layout();
  int lo = range->first, hi = range->last;
  if (hi < lo) hi = lo;
  if (static_cast<size_t>(hi - lo) > limit) return std::nullopt;
  const ll::TIndexList& list = dm_->IndexList(range->indexNo);
  std::vector<int32_t> found(list.begin() + lo, list.begin() + hi);
  // Back into the table's order (its first index: key, then id).
  if (dm_->IndexCount() > 0 && found.size() > 1) {
    const ll::TIndexHeader& first = dm_->IndexHeader(0);
    if (first.fields.size() == 1 && first.fields[0] == -1 && first.IsAscending(0)) {
      std::vector<std::pair<int32_t, int32_t>> byId;
      byId.reserve(found.size());
      for (int32_t r : found) byId.push_back({layout.Id(dm_->Record(r)), r});
      std::sort(byId.begin(), byId.end());
      for (size_t k = 0; k < found.size(); ++k) found[k] = byId[k].second;
    } else {
      dm_->SortByIndex(found, 0);
    }
  }
  return std::vector<int64_t>(found.begin(), found.end());
}

}  // namespace

std::shared_ptr<ITableSource> MakeTableSource(std::string name,
                                              std::unique_ptr<ll::TTarnTableUse> table,
                                              std::shared_ptr<const TSqlFormatSettings> formats) {
  return std::make_shared<TTarnTableSource>(std::move(name), std::move(table), std::move(formats));
}

std::shared_ptr<ITableSource> OpenDirectTableSource(const TTarnCatalog& catalog,
                                                    const TTableLocation& where,
                                                    std::shared_ptr<const TSqlFormatSettings> formats,
                                                    TTarnCatalog::TDirectTable& direct) {
  auto source = std::make_shared<TTarnTableSource>(where.name, std::move(formats));
  if (!source->Acquire(catalog, where, direct)) return nullptr;
  return source;
}

bool ReleaseTableSource(ITableSource& source) {
  auto* table = dynamic_cast<TTarnTableSource*>(&source);
  return table && table->Release();
}

bool ReacquireTableSource(ITableSource& source, const TTarnCatalog& catalog,
                          const TTableLocation& where) {
  auto* table = dynamic_cast<TTarnTableSource*>(&source);
  return table && table->Reacquire(catalog, where);
}

void AppendReferencedRows(ITableSource& target, const TRowReferences& refs) {
  if (auto* table = dynamic_cast<TTarnTableSource*>(&target)) table->AppendReferences(refs);
  else target.AppendRows(RealiseRows(refs));
}

std::function<void(ll::TTarnDataManager&)> DeferReferencedRows(
    ITableSource& target, std::shared_ptr<const TRowReferences> refs) {
  if (auto* table = dynamic_cast<TTarnTableSource*>(&target))
    return table->DeferReferences(std::move(refs));
  return {};
}

}  // namespace ll::sql
