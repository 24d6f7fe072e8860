/*
 * Keeps tables as rows in memory, in two name spaces: the MEMORY database and every other
 * database, each keyed by the folded table name. TMemoryTable moves the first AutoInc field to the
 * end as the id column. It converts each written row to the field types, checks required fields
 * and unique or primary indexes against every other row, and tracks the last id. The catalog gives
 * each table its current format settings as it hands it out. A restructure copies every row into a
 * fresh table, and a new unique index is checked by updating each existing row in place.
 */
#include "engine/sql/memory_catalog.h"
#include "framework/core/text_match.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/sql/native_errors.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

// Every catalog key is made by this, so create, open, exists and drop all look a name up in the
// same form.
std::string Lower(const std::string& s) { return FoldedText(s); }

// Embedded double quotes are doubled: a"b becomes "a""b".
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The first field whose name matches without regard to case, or -1 when none does.
int FindField(const std::vector<TFieldDef>& fields, const std::string& name) {
  for (size_t k = 0; k < fields.size(); ++k)
    if (CompareTextIgnoringCase(fields[k].name, name) == 0) return static_cast<int>(k);
  return -1;
}

}  // namespace

// Fields keep definition order except the first AutoInc, which goes last. For example, (A AutoInc,
// B, C) is stored as B, C, A with idField_ 2. Any later AutoInc becomes a plain integer field.
TMemoryTable::TMemoryTable(const TTableDef& def) : def_(def) {
  bool idSeen = false;
  TFieldDef id;
  for (TFieldDef f : def.fields) {
    if (f.type == FT::ftAutoInc) {
      if (!idSeen) {
        idSeen = true;
        id = f;
        continue;
      }
      f.type = FT::ftInteger;  // only the first AutoInc is the id column
    }
    fields_.push_back(f);
  }
  if (idSeen) {
    idField_ = static_cast<int>(fields_.size());
    fields_.push_back(id);
  }
  // Each index field must name a stored field, so CheckRow's FindField lookups find a column.
  for (const auto& idx : def.indexes)
    for (const auto& name : idx.fields)
      if (FindField(fields_, name) < 0) RaiseNative(1067, {name});
  // A negative lastAutoInc leaves the counter at 0.
  if (def.lastAutoInc >= 0) lastId_ = def.lastAutoInc;
}

// at() throws std::out_of_range for a record number outside the table.
void TMemoryTable::ReadRecord(int64_t rec, TRow& out) const { out = rows_.at(rec); }

std::optional<std::vector<int64_t>> TMemoryTable::FindEqual(int field,
                                                            const TTarnValue& v) const {
  return std::nullopt;
}

// Builds a row of the full stored width. Values past the end of `values` count as null, and a null
// keeps its field's type.
TRow TMemoryTable::Normalize(const TRow& values) const {
  TRow row(fields_.size());
  for (size_t k = 0; k < fields_.size(); ++k) {
    const TFieldDef& f = fields_[k];
    TTarnValue v = k < values.size() ? values[k] : TTarnValue::Null();
    FT stored = f.type == FT::ftAutoInc ? FT::ftAutoInc : f.type;
    if (v.isNull) {
      row[k] = TTarnValue::Null(stored);
      continue;
    }
    // A binary field takes the value under the field's type; a value that is not text is stored as
    // its text form.
    if (IsBinaryType(f.type)) {
      TTarnValue b = v;
      b.type = stored;
      if (!IsTextType(ValueKind(v.type))) b.s = ValueText(v, *formats_);
      row[k] = b;
      continue;
    }
    TTarnValue c = ConvertValue(v, stored, *formats_);
    // The size counts bytes, and the cut steps back over UTF-8 continuation bytes. For example,
    // "abé…" (a, b, C3, A9) at size 3 has byte 3 = A9, so cut goes to 2 and the text becomes "ab".
    if ((f.type == FT::ftString || f.type == FT::ftWideString) && f.size > 0 &&
        static_cast<int>(c.s.size()) > f.size) {
      // Text longer than the field is cut at the field's size, on a character boundary.
      size_t cut = static_cast<size_t>(f.size);
      while (cut > 0 && (static_cast<unsigned char>(c.s[cut]) & 0xC0) == 0x80) --cut;
      c.s.resize(cut);
    }
    // The range is checked after conversion; the error names both the incoming type and the field
    // type.
    if (f.type == FT::ftSmallint && (c.i < -32768 || c.i > 32767))
      RaiseNative(2093, {FieldTypeName(v.type), FieldTypeName(f.type)});
    if (f.type == FT::ftWord && (c.i < 0 || c.i > 65535))
      RaiseNative(2093, {FieldTypeName(v.type), FieldTypeName(f.type)});
    if ((f.type == FT::ftInteger || f.type == FT::ftAutoInc) &&
        (c.i < INT32_MIN || c.i > INT32_MAX))
      RaiseNative(2093, {FieldTypeName(v.type), FieldTypeName(f.type)});
    row[k] = c;
  }
  return row;
}

// `self` is the record to skip when comparing (-1 on insert), and `inserting` picks the message
// prefix. The id column is exempt from the required check.
void TMemoryTable::CheckRow(const TRow& row, int64_t self, bool inserting) const {
  for (size_t k = 0; k < fields_.size(); ++k)
    if (fields_[k].required && row[k].isNull && static_cast<int>(k) != idField_)
      throw ll::Exception("Field '" + fields_[k].name + "' must have a value");
  for (const auto& idx : def_.indexes) {
    if (!idx.unique && !idx.primary) continue;
    std::vector<int> cols;
    for (const auto& n : idx.fields) cols.push_back(FindField(fields_, n));
    // Each unique or primary index is compared against every stored row, so one write costs one
    // pass per such index.
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (static_cast<int64_t>(r) == self) continue;
      bool equal = true;
      for (size_t c = 0; c < cols.size() && equal; ++c) {
        const TTarnValue& a = row[cols[c]];
        const TTarnValue& b = rows_[r][cols[c]];
        // Entries beyond the caseInsensitive list compare with case.
        bool nocase = c < idx.caseInsensitive.size() && idx.caseInsensitive[c];
        // Null matches only null, so two rows that both hold null in a key collide.
        if (a.isNull || b.isNull) {
          equal = a.isNull && b.isNull;
        } else if (nocase && IsTextType(ValueKind(a.type))) {
          equal = CompareTextIgnoringCase(a.s, b.s) == 0;
        } else {
          equal = CompareValues(a, b, *formats_) == 0;
        }
      }
      if (equal) {
        throw ll::Exception(std::string(inserting ? "TTarnDataSet.InternalAddRecord"
                                                  : "TTarnDataSet.InternalPost") +
                            " - key violation.\r\nTable name = " + Quoted(def_.name) +
                            ".\r\nUnique index name = " + Quoted(idx.name) + ".");
      }
    }
  }
}

// Only the values marked in `given` are kept; the rest become typed nulls even when `values` holds
// something for them.
int64_t TMemoryTable::Append(const TRow& values, const std::vector<bool>& given) {
  TRow row = Normalize(values);
  for (size_t k = 0; k < row.size(); ++k)
    if (k >= given.size() || !given[k]) row[k] = TTarnValue::Null(fields_[k].type);
  if (idField_ >= 0) {
    TTarnValue& id = row[idField_];
    // An explicit id must not equal any stored id. Without one, the next id is lastId_ + 1 (7
    // gives 8).
    if (!id.isNull) {
      for (const auto& r : rows_)
        if (!r[idField_].isNull && r[idField_].i == id.i) RaiseNative(2157, {id.i});
    } else {
      id = TTarnValue::Integer(lastId_ + 1, FT::ftAutoInc);
    }
  }
  // The row is checked before lastId_ moves, so a refused row uses up no id.
  CheckRow(row, -1, true);
  if (idField_ >= 0) lastId_ = std::max(lastId_, row[idField_].i);
  else ++lastId_;
  rows_.push_back(std::move(row));
  // The new row's record number, which is always the last position.
  return static_cast<int64_t>(rows_.size()) - 1;
}

// A null id keeps the record's current id; a changed id must not equal another record's id.
void TMemoryTable::Update(int64_t rec, const TRow& values) {
  TRow row = Normalize(values);
  if (idField_ >= 0) {
    TTarnValue& id = row[idField_];
    if (id.isNull) id = rows_.at(rec)[idField_];
    if (id.i != rows_.at(rec)[idField_].i)
      for (size_t r = 0; r < rows_.size(); ++r)
        if (static_cast<int64_t>(r) != rec && rows_[r][idField_].i == id.i)
          RaiseNative(2158, {id.i});
  }
  CheckRow(row, rec, false);
  // lastId_ only grows, even when an update lowers an id.
  if (idField_ >= 0) lastId_ = std::max(lastId_, row[idField_].i);
  rows_.at(rec) = std::move(row);
}

void TMemoryTable::Delete(int64_t rec) {
  if (rec < 0 || rec >= static_cast<int64_t>(rows_.size()))
    throw ll::Exception("Error in TTarnDataSet.InternalDelete - no records in table.");
  // The last row fills the freed slot, so its record number changes: deleting record 1 of 4 moves
  // record 3 into slot 1.
  rows_[rec] = std::move(rows_.back());
  rows_.pop_back();
}

// ---- catalog

std::map<std::string, std::shared_ptr<TMemoryTable>>& TMemoryCatalog::Space(
    const TTableLocation& where) {
  // The memory flag or a database named MEMORY, in any case, selects the MEMORY space.
  bool memory = where.memory || CompareTextIgnoringCase(where.database, "MEMORY") == 0;
  return memory ? memoryTables_ : tables_;
}

std::shared_ptr<TMemoryTable> TMemoryCatalog::Table(const TTableLocation& where) {
  auto& space = Space(where);
  auto it = space.find(Lower(where.name));
  if (it == space.end())
    throw ll::Exception("TTarnDataset.OpenTable - table \"" + where.name + "\" does not exist.");
  // The formats are set on each hand-out, so later conversions use the catalog's current settings.
  it->second->SetFormats(SharedFormats());
  return it->second;
}

std::shared_ptr<ITableSource> TMemoryCatalog::OpenTable(const TTableLocation& where) {
  return Table(where);
}

bool TMemoryCatalog::TableExists(const TTableLocation& where) {
  return Space(where).count(Lower(where.name)) != 0;
}

void TMemoryCatalog::CreateTable(const TTableLocation& where, const TTableDef& def) {
  // Both an empty field list and two fields with the same name (without regard to case) raise
  // 2014.
  if (def.fields.empty()) RaiseNative(2014, {where.name});
  for (const auto& f : def.fields) {
    if (f.name.empty()) throw ll::Exception("TTarnDataManager.CreateTable - field name is empty.");
    if ((f.type == FT::ftString || f.type == FT::ftWideString) && f.size < 1)
      throw ll::Exception(f.type == FT::ftString
                              ? "Error in TTarnDataManager.CreateTable - illegal string size !"
                              : "Error in TTarnDataManager.CreateTable - illegal wide string size !");
    if (f.type == FT::ftBytes && f.size < 1)
      throw ll::Exception("Error in TTarnDataManager.CreateTable - illegal ftBytes size !");
  }
  for (size_t a = 0; a < def.fields.size(); ++a)
    for (size_t b = a + 1; b < def.fields.size(); ++b)
      if (CompareTextIgnoringCase(def.fields[a].name, def.fields[b].name) == 0)
        RaiseNative(2014, {where.name});
  TTableDef d = def;
  d.name = where.name;
  // An existing table under the same key is replaced, not refused.
  Space(where)[Lower(where.name)] = std::make_shared<TMemoryTable>(d);
}

void TMemoryCatalog::DropTable(const TTableLocation& where) {
  auto& space = Space(where);
  if (!space.erase(Lower(where.name))) RaiseNative(2033, {where.name});
}

void TMemoryCatalog::RestructureTable(const TTableLocation& where, const TTableDef& def,
                                      const std::vector<int>& sourceField) {
  // `sourceField[k]` is the position, in the old definition's field order, that new definition
  // field k takes its values from, or -1.
  auto old = Table(where);
  // The old table's values by its stored field order (AutoInc last).
  const auto& oldFields = old->Fields();
  TTableDef d = def;
  d.name = old->Name();
  auto fresh = std::make_shared<TMemoryTable>(d);
  fresh->SetFormats(SharedFormats());
  // Map definition order to the new table's visible order.
  std::vector<int> visibleSource(fresh->Fields().size(), -1);
  for (size_t k = 0; k < def.fields.size(); ++k) {
    int vis = FindField(fresh->Fields(), def.fields[k].name);
    int src = k < sourceField.size() ? sourceField[k] : -1;
    // Definition order and stored order differ (AutoInc is last), so the old column is found by
    // name among the stored fields.
    if (vis >= 0 && src >= 0) visibleSource[vis] = FindField(oldFields, old->Definition().fields[src].name);
  }
  TRow in;
  for (int64_t r = 0; r < old->RecordCount(); ++r) {
    old->ReadRecord(r, in);
    TRow out(fresh->Fields().size());
    std::vector<bool> given(out.size(), false);
    for (size_t k = 0; k < out.size(); ++k) {
      if (visibleSource[k] < 0) continue;
      out[k] = in[visibleSource[k]];
      // A copied null counts as not given, so Append gives a null id a fresh number.
      given[k] = !out[k].isNull;
    }
    // Append applies the new types, sizes and checks. If any row is refused, the exception leaves
    // before the fresh table replaces the old one.
    fresh->Append(out, given);
  }
  // The counter is the larger of what the appends reached and the definition's lastAutoInc (or the
  // old table's counter when that is negative).
  fresh->SetLastId(std::max(fresh->LastId(), def.lastAutoInc >= 0 ? def.lastAutoInc : old->LastId()));
  Space(where)[Lower(where.name)] = fresh;
}

TTableDef TMemoryCatalog::Describe(const TTableLocation& where) {
  auto t = Table(where);
  TTableDef d = t->Definition();
  // The definition reports the live counter rather than the one it was created with.
  d.lastAutoInc = t->LastId();
  return d;
}

void TMemoryCatalog::AddIndex(const TTableLocation& where, const TIndexDef& index) {
  auto t = Table(where);
  for (const auto& idx : t->Definition().indexes)
    if (CompareTextIgnoringCase(idx.name, index.name) == 0)
      throw ll::Exception("Error in TTarnDataManager.InternalAddIndex - index \"" + index.name +
                          "\" already exists!");
  for (const auto& f : index.fields)
    if (FindField(t->Fields(), f) < 0) RaiseNative(1067, {f});
  // The index is added first so that the Update calls below enforce it.
  t->MutableDefinition().indexes.push_back(index);
  if (index.unique || index.primary) {
    // Existing rows must already satisfy a new unique index.
    TRow row;
    // Posting each row back through Update runs CheckRow with the new index. On the first clash
    // the index is removed and the error is thrown again.
    try {
      for (int64_t r = 0; r < t->RecordCount(); ++r) {
        t->ReadRecord(r, row);
        t->Update(r, row);
      }
    } catch (...) {
      t->MutableDefinition().indexes.pop_back();
      throw;
    }
  }
}

void TMemoryCatalog::DeleteIndex(const TTableLocation& where, const std::string& name) {
  auto t = Table(where);
  auto& list = t->MutableDefinition().indexes;
  // Only the first name that matches without regard to case is removed.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (CompareTextIgnoringCase(it->name, name) == 0) {
      list.erase(it);
      return;
    }
  }
  throw ll::Exception("Error in TTarnDataManager.DeleteIndex - index \"" + name +
                      "\" doesn't exist!");
}

std::vector<std::string> TMemoryCatalog::TableNames() {
  std::vector<std::string> names;
  // Only the non-MEMORY space is listed, in folded-key order, under each table's own name.
  for (const auto& [key, t] : tables_) names.push_back(t->Name());
  return names;
}

int64_t TMemoryCatalog::LastAutoInc(const TTableLocation& where) { return Table(where)->LastId(); }

}  // namespace ll::sql
