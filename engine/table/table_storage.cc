#include "engine/table/table_storage.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/crypt/checksums.h"
#include "engine/crypt/compression.h"
#include "engine/table/blob_log.h"
#include "engine/table/byte_io.h"
#include "engine/table/storage_io.h"
#include "engine/table/table_errors.h"
#include "engine/table/table_messages.h"

namespace ll {

using namespace bytes;

namespace {

std::string TwoDecimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

int64_t PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return int64_t{1} << 30;
  return int64_t{pages} * size;
}

}  // namespace

TTableStorage::TTableStorage(TAbstractPlainFileSystem& fs, std::string tableName)
    : fs_(fs), tableName_(std::move(tableName)) {}

TTableStorage::~TTableStorage() {
  try {
    Close();
  } catch (...) {
    CloseFiles();
  }
}

// ---- creation ---------------------------------------------------------------------------------

std::string TTableStorage::Create(TAbstractPlainFileSystem& fs, const std::string& tableName,
                                  const std::vector<TFieldDef>& fields,
                                  const TTableCreateOptions& options) {
  std::vector<TFieldInfo> stored;
  std::string idName;
  bool visibleId = false;
  for (const auto& def : fields) {
    CheckFieldName(def.name);
    for (const auto& other : stored)
      if (SameText(other.name, def.name) && !IsBlobStoredType(def.type))
        throw ETarnError("Error in TTarnDataManager.CreateTable - duplicate field name \"" +
                         def.name + "\"!");
    if (def.type == TFieldType::ftAutoInc && !visibleId) {
      visibleId = true;
      idName = def.name;
      continue;
    }
    TFieldInfo info;
    info.name = def.name;
    info.type = def.type == TFieldType::ftAutoInc ? TFieldType::ftInteger : def.type;
    info.storedSize = StoredSizeOf(TFieldDef{def.name, info.type, def.size, def.required});
    info.required = def.required;
    stored.push_back(info);
  }
  if (options.blobBlockSize < 1)
    throw ETarnError("TTarnDataSet.InternalCreateTable - BlobBlockSize must be > 0");
  if (!visibleId) {
    std::random_device rd;
    std::mt19937 gen(rd());
    for (;;) {
      idName = "id" + std::to_string(gen() % 1000000000u);
      bool clash = false;
      for (const auto& f : stored) clash = clash || SameText(f.name, idName);
      if (!clash) break;
    }
  }
  TRecordLayout layout(stored);

  std::vector<uint8_t> head(kTableHeaderSize + size_t(kFieldHeaderSize) * stored.size(), 0);
  PutShortString(head.data() + kHdrIdColumnName, kNameFieldSize, idName);
  PutI32(head.data() + kHdrFieldCount, int32_t(stored.size()));
  PutF64(head.data() + kHdrVersion, kTableFormatVersion);
  head[kHdrIdColumnKind] =
      uint8_t(visibleId ? TIdColumnKind::ikVisible : TIdColumnKind::ikHidden);
  head[kHdrBlobCompression] = uint8_t(options.blobCompression);
  head[kHdrEncrypted] = options.encrypted ? 1 : 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    uint8_t* fh = head.data() + kTableHeaderSize + i * kFieldHeaderSize;
    PutShortString(fh + kFhName, kNameFieldSize, stored[i].name);
    fh[kFhType] = uint8_t(stored[i].type);
    PutI32(fh + kFhSize, stored[i].storedSize);
    fh[kFhRequired] = stored[i].required ? 1 : 0;
  }

  auto create = [&](const std::string& file) {
    try {
      return fs.OpenFile(file, true, true, false);
    } catch (const Exception&) {
      throw ETarnError(msg::OpenFileFailed(file, true, false));
    }
  };
  TAbstractFile* dat = create(tableName + kDataExt);
  try {
    dat->WriteBuffer(head.data(), int64_t(head.size()));
    dat->Flush();
  } catch (...) {
    fs.CloseFile(dat);
    throw;
  }
  fs.CloseFile(dat);
  if (layout.BlobFieldCount() > 0) {
    TBlobMap map(options.blobBlockSize, layout.BlobFieldCount());
    std::vector<uint8_t> bif = map.FileBytes();
    TAbstractFile* f = create(tableName + kBlobIndexExt);
    try {
      f->WriteBuffer(bif.data(), int64_t(bif.size()));
    } catch (...) {
      fs.CloseFile(f);
      throw;
    }
    fs.CloseFile(f);
    fs.CloseFile(create(tableName + kBlobDataExt));
  } else {
    fs.DeleteFile(tableName + kBlobIndexExt);
    fs.DeleteFile(tableName + kBlobDataExt);
  }
  return idName;
}

// ---- opening ----------------------------------------------------------------------------------

TOpenResult TTableStorage::Open(const TOpenOptions& options) {
  if (IsOpen()) return {};
  readOnly_ = options.readOnly;
  password_ = options.password;
  headerBuilt_ = false;
  TOpenResult r;
  try {
    r = OpenFiles(options);
    if (r.Ok()) r = ReadHeaders();
    if (r.Ok()) r = CheckPassword();
    if (r.Ok()) {
      int64_t budget = PhysicalMemory() / 3;
      int64_t tableBytes = int64_t(recordCount_) * layout_.RecordSize();
      int hint = options.capacityHint;
      // Pages of about 16 KB: a cold binary search then reads little more than it probes.
      int pageRecords = hint > 0 ? hint / 3 + 1 : std::max(1, 16384 / layout_.RecordSize());
      cache_.Configure(layout_.RecordSize(), pageRecords,
                       options.cacheEnabled && tableBytes <= budget, budget,
                       [this](int first, int count, uint8_t* out) {
                         LoadRecords(first, count, out);
                       });
      r = LoadBlobMap();
      if (r.Ok()) r = CheckBlobPassword();
      if (r.Ok() && !readOnly_ && HasBlobs() && bifRewrite_) RewriteBlobIndex();
    }
  } catch (const std::exception& e) {
    r = {TOpenResultCode::orOther, e.what()};
  }
  if (!r.Ok()) {
    CloseFiles();
    return r;
  }
  return r;
}

TOpenResult TTableStorage::OpenFiles(const TOpenOptions& options) {
  std::string datName = FileName(kDataExt);
  if (!fs_.FileExists(datName))
    return {TOpenResultCode::orTableMissing, "table \"" + tableName_ + "\" does not exist."};
  auto open = [&](const std::string& name, TAbstractFile*& out) -> bool {
    try {
      out = fs_.OpenFile(name, false, true, readOnly_);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!open(datName, dat_))
    return {TOpenResultCode::orFilesMissing, msg::OpenFileFailed(datName, false, readOnly_)};
  return {};
}

TOpenResult TTableStorage::ReadHeaders() {
  int64_t fileSize = dat_->Size();
  if (fileSize < kTableHeaderSize)
    return {TOpenResultCode::orOther, msg::Damaged(tableName_, "the table header is incomplete")};
  uint8_t h[kTableHeaderSize];
  ReadAt(dat_, 0, h, sizeof h);
  double v = GetF64(h + kHdrVersion);
  if (!(v >= 1.0) || !(v <= kTableFormatVersion)) {
    double old = GetF64(h + kHdrOldVersion);
    if (old >= 1.0 && old < kTableFormatVersion) v = old;
  }
  if (!(v >= 1.0)) {
    return {TOpenResultCode::orOther, msg::InvalidOldVersion(std::isnan(v) ? "NAN" : TwoDecimals(v))};
  }
  if (v > kTableFormatVersion + 1e-9)
    return {TOpenResultCode::orOther,
            msg::InvalidNewVersion(tableName_, TwoDecimals(v), TwoDecimals(kEngineVersion))};
  if (v < kTableFormatVersion - 1e-9) {
    if (readOnly_) return {TOpenResultCode::orOther, msg::kConvertReadOnly};
    return {TOpenResultCode::orOther,
            "Error in TTarnDataManager.ConvertToCurrentTable - tables of version " +
                TwoDecimals(v) + " cannot be converted."};
  }
  version_ = v;
  lastId_ = GetI32(h + kHdrLastId);
  idName_ = GetShortString(h + kHdrIdColumnName, kNameFieldSize);
  int32_t fieldCount = GetI32(h + kHdrFieldCount);
  int32_t records = GetI32(h + kHdrRecordCount);
  uint8_t kind = h[kHdrIdColumnKind];
  uint8_t level = h[kHdrBlobCompression];
  changeCounter_ = GetU32(h + kHdrChangeCounter);
  if (kind != uint8_t(TIdColumnKind::ikVisible) && kind != uint8_t(TIdColumnKind::ikHidden))
    return {TOpenResultCode::orOther, msg::Damaged(tableName_, "unknown id column kind")};
  if (level > 3 || h[kHdrEncrypted] > 1)
    return {TOpenResultCode::orOther, msg::Damaged(tableName_, "invalid table flags")};
  if (fieldCount < 0 || records < 0 ||
      kTableHeaderSize + int64_t(fieldCount) * kFieldHeaderSize > fileSize)
    return {TOpenResultCode::orOther, msg::Damaged(tableName_, "invalid field or record count")};
  idKind_ = TIdColumnKind(kind);
  compression_ = TCompressionLevel(level);
  encrypted_ = h[kHdrEncrypted] == 1;

  std::vector<uint8_t> fh(size_t(fieldCount) * kFieldHeaderSize);
  if (!fh.empty()) ReadAt(dat_, kTableHeaderSize, fh.data(), fh.size());
  std::vector<TFieldInfo> fields(fieldCount);
  int64_t total = 0;
  for (int i = 0; i < fieldCount; ++i) {
    const uint8_t* p = fh.data() + size_t(i) * kFieldHeaderSize;
    TFieldInfo& f = fields[i];
    f.name = GetShortString(p + kFhName, kNameFieldSize);
    f.type = TFieldType(p[kFhType]);
    f.storedSize = GetI32(p + kFhSize);
    f.required = p[kFhRequired] != 0;
    bool sizeOk = false;
    if (IsStorableType(f.type)) {
      switch (f.type) {
        case TFieldType::ftString: sizeOk = f.storedSize >= 1; break;
        case TFieldType::ftWideString: sizeOk = f.storedSize >= 2; break;
        case TFieldType::ftBytes: sizeOk = f.storedSize >= 1; break;
        default: sizeOk = f.storedSize == StoredSizeOf(TFieldDef{f.name, f.type, 0, false});
      }
    }
    if (f.name.empty() || !sizeOk || f.storedSize > (1 << 26))
      return {TOpenResultCode::orOther,
              msg::Damaged(tableName_, "field header " + std::to_string(i) + " is invalid")};
    total += f.storedSize;
    if (total > (1 << 26))
      return {TOpenResultCode::orOther, msg::Damaged(tableName_, "records are too large")};
  }
  layout_ = TRecordLayout(std::move(fields));
  BuildFieldLookups();
  dataStart_ = kTableHeaderSize + int64_t(fieldCount) * kFieldHeaderSize;
  int64_t expected = dataStart_ + int64_t(records) * layout_.RecordSize();
  if (fileSize < expected)
    return {TOpenResultCode::orOther,
            msg::Damaged(tableName_, "the data file is shorter than its " +
                                         std::to_string(records) + " records")};
  recordCount_ = records;
  // A data file longer than its records (an append cut short) is cut back.
  if (fileSize > expected && !readOnly_) dat_->SetSize(expected);
  return {};
}

TOpenResult TTableStorage::LoadBlobMap() {
  int k = layout_.BlobFieldCount();
  if (k == 0) {
    blobs_ = TBlobMap(kDefaultBlobBlockSize, 0);
    blobs_.Resize(recordCount_);
    return {};
  }
  auto open = [&](const char* ext, TAbstractFile*& out) {
    try {
      out = fs_.OpenFile(FileName(ext), false, true, readOnly_);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!open(kBlobIndexExt, bif_) || !open(kBlobDataExt, bdf_))
    return {TOpenResultCode::orFilesMissing,
            "table \"" + tableName_ + "\" does not exist or some files of table are missed or locked."};
  std::vector<uint8_t> file(size_t(bif_->Size()));
  if (!file.empty()) ReadAt(bif_, 0, file.data(), file.size());
  // A rewrite stopped part way leaves its copy of the new index at the end (blob_log.h).
  size_t copyAt = 0, copySize = 0;
  const bool fromCopy = FindBlobIndexCopy(file, copyAt, copySize);
  if (fromCopy)
    file = std::vector<uint8_t>(file.begin() + std::ptrdiff_t(copyAt),
                                file.begin() + std::ptrdiff_t(copyAt + copySize));
  std::string error;
  bool decompressFailed = false;
  TBlobMap map;
  TBlobFileLayout where;
  if (!TBlobMap::FromFileBytes(file, map, error, decompressFailed, &where)) {
    return {TOpenResultCode::orCorruptedBlobHeaders,
            decompressFailed ? msg::BlobHeadersCorrupted(tableName_)
                             : msg::Damaged(tableName_, error)};
  }
  if (map.FieldsPerRecord() != k)
    return {TOpenResultCode::orCorruptedBlobHeaders,
            msg::Damaged(tableName_, "blob field count differs from the field headers")};
  blobs_ = std::move(map);
  bifBaseEnd_ = int64_t(where.baseEnd);
  bifLogEnd_ = int64_t(where.logEnd);
  bifAdler_ = where.baseAdler;
  bifEntries_ = where.entries;
  // A log, or bytes after the base that are not one (a torn entry, an older file's tail): the
  // file is rewritten as a base alone when it is opened for writing.
  bifRewrite_ = fromCopy || file.size() != where.baseEnd;
  // A base no smaller than its image was stored uncompressed by a rewrite during writing (and
  // the close that packs it did not come): the next close packs it.
  bifStored_ = where.baseEnd >= 4 + size_t(GetU32(file.data()));
  int64_t blockSize = blobs_.BlockSize();
  blobs_.SetEndBlock(uint32_t(std::min<int64_t>((bdf_->Size() + blockSize - 1) / blockSize,
                                                0xFFFFFFFFll)));
  // An append cut short leaves headers of a record the data file does not count: drop them.
  // Fewer headers than records only comes from damage; the records get empty blobs.
  // One header fewer than records: a delete was cut short after the blob index was written.
  if (blobs_.RecordCount() == recordCount_ - 1) RepairInterruptedDelete();
  if (blobs_.RecordCount() != recordCount_) {
    blobs_.Resize(recordCount_);
    blobsDirty_ = true;
  }
  return {};
}

TOpenResult TTableStorage::CheckPassword() {
  if (!encrypted_) return {};
  if (password_.empty())
    return {TOpenResultCode::orNoPassword, "TTarnDataset.OpenTable - no password specified."};
  cipher_ = KeyForText(password_);
  // Without plain fields the record check covers no bytes and would accept any password; the
  // blobs are checked instead once their headers are loaded.
  if (recordCount_ == 0 || layout_.FieldAreaSize() == 0) return {};
  std::vector<uint8_t> rec(layout_.RecordSize());
  ReadAt(dat_, RecordOffset(0), rec.data(), rec.size());
  cipher_->Decrypt(rec.data(), layout_.FieldAreaSize());
  std::string stored = GetShortString(rec.data() + layout_.CheckOffset(), kRecordCheckSize);
  if (stored != RecordCheck(rec.data(), layout_.FieldAreaSize())) {
    cipher_.reset();
    return {TOpenResultCode::orInvalidPassword, "TTarnDataset.OpenTable - invalid password."};
  }
  return {};
}

// A table whose fields are all blobs: the first stored blob must decrypt to its own check. A
// table without any stored blob carries nothing to check the password against and opens.
TOpenResult TTableStorage::CheckBlobPassword() {
  if (!encrypted_ || layout_.FieldAreaSize() > 0 || !HasBlobs()) return {};
  for (int n = 0; n < recordCount_; ++n) {
    for (int f = 0; f < layout_.FieldCount(); ++f) {
      int slot = layout_.Field(f).blobSlot;
      if (slot < 0) continue;
      const TBlobHeader& h = blobs_.Header(n, slot);
      if (h.Empty() || h.originalLength == 0) continue;
      try {
        ReadBlob(n, f);
      } catch (const ETarnError&) {
        cipher_.reset();
        return {TOpenResultCode::orInvalidPassword, "TTarnDataset.OpenTable - invalid password."};
      }
      return {};
    }
  }
  return {};
}

void TTableStorage::CloseFiles() {
  if (dat_) fs_.CloseFile(dat_);
  if (bif_) fs_.CloseFile(bif_);
  if (bdf_) fs_.CloseFile(bdf_);
  dat_ = bif_ = bdf_ = nullptr;
  cache_.Clear();
  cipher_.reset();
  blobsDirty_ = false;
  bulkLoad_ = false;
  bulkPending_.clear();
  modified_ = false;
  headerBuilt_ = false;
  headerPending_ = false;
  bifBaseEnd_ = bifLogEnd_ = 0;
  bifEntries_ = 0;
  bifRewrite_ = false;
  bifStored_ = false;
}

void TTableStorage::Close() {
  if (!IsOpen()) return;
  // A listener that fails has lost its copy; the others are told and the table closes.
  while (!listeners_.empty()) {
    try {
      NotifyListeners();
    } catch (...) {
      // Listeners hold copies made from this table (record caches); the table's own data is
      // untouched, and a failing listener drops its copy.
    }
  }
  if (supplier_) DropSupplied();  // never written: the file holds the table as before Supply
  if (HasBlobs() && blobs_.RecordCount() != recordCount_) {
    CloseFiles();
    throw ETarnError(msg::kCloseBlobCount);
  }
  try {
    if (!readOnly_) {
      if (bulkLoad_) SetBulkLoad(false);
      WritePendingHeader();
      CompactBlobIndex();
      int64_t expected = RecordOffset(recordCount_);
      if (dat_->Size() != expected) dat_->SetSize(expected);
      if (modified_) {
        dat_->Flush();
        if (bif_) bif_->Flush();
        if (bdf_) bdf_->Flush();
      }
    }
  } catch (...) {
    CloseFiles();
    throw ETarnError(msg::kCloseFlushFailed);
  }
  CloseFiles();
}

// ---- schema -----------------------------------------------------------------------------------

namespace {

// The key under which SameText finds a name.
std::string NameKey(const std::string& name) { return FoldedText(name); }

}  // namespace

void TTableStorage::BuildFieldLookups() {
  fieldDefs_.clear();
  fieldNumbers_.clear();
  fieldNumbers_.reserve(size_t(layout_.FieldCount()) + 1);
  for (int i = 0; i < layout_.FieldCount(); ++i) {
    const TFieldInfo& f = layout_.Field(i);
    fieldDefs_.push_back({f.name, f.type, ReportedSizeOf(f.type, f.storedSize), f.required});
    fieldNumbers_.emplace(NameKey(f.name), i);  // the first of equal names wins
  }
  if (IdColumnVisible()) fieldDefs_.push_back({idName_, TFieldType::ftAutoInc, 0, false});
  fieldNumbers_.emplace(NameKey(idName_), -1);
}

std::optional<int> TTableStorage::FindFieldNo(const std::string& name) const {
  auto it = fieldNumbers_.find(NameKey(name));
  if (it == fieldNumbers_.end()) return std::nullopt;
  return it->second;
}

int TTableStorage::FieldNo(const std::string& name) const {
  auto n = FindFieldNo(name);
  if (!n) throw ETarnError(msg::FieldNotFound(name));
  return *n;
}

// ---- records ----------------------------------------------------------------------------------

void TTableStorage::FlushBulk() {
  if (bulkPending_.empty()) return;
  std::vector<uint8_t> pending;
  pending.swap(bulkPending_);
  WriteAt(dat_, RecordOffset(bulkFirst_), pending.data(), pending.size());
}

void TTableStorage::SetBulkLoad(bool on) {
  if (on == bulkLoad_) return;
  bulkLoad_ = on;
  if (on || !IsOpen() || readOnly_) return;
  RealiseSupplied();
  FlushBulk();
  CompactBlobIndex();
  WriteHeader();
}

void TTableStorage::LoadRecords(int first, int count, uint8_t* out) {
  if (supplier_) {
    supplier_->Supply(first, count, suppliedFirstId_, out);
    return;
  }
  if (!bulkPending_.empty() && first + count > bulkFirst_) FlushBulk();
  size_t s = size_t(layout_.RecordSize());
  ReadAt(dat_, RecordOffset(first), out, s * count);
  if (encrypted_) {
    if (!cipher_) throw ETarnError(msg::kCryptBufferNil);
    for (int i = 0; i < count; ++i) {
      uint8_t* rec = out + i * s;
      cipher_->Decrypt(rec, layout_.FieldAreaSize());
      std::string stored = GetShortString(rec + layout_.CheckOffset(), kRecordCheckSize);
      if (stored != RecordCheck(rec, layout_.FieldAreaSize()))
        throw ETarnError(msg::kCryptCrcDecoding);
    }
  }
  // Bytes no writer produces (a damaged page whose checksum still matched, or a page of another
  // place) are refused rather than handed over as values.
  for (int i = 0; i < count; ++i)
    if (!layout_.Plausible(out + i * s, !encrypted_))
      throw ETarnError(msg::Damaged(tableName_, "record " + std::to_string(first + i) +
                                                    " holds values no record can hold"));
}

void TTableStorage::CheckWritable() const {
  if (!IsOpen()) throw ETarnError("Error in TTarnDataManager - table is not opened.");
  if (readOnly_) throw ETarnError("Error in TTarnDataManager - table is read only.");
}

void TTableStorage::CheckRecordNo(int n) const {
  if (!IsOpen()) throw ETarnError("Error in TTarnDataManager - table is not opened.");
  if (n < 0 || n >= recordCount_)
    throw ETarnError("Error in TTarnDataManager - invalid record number " + std::to_string(n));
}

const uint8_t* TTableStorage::FileImage(const uint8_t* image) {
  fileImage_.assign(image, image + layout_.RecordSize());
  SealFileImage(fileImage_.data());
  return fileImage_.data();
}

// A write that covers only part of a disk file's block makes the system read the rest of the
// block from the disk first when its copy has left memory, as copies of blocks nobody read for a
// while do. The record cache holds the records while the table is open, so the system's copies
// of them go cold; a record written on its own then waits for a disk read. Written with its
// neighbours over whole blocks, it does not.
void TTableStorage::WriteRecord(int n, const uint8_t* fileRec) {
  int64_t from = RecordOffset(n);
  size_t size = size_t(layout_.RecordSize());
  const uint8_t* bytes = WholeBlocks(n, fileRec, from, size);
  WriteAt(dat_, from, bytes ? bytes : fileRec, size);
}

const uint8_t* TTableStorage::WholeBlocks(int n, const uint8_t* fileRec, int64_t& from,
                                          size_t& size) {
  const int64_t block = dat_->BlockSize();
  if (block <= 0) return nullptr;
  const int64_t s = layout_.RecordSize();
  const int64_t start = from / block * block;
  const int64_t end = (from + s + block - 1) / block * block;
  // Blocks shared with the field headers or reaching past the last record are written in part,
  // as are the records of an encrypted table (each neighbour would be encrypted again).
  if (encrypted_ || start < dataStart_ || end > RecordOffset(recordCount_)) return nullptr;
  const int first = int((start - dataStart_) / s), last = int((end - 1 - dataStart_) / s);
  blocks_.resize(size_t(end - start));
  for (int k = first; k <= last; ++k) {
    const uint8_t* image = k == n ? fileRec : cache_.Held(k);
    if (!image) return nullptr;
    const int64_t at = RecordOffset(k);
    const int64_t lo = std::max(at, start), hi = std::min(at + s, end);
    std::memcpy(blocks_.data() + (lo - start), image + (lo - at), size_t(hi - lo));
    // A neighbour's check area is written as SealFileImage leaves it: zeros.
    const int64_t check = at + layout_.CheckOffset();
    if (k != n && hi > check) std::memset(blocks_.data() + (std::max(lo, check) - start), 0,
                                          size_t(hi - std::max(lo, check)));
  }
  from = start;
  size = blocks_.size();
  return blocks_.data();
}

void TTableStorage::SealFileImage(uint8_t* rec) const {
  std::memset(rec + layout_.CheckOffset(), 0, size_t(layout_.RecordSize() - layout_.CheckOffset()));
  if (encrypted_) {
    if (!cipher_) throw ETarnError(msg::kCryptBufferNil);
    PutShortString(rec + layout_.CheckOffset(), kRecordCheckSize,
                   RecordCheck(rec, layout_.FieldAreaSize()));
    cipher_->Encrypt(rec, layout_.FieldAreaSize());
  }
}

TTableStorage::THeaderBytes TTableStorage::HeaderBytes() const {
  THeaderBytes h{};
  PutI32(h.data() + kHdrLastId, lastId_);
  PutShortString(h.data() + kHdrIdColumnName, kNameFieldSize, idName_);
  PutI32(h.data() + kHdrFieldCount, layout_.FieldCount());
  PutI32(h.data() + kHdrRecordCount, recordCount_);
  PutF64(h.data() + kHdrVersion, kTableFormatVersion);
  h[kHdrIdColumnKind] = uint8_t(idKind_);
  h[kHdrBlobCompression] = uint8_t(compression_);
  h[kHdrEncrypted] = encrypted_ ? 1 : 0;
  h[kHdrCounterCopy] = uint8_t(changeCounter_);
  PutU32(h.data() + kHdrChangeCounter, changeCounter_);
  return h;
}

void TTableStorage::WriteHeader() {
  modified_ = true;
  headerPending_ = false;
  // Only the last id, the record count and the change counter change while the table is open:
  // the header is built once per opening and those fields are set again before each write.
  if (!headerBuilt_) {
    header_ = HeaderBytes();
    headerBuilt_ = true;
  } else {
    PutI32(header_.data() + kHdrLastId, lastId_);
    PutI32(header_.data() + kHdrRecordCount, recordCount_);
    header_[kHdrCounterCopy] = uint8_t(changeCounter_);
    PutU32(header_.data() + kHdrChangeCounter, changeCounter_);
  }
  WriteAt(dat_, 0, header_.data(), header_.size());
}

// ---- supplied records -------------------------------------------------------------------------

void TTableStorage::Supply(std::shared_ptr<TRecordSupplier> supplier, int count) {
  CheckWritable();
  if (encrypted_ || HasBlobs() || recordCount_ != 0 || supplier_ || bulkLoad_ || !supplier)
    throw ETarnError("Error in TTarnDataManager - records cannot be supplied to table " +
                     tableName_);
  if (count <= 0) return;
  lastIdBeforeSupply_ = lastId_;
  suppliedFirstId_ = lastId_ + 1;
  supplier_ = std::move(supplier);
  recordCount_ = count;
  lastId_ += count;
  ++changeCounter_;
}

void TTableStorage::RealiseSupplied() {
  if (!supplier_) return;
  // From here on records are read from the file; the supplier goes when this ends.
  std::shared_ptr<TRecordSupplier> supplier = std::move(supplier_);
  const size_t s = size_t(layout_.RecordSize());
  const int batch = std::max(1, int((size_t(1) << 18) / s));
  std::vector<uint8_t> images(size_t(batch) * s);
  try {
    dat_->Reserve(RecordOffset(recordCount_));
    for (int first = 0; first < recordCount_; first += batch) {
      int count = std::min(batch, recordCount_ - first);
      supplier->Supply(first, count, suppliedFirstId_, images.data());
      for (int i = 0; i < count; ++i) SealFileImage(images.data() + size_t(i) * s);
      WriteAt(dat_, RecordOffset(first), images.data(), size_t(count) * s);
    }
    WriteHeader();
  } catch (...) {
    // What could not be written is lost to the table, as a failed append would be.
    DropSupplied();
    ++changeCounter_;
    throw;
  }
}

void TTableStorage::DropSupplied() {
  supplier_.reset();
  recordCount_ = 0;
  lastId_ = lastIdBeforeSupply_;
  cache_.Clear();
}

void TTableStorage::AddChangeListener(TRecordChangeListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TTableStorage::RemoveChangeListener(TRecordChangeListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void TTableStorage::NotifyListeners() {
  // Each is taken off before being told; one may take others off on the way.
  while (!listeners_.empty()) {
    TRecordChangeListener* l = listeners_.back();
    listeners_.pop_back();
    l->BeforeRecordsChange();
  }
}

void TTableStorage::BeforeWrite() {
  NotifyListeners();
  RealiseSupplied();
}

void TTableStorage::ReserveRecords(int count) {
  if (dat_ && !readOnly_ && count > 0) dat_->Reserve(RecordOffset(recordCount_ + count));
}

int TTableStorage::Append(const uint8_t* image, const std::vector<TBlobWrite>& blobs) {
  CheckWritable();
  RealiseSupplied();  // the records before it are kept as they are: nobody is told
  ++changeCounter_;
  int n = recordCount_;
  const size_t size = size_t(layout_.RecordSize());
  const uint8_t* fileRec = FileImage(image);
  int32_t id = layout_.Id(image);
  if (HasBlobs()) {
    blobs_.AppendRecord();
    try {
      for (const auto& b : blobs) StoreBlob(n, b.field, b.bytes);
      WriteBlobIndex();
    } catch (...) {
      blobs_.Resize(recordCount_);
      blobsDirty_ = true;
      throw;
    }
  }
  if (bulkLoad_) {
    if (bulkPending_.empty()) bulkFirst_ = n;
    bulkPending_.insert(bulkPending_.end(), fileRec, fileRec + size);
    if (id > lastId_) lastId_ = id;
    recordCount_ = n + 1;
    cache_.Put(n, image);
    if (bulkPending_.size() >= (size_t(1) << 20)) FlushBulk();
    return n;
  }
  WriteAt(dat_, RecordOffset(n), fileRec, size);
  if (id > lastId_) lastId_ = id;
  recordCount_ = n + 1;
  cache_.Put(n, image);
  try {
    WriteHeader();
  } catch (...) {
    recordCount_ = n;
    cache_.Truncate(n);
    if (HasBlobs()) {
      blobs_.Resize(n);
      blobsDirty_ = true;
    }
    throw;
  }
  return n;
}

void TTableStorage::Update(int n, const uint8_t* image, const std::vector<TBlobWrite>& blobs) {
  CheckWritable();
  BeforeWrite();
  FlushBulk();
  CheckRecordNo(n);
  ++changeCounter_;
  const uint8_t* fileRec = FileImage(image);
  if (HasBlobs() && !blobs.empty()) {
    for (const auto& b : blobs) StoreBlob(n, b.field, b.bytes);
    WriteBlobIndex();
  }
  cache_.Put(n, image);
  WriteRecord(n, fileRec);
  int32_t id = layout_.Id(image);
  if (id > lastId_) {
    lastId_ = id;
    WriteHeader();
    return;
  }
  // Only the change counter moved: one write of the record instead of two per update.
  modified_ = true;
  headerPending_ = true;
}

void TTableStorage::Delete(int n) {
  CheckWritable();
  BeforeWrite();
  FlushBulk();
  CheckRecordNo(n);
  ++changeCounter_;
  int last = recordCount_ - 1;
  if (n != last) {
    // Copy first: the last record is never absent from the file, at worst present twice.
    std::vector<uint8_t> moved(cache_.Get(last, recordCount_),
                               cache_.Get(last, recordCount_) + layout_.RecordSize());
    WriteRecord(n, FileImage(moved.data()));
    cache_.Put(n, moved.data());
  }
  if (HasBlobs()) {
    blobs_.MoveLastInto(n);
    WriteBlobIndex();
  } else {
    blobs_.MoveLastInto(n);
  }
  recordCount_ = last;
  cache_.Truncate(last);
  WriteHeader();
  // The file is not cut here: shortening a file costs the file system far more than the writes
  // of a delete. The header's record count is what counts; the bytes past the last record are
  // cut by Flush and Close, and an open cuts back a file left longer by a stop on the way.
}

int TTableStorage::RepairInterruptedDelete() {
  if (!IsOpen() || recordCount_ < 2) return -1;
  int last = recordCount_ - 1;
  // An image stays valid only until the next record is read: the last one is copied.
  const uint8_t* lastImage = Record(last);
  const std::vector<uint8_t> moved(lastImage, lastImage + layout_.FieldAreaSize() + kIdSize);
  int32_t lastId = layout_.Id(moved.data());
  for (int n = 0; n < last; ++n) {
    const uint8_t* image = Record(n);
    if (layout_.Id(image) != lastId) continue;
    if (std::memcmp(image, moved.data(), moved.size()) != 0) continue;
    // The copy in slot n is the moved record; finish the delete without touching slot n.
    BeforeWrite();
    // The blob index may already have been written for this delete (one header fewer).
    if (HasBlobs() && blobs_.RecordCount() == recordCount_) blobs_.MoveLastInto(n);
    else if (HasBlobs() && blobs_.RecordCount() != last) blobs_.Resize(last);
    recordCount_ = last;
    cache_.Truncate(last);
    if (!readOnly_) {
      ++changeCounter_;
      if (HasBlobs()) WriteBlobIndex();
      WriteHeader();
      dat_->SetSize(RecordOffset(recordCount_));
    } else {
      blobsDirty_ = HasBlobs();
    }
    return n;
  }
  return -1;
}

void TTableStorage::SetLastId(int32_t value) {
  CheckWritable();
  RealiseSupplied();
  lastId_ = value;
  ++changeCounter_;
  WriteHeader();
}

void TTableStorage::IncreaseChangeCounter() {
  if (!IsOpen()) return;
  if (!readOnly_) RealiseSupplied();
  ++changeCounter_;
  if (!readOnly_) WriteHeader();
}

void TTableStorage::Flush() {
  if (!IsOpen() || readOnly_) return;
  RealiseSupplied();
  FlushBulk();
  bool bulk = bulkLoad_;
  bulkLoad_ = false;
  CompactBlobIndex();
  bulkLoad_ = bulk;
  WriteHeader();
  int64_t expected = RecordOffset(recordCount_);
  if (dat_->Size() > expected) dat_->SetSize(expected);  // records deleted since the last cut
  dat_->Flush();
  if (bif_) bif_->Flush();
  if (bdf_) bdf_->Flush();
}

}  // namespace ll
