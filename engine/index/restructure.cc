#include "engine/index/restructure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/index/index_messages.h"
#include "engine/index/key_compare.h"
#include "engine/table/table_errors.h"
#include "framework/core/format_settings.h"
#include "framework/core/text_match.h"

namespace ll {

namespace {

enum class Kind { kText, kInteger, kBoolean, kFloat, kDateTime, kBlob, kBytes };

Kind KindOf(TFieldType t) {
  switch (t) {
    case TFieldType::ftString: case TFieldType::ftWideString: case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
      return Kind::kText;
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftLargeint: case TFieldType::ftAutoInc:
      return Kind::kInteger;
    case TFieldType::ftBoolean: return Kind::kBoolean;
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD:
      return Kind::kFloat;
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
      return Kind::kDateTime;
    case TFieldType::ftBlob: case TFieldType::ftGraphic: return Kind::kBlob;
    default: return Kind::kBytes;
  }
}

constexpr double kMsPerDay = 86400000.0;

// A carried value: one of text, integer, Boolean, float, date-time (ms), bytes.
struct Carried {
  Kind kind;
  TFieldType type;  // the source field's type
  std::string text;
  int64_t i = 0;
  double d = 0;
  bool b = false;
};

std::string ToUtf16Lossy(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 256 ? char(c) : '?';
  return out;
}

Carried Read(TTarnDataManager& src, int rec, int field) {
  const TFieldInfo& f = src.Layout().Field(field);
  Carried c;
  c.kind = KindOf(f.type);
  c.type = f.type;
  if (IsBlobStoredType(f.type)) {
    std::vector<uint8_t> b = src.ReadBlob(rec, field);
    c.text.assign(b.begin(), b.end());
    return c;
  }
  TFieldValue v = src.Layout().GetValue(src.Record(rec), field);
  if (auto* s = std::get_if<std::string>(&v)) c.text = *s;
  else if (auto* w = std::get_if<std::u16string>(&v)) c.text = ToUtf16Lossy(*w);
  else if (auto* i = std::get_if<int64_t>(&v)) c.i = *i;
  else if (auto* b = std::get_if<bool>(&v)) c.b = *b;
  else if (auto* d = std::get_if<double>(&v)) c.d = *d;
  else if (auto* dt = std::get_if<TDateValue>(&v)) c.d = dt->days * kMsPerDay;
  else if (auto* t = std::get_if<TTimeValue>(&v)) c.d = t->ms;
  else if (auto* x = std::get_if<TDateTimeValue>(&v)) c.d = x->ms;
  else if (auto* y = std::get_if<TBytes>(&v)) c.text.assign(y->begin(), y->end());
  return c;
}

// A carried date, time or date-time as the framework's date-time.
TDateTime AsDateTime(const Carried& c) {
  return c.type == TFieldType::ftTime ? c.d / kMsPerDay : MSecsToDateTime(c.d);
}

// Text as a field object shows the value: dates in the short date format, a time of day after
// the date when there is one.
std::string AsText(const Carried& c) {
  char buf[64];
  switch (c.kind) {
    case Kind::kInteger: return std::to_string(c.i);
    case Kind::kBoolean: return c.b ? "True" : "False";
    case Kind::kFloat: std::snprintf(buf, sizeof buf, "%.15g", c.d); return buf;
    case Kind::kDateTime: {
      TDateTime d = AsDateTime(c);
      return TimeOf(d) == 0 ? DateToStr(d) : DateTimeToStr(d);
    }
    default: return c.text;
  }
}

double AsDouble(const Carried& c, const std::string& field) {
  switch (c.kind) {
    case Kind::kInteger: return double(c.i);
    case Kind::kBoolean: return c.b ? 1 : 0;
    case Kind::kFloat:
    case Kind::kDateTime: return c.d;
    default: {
      char* end = nullptr;
      double d = std::strtod(c.text.c_str(), &end);
      if (c.text.empty() || *end != 0)
        throw ETarnError("'" + c.text + "' is not a valid value for field \"" + field + "\"");
      return d;
    }
  }
}

// Milliseconds of a date-time target (day count * 86 400 000 + time of day): text is read as a
// date-time in the short date format, numbers are taken as milliseconds already.
double AsDateTimeMs(const Carried& c, const std::string& field) {
  if (c.kind == Kind::kText) {
    TDateTime d;
    if (!c.text.empty() && TryStrToDateTime(c.text, d)) return DateTimeToMSecs(d);
  }
  return AsDouble(c, field);
}

TFieldValue Convert(const Carried& c, const TFieldInfo& to) {
  switch (to.type) {
    case TFieldType::ftString: return AsText(c);
    case TFieldType::ftWideString: {
      std::string t = AsText(c);
      return std::u16string(t.begin(), t.end());
    }
    case TFieldType::ftBoolean:
      if (c.kind == Kind::kText) {
        return SameText(c.text, "true") || c.text == "1" || SameText(c.text, "yes");
      }
      return AsDouble(c, to.name) != 0;
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftLargeint:
      if (c.kind == Kind::kInteger) return c.i;
      return int64_t(std::trunc(AsDouble(c, to.name)));
    case TFieldType::ftFloat: case TFieldType::ftCurrency: return AsDouble(c, to.name);
    case TFieldType::ftDate:
      return TDateValue{int32_t(std::floor(AsDateTimeMs(c, to.name) / kMsPerDay))};
    case TFieldType::ftTime: {
      double ms = AsDateTimeMs(c, to.name);
      return TTimeValue{int32_t(ms - std::floor(ms / kMsPerDay) * kMsPerDay)};
    }
    case TFieldType::ftDateTime: return TDateTimeValue{AsDateTimeMs(c, to.name)};
    default: return TBytes(c.text.begin(), c.text.end());
  }
}

bool ExistsAny(TAbstractPlainFileSystem& fs, const std::string& name) {
  for (const char* ext : {kDataExt, kIndexExt, kBlobIndexExt, kBlobDataExt})
    if (fs.FileExists(name + ext)) return true;
  return false;
}

// The copy is appended in bulk, without the per-record key checks of an insert; a new unique
// index over values that repeat fails the restructure as inserting the records one by one would.
void CheckUniqueKeys(TTarnDataManager& dm) {
  for (int i = 0; i < dm.IndexCount(); ++i) {
    const TIndexHeader& h = dm.IndexHeader(i);
    if (!h.IsUnique() || (h.FieldCount() == 1 && h.fields[0] < 0)) continue;
    TKeyComparer cmp(dm.Layout(), h);
    const TIndexList& list = dm.IndexList(i);
    std::vector<uint8_t> previous;  // a copy: reading the next record may move the last one
    for (size_t k = 0; k < list.size(); ++k) {
      const uint8_t* record = dm.Record(list[k]);
      if (k > 0 && cmp.Compare(previous.data(), record) == 0)
        throw EKeyViolation(msg::KeyViolation(true, dm.TableName(), h.name), h.name);
      previous.assign(record, record + dm.Layout().RecordSize());
    }
  }
}

// Closing after a failure: the new table is deleted next and the source was only read, so a
// failing close loses nothing; the first failure is the one reported.
void CloseQuietly(TTarnDataManager& dm) {
  try {
    dm.CloseTable();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string RestoreFailedNote(const std::string& backup, const std::string& reason) {
  return " The table could not be given back its name (" + reason + "); its records are kept in table \"" +
         backup + "\".";
}

std::string RestructureBackupName(TAbstractPlainFileSystem& fs, const std::string& tableName) {
  std::string base = tableName + "_backup";
  if (!ExistsAny(fs, base)) return base;
  for (int n = 0;; ++n) {
    std::string name = base + std::to_string(n);
    if (!ExistsAny(fs, name)) return name;
  }
}

void RestructureTable(TAbstractPlainFileSystem& fs, const std::string& tableName,
                      const TRestructureParams& params) {
  std::string backup = RestructureBackupName(fs, tableName);
  TTarnDataManager::RenameTable(fs, tableName, backup);
  // Gives the backup its name back. When that fails the records are safe under the backup name
  // but no longer where the caller looks for them: the returned note says where they are, and
  // goes into the error raised.
  auto restore = [&]() -> std::string {
    try {
      TTarnDataManager::DeleteTable(fs, tableName);
      TTarnDataManager::RenameTable(fs, backup, tableName);
      return {};
    } catch (const std::exception& e) {
      return RestoreFailedNote(backup, e.what());
    }
  };

  TTarnDataManager source(fs, backup);
  TTarnDataManager target(fs, tableName);
  try {
    TOpenOptions so;
    so.password = params.sourcePassword;
    TOpenResult r = source.OpenTable(so);
    if (!r.Ok())
      throw ETarnError(r.message.empty() ? std::string("TTarnDataset.OpenTable - error.") : r.message);
    int sourceAutomatic = 0;
    for (int i = 0; i < source.IndexCount(); ++i)
      if (source.IndexHeader(i).IsAutomatic()) ++sourceAutomatic;
    TCreateTableParams create;
    create.fields = params.fields;
    for (const auto& d : params.indexes)
      if (!d.name.empty() && d.name[0] != '@') create.indexes.push_back(d);
    create.autoIndexes = params.autoIndexes || (params.keepAutomaticIndexes && sourceAutomatic > 1);
    create.options = params.options;
    create.options.capacityHint = 0;
    TTarnDataManager::CreateTable(fs, tableName, create);
    TOpenOptions to;
    to.password = params.options.password;
    r = target.OpenTable(to);
    if (!r.Ok())
      throw ETarnError(r.message.empty() ? std::string("TTarnDataset.OpenTable - error.") : r.message);
  } catch (const std::exception& e) {
    std::string message = std::string("Error in TTarnDataset.RestructureTable - ") + e.what();
    CloseQuietly(source);
    CloseQuietly(target);
    throw ETarnError(message + restore());
  }

  try {
    // Where each source field goes: same name, else a renamed field at the same position.
    const auto& from = source.Layout().Fields();
    const auto& to = target.Layout().Fields();
    std::vector<int> map(from.size(), -2);
    for (size_t i = 0; i < from.size(); ++i) {
      if (auto t = target.FindFieldNo(from[i].name); t && *t >= 0) {
        map[i] = *t;
      } else if (i < to.size() && !source.FindFieldNo(to[i].name) && to[i].type == from[i].type) {
        map[i] = int(i);
      }
    }
    int count = source.RecordCount();
    // The new table is deleted if the copy fails, so it need not be consistent before the end.
    target.BeginBulkLoad();
    for (int rec = 0; rec < count; ++rec) {
      std::vector<uint8_t> image = target.NewRecord();
      target.Layout().SetId(image.data(), source.Layout().Id(source.Record(rec)));
      std::vector<std::string> blobBytes;
      std::vector<int> blobFields;
      for (size_t i = 0; i < from.size(); ++i) {
        if (map[i] < 0) continue;
        const TFieldInfo& dst = to[size_t(map[i])];
        bool srcBlob = IsBlobStoredType(from[i].type);
        if (!srcBlob && source.Layout().IsNull(source.Record(rec), int(i))) continue;
        if (!srcBlob && dst.type == from[i].type && dst.storedSize == from[i].storedSize) {
          std::memcpy(image.data() + dst.offset, source.Record(rec) + from[i].offset,
                      size_t(dst.storedSize));
          target.Layout().SetNull(image.data(), map[i], false);
          continue;
        }
        if (srcBlob && source.BlobLength(rec, int(i)) == 0) continue;
        Carried c = Read(source, rec, int(i));
        if (IsBlobStoredType(dst.type)) {
          blobFields.push_back(map[i]);
          blobBytes.push_back(c.kind == Kind::kText || c.kind == Kind::kBlob ? c.text : AsText(c));
        } else {
          target.Layout().SetValue(image.data(), map[i], Convert(c, dst));
        }
      }
      // Every record is posted as an insert would be: a required field needs a value.
      for (size_t k = 0; k < to.size(); ++k) {
        if (!to[k].required) continue;
        bool hasValue = IsBlobStoredType(to[k].type)
                            ? std::find(blobFields.begin(), blobFields.end(), int(k)) != blobFields.end()
                            : !target.Layout().IsNull(image.data(), int(k));
        if (!hasValue) throw ETarnError("Field '" + to[k].name + "' must have a value");
      }
      std::vector<TBlobWrite> blobs;
      for (size_t b = 0; b < blobFields.size(); ++b) blobs.push_back({blobFields[b], blobBytes[b]});
      target.AppendRecord(image.data(), blobs);
      if (params.progress) params.progress(100.0 * (rec + 1) / count);
    }
    target.EndBulkLoad();
    CheckUniqueKeys(target);
    if (source.LastId() != target.LastId()) target.SetLastId(source.LastId());
    target.CloseTable();
    source.CloseTable();
  } catch (const std::exception& e) {
    std::string message =
        std::string("Error in TTarnDataset.RestructureTable - error while saving data. "
                    "Restructure aborted. ") +
        e.what();
    CloseQuietly(target);
    CloseQuietly(source);
    throw ETarnError(message + restore());
  }
  TTarnDataManager::DeleteTable(fs, backup);
  if (params.progress) params.progress(100);
}

}  // namespace ll
