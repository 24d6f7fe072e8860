#include "engine/sql/tarn_catalog.h"

#include <algorithm>
#include <cmath>

#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_database_manager.h"
#include "engine/dataset/tarn_session.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/native_errors.h"
#include "framework/db/field.h"

namespace ll::sql {

using FT = TFieldType;

namespace {

ll::TFieldType ToEngine(FT t) { return static_cast<ll::TFieldType>(static_cast<int>(t)); }
FT FromEngine(ll::TFieldType t) { return static_cast<FT>(static_cast<int>(t)); }

std::string JoinNames(const std::vector<std::string>& names, const std::vector<bool>* pick) {
  std::string out;
  for (size_t k = 0; k < names.size(); ++k) {
    if (pick && (k >= pick->size() || !(*pick)[k])) continue;
    out += (out.empty() ? "" : ";") + names[k];
  }
  return out;
}

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (!part.empty()) out.push_back(part);
    start = end + 1;
  }
  return out;
}

TTarnValue ReadField(ll::TTarnTable& t, ll::TField& f) {
  FT type = FromEngine(f.DataType());
  if (f.IsNull()) return TTarnValue::Null(type);
  switch (ValueKind(type)) {
    case FT::ftString:
    case FT::ftWideString:
      return TTarnValue::String(f.AsString(), type);
    case FT::ftBoolean:
      return TTarnValue::Boolean(f.AsBoolean());
    case FT::ftFloat:
    case FT::ftCurrency:
      return TTarnValue::Float(f.AsFloat(), type);
    case FT::ftDate:
    case FT::ftTime:
    case FT::ftDateTime:
      return TTarnValue::Date(f.AsDateTime(), type);
    case FT::ftBlob:
    case FT::ftGraphic:
    case FT::ftBytes:
      return TTarnValue::String(t.GetBlobData(f), type);
    default:
      if (IsIntegerType(type)) return TTarnValue::Integer(f.AsLargeInt(), type);
      return TTarnValue::String(f.AsString(), type);
  }
}

void WriteField(ll::TTarnTable& t, ll::TField& f, const TTarnValue& v) {
  FT type = FromEngine(f.DataType());
  if (v.isNull) {
    f.Clear();
    return;
  }
  TTarnValue c = IsBlobType(type) ? v : ConvertValue(v, type, SqlFormatSettings());
  switch (ValueKind(type)) {
    case FT::ftString:
    case FT::ftWideString:
    case FT::ftMemo:
    case FT::ftFmtMemo:
      f.SetValue(ll::TVariant(c.s));
      break;
    case FT::ftBoolean:
      f.SetValue(ll::TVariant(c.i != 0));
      break;
    case FT::ftFloat:
      f.SetValue(ll::TVariant(c.d));
      break;
    case FT::ftCurrency:
      f.SetValue(ll::TVariant(ll::Currency::FromDouble(c.d)));
      break;
    case FT::ftDate:
    case FT::ftTime:
    case FT::ftDateTime:
      f.SetValue(ll::TVariant::FromDateTime(c.d));
      break;
    case FT::ftBlob:
    case FT::ftGraphic:
    case FT::ftBytes:
      t.SetBlobData(f, c.isNull ? std::string() : (IsStringType(ValueKind(c.type)) ? c.s : ValueText(c, SqlFormatSettings())));
      break;
    default:
      f.SetValue(ll::TVariant(static_cast<int64_t>(c.i)));
      break;
  }
}

class TTarnTableSource : public ITableSource {
 public:
  explicit TTarnTableSource(std::unique_ptr<ll::TTarnTable> table) : table_(std::move(table)) {
    for (int k = 0; k < table_->FieldDefs().Count(); ++k) {
      const auto& d = table_->FieldDefs()[k];
      ll::TField* f = table_->FindField(d.Name);
      if (!f) continue;
      TFieldDef def;
      def.name = d.Name;
      def.type = FromEngine(d.DataType);
      def.size = d.Size;
      def.required = d.Required;
      fields_.push_back(def);
      tf_.push_back(f);
    }
  }
  ~TTarnTableSource() override {
    try {
      if (table_->Active()) table_->Close();
    } catch (...) {
    }
  }
  std::string Name() const override { return table_->TableName(); }
  const std::vector<TFieldDef>& Fields() const override { return fields_; }
  int64_t RecordCount() const override { return table_->RecordCount(); }
  void ReadRecord(int64_t rec, TRow& out) const override {
    Go(rec);
    out.resize(tf_.size());
    for (size_t k = 0; k < tf_.size(); ++k) out[k] = ReadField(*table_, *tf_[k]);
  }
  int64_t Append(const TRow& values, const std::vector<bool>& given) override {
    table_->Append();
    try {
      for (size_t k = 0; k < tf_.size() && k < values.size(); ++k)
        if (k < given.size() && given[k]) WriteField(*table_, *tf_[k], values[k]);
      table_->Post();
    } catch (...) {
      table_->Cancel();
      throw;
    }
    return table_->RecNo() - 1;
  }
  void Update(int64_t rec, const TRow& values) override {
    Go(rec);
    table_->Edit();
    try {
      for (size_t k = 0; k < tf_.size() && k < values.size(); ++k) {
        if (fields_[k].type == FT::ftAutoInc) {
          TTarnValue old = ReadField(*table_, *tf_[k]);
          if (!values[k].isNull && !old.isNull && old.i == values[k].i) continue;
        }
        WriteField(*table_, *tf_[k], values[k]);
      }
      table_->Post();
    } catch (...) {
      table_->Cancel();
      throw;
    }
  }
  void Delete(int64_t rec) override {
    Go(rec);
    table_->Delete();
  }

 private:
  void Go(int64_t rec) const {
    if (rec < 0 || rec >= table_->RecordCount())
      throw ll::Exception("Error in TTarnDataSet.SetRecNo - no table was opened.");
    table_->SetRecNo(static_cast<int>(rec) + 1);
  }
  std::unique_ptr<ll::TTarnTable> table_;
  std::vector<TFieldDef> fields_;
  std::vector<ll::TField*> tf_;
};

}  // namespace

TTarnCatalog::TTarnCatalog(TTarnPlace place) : place_(std::move(place)) {
  if (!place_.databaseName.empty())
    EnsureDatabase(place_.databaseName, place_.databaseFileName, place_.inMemory);
}

TTarnCatalog::~TTarnCatalog() {
  for (auto it = databases_.rbegin(); it != databases_.rend(); ++it) {
    try {
      (*it)->Close();
    } catch (...) {
    }
  }
}

void TTarnCatalog::EnsureDatabase(const std::string& name, const std::string& fileName,
                                  bool inMemory) {
  if (!place_.sessionName.empty() && CompareTextNoCase(place_.sessionName, "Default") != 0) return;
  ll::TTarnSession* session = ll::TTarnSession::DefaultSession();
  if (!session || session->FindDatabase(name)) return;
  auto db = std::make_unique<ll::TTarnDatabase>();
  db->SetDatabaseName(name);
  db->SetDatabaseFileName(fileName);
  db->SetInMemory(inMemory);
  db->Open();
  databases_.push_back(std::move(db));
}

std::unique_ptr<ll::TTarnTable> TTarnCatalog::MakeTable(const TTableLocation& where) const {
  auto t = std::make_unique<ll::TTarnTable>();
  t->SetSessionName(place_.sessionName);
  bool memory = where.memory || CompareTextNoCase(where.database, "MEMORY") == 0;
  if (memory) {
    const_cast<TTarnCatalog*>(this)->EnsureDatabase("MEMORY", "", false);
    t->SetDatabaseName("MEMORY");
  } else if (!where.database.empty()) {
    const_cast<TTarnCatalog*>(this)->EnsureDatabase(where.database, "", false);
    t->SetDatabaseName(where.database);
  } else {
    t->SetDatabaseName(place_.databaseName);
    t->SetDatabaseFileName(place_.databaseFileName);
    t->SetInMemory(place_.inMemory);
  }
  t->SetTableName(where.name);
  if (!where.password.empty()) t->SetPassword(where.password);
  return t;
}

std::shared_ptr<ITableSource> TTarnCatalog::OpenTable(const TTableLocation& where) {
  auto t = MakeTable(where);
  t->Open();
  return std::make_shared<TTarnTableSource>(std::move(t));
}

bool TTarnCatalog::TableExists(const TTableLocation& where) { return MakeTable(where)->Exists(); }

void TTarnCatalog::CreateTable(const TTableLocation& where, const TTableDef& def) {
  auto t = MakeTable(where);
  for (const auto& f : def.fields)
    t->FieldDefs().Add(f.name, ToEngine(f.type), f.size, f.required);
  for (const auto& idx : def.indexes) {
    ll::TIndexOptions options = 0;
    if (idx.primary) options |= ll::ixPrimary;
    if (idx.unique || idx.primary) options |= ll::ixUnique;
    auto& d = t->IndexDefs().Add(idx.name, JoinNames(idx.fields, nullptr), options);
    d.DescFields = JoinNames(idx.fields, &idx.descending);
    d.CaseInsFields = JoinNames(idx.fields, &idx.caseInsensitive);
  }
  t->SetAutoIndexes(def.autoIndexes);
  t->SetBLOBBlockSize(def.blobBlockSize);
  t->SetBLOBCompression(static_cast<ll::TCompressionLevel>(def.blobCompression));
  if (!def.password.empty()) {
    t->SetEncrypted(true);
    t->SetPassword(def.password);
  }
  try {
    t->CreateTable();
  } catch (const TarnTblException&) {
    throw;
  } catch (const ll::Exception& e) {
    throw;
  }
  if (def.lastAutoInc >= 0) {
    t->Open();
    t->Cursor().dm->SetLastId(static_cast<int32_t>(def.lastAutoInc));
    t->Close();
  }
}

void TTarnCatalog::DropTable(const TTableLocation& where) {
  auto t = MakeTable(where);
  try {
    t->DeleteTable();
  } catch (const ll::Exception&) {
    RaiseNative(2033, {where.name});
  }
}

void TTarnCatalog::RestructureTable(const TTableLocation& where, const TTableDef& def,
                                    const std::vector<int>& sourceField) {
  auto t = MakeTable(where);
  t->Open();
  auto& defs = t->RestructureFieldDefs();
  defs.Clear();
  for (const auto& f : def.fields) defs.Add(f.name, ToEngine(f.type), f.size, f.required);
  t->Close();
  t->RestructureTable(!def.password.empty(), def.password,
                      static_cast<ll::TCompressionLevel>(def.blobCompression), def.blobBlockSize);
  if (def.lastAutoInc >= 0) {
    t->Open();
    t->Cursor().dm->SetLastId(static_cast<int32_t>(def.lastAutoInc));
    t->Close();
  }
}

TTableDef TTarnCatalog::Describe(const TTableLocation& where) {
  auto t = MakeTable(where);
  t->Open();
  TTableDef def;
  def.name = where.name;
  for (int k = 0; k < t->FieldDefs().Count(); ++k) {
    const auto& d = t->FieldDefs()[k];
    def.fields.push_back({d.Name, FromEngine(d.DataType), d.Size, d.Required});
  }
  for (int k = 0; k < t->IndexDefs().Count(); ++k) {
    const auto& d = t->IndexDefs()[k];
    if (!d.Name.empty() && (d.Name[0] == '@' || d.Name[0] == '$')) continue;
    TIndexDef idx;
    idx.name = d.Name;
    idx.fields = SplitNames(d.Fields);
    auto desc = SplitNames(d.DescFields), nocase = SplitNames(d.CaseInsFields);
    for (const auto& f : idx.fields) {
      idx.descending.push_back(std::any_of(desc.begin(), desc.end(), [&](const std::string& x) {
        return CompareTextNoCase(x, f) == 0;
      }));
      idx.caseInsensitive.push_back(std::any_of(nocase.begin(), nocase.end(), [&](const std::string& x) {
        return CompareTextNoCase(x, f) == 0;
      }));
    }
    idx.primary = (d.Options & ll::ixPrimary) != 0;
    idx.unique = (d.Options & ll::ixUnique) != 0;
    def.indexes.push_back(idx);
  }
  def.lastAutoInc = t->Cursor().dm->LastId();
  t->Close();
  return def;
}

void TTarnCatalog::AddIndex(const TTableLocation& where, const TIndexDef& index) {
  auto t = MakeTable(where);
  ll::TIndexOptions options = 0;
  if (index.primary) options |= ll::ixPrimary;
  if (index.unique) options |= ll::ixUnique;
  t->AddIndex(index.name, JoinNames(index.fields, nullptr), options,
              JoinNames(index.fields, &index.descending),
              JoinNames(index.fields, &index.caseInsensitive));
}

void TTarnCatalog::DeleteIndex(const TTableLocation& where, const std::string& name) {
  MakeTable(where)->DeleteIndex(name);
}

std::vector<std::string> TTarnCatalog::TableNames() {
  TTableLocation any;
  any.name = "$names";
  auto t = MakeTable(any);
  std::vector<std::string> names;
  ll::TTarnDatabase* db = nullptr;
  (void)db;
  ll::TTarnDatabase probe;
  probe.SetSessionName(place_.sessionName);
  probe.SetDatabaseName(place_.databaseName.empty() ? "$tarnsql" : place_.databaseName);
  probe.SetDatabaseFileName(place_.databaseFileName);
  probe.SetInMemory(place_.inMemory);
  probe.SetHandleShared(true);
  probe.Open();
  if (auto* m = probe.Manager(); m && m->FileSystem) {
    std::vector<std::string> files;
    m->FileSystem->FindFiles("*.dat", files);
    for (auto& f : files) {
      if (f.size() > 4) f.resize(f.size() - 4);
      if (!f.empty() && f[0] != '@') names.push_back(f);
    }
  }
  probe.Close();
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) < 0; });
  return names;
}

int64_t TTarnCatalog::LastAutoInc(const TTableLocation& where) {
  auto t = MakeTable(where);
  t->Open();
  int64_t v = t->Cursor().dm->LastId();
  t->Close();
  return v;
}

}  // namespace ll::sql
