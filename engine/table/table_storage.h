// The storage of one table: its data file (".dat") with header, field headers and fixed-size
// records, and for tables with blob fields the blob index (".bif") and blob data (".bdf") files,
// all in one plain file system. The index file (".idx") belongs to the index layer above.
//
// Record numbers run from 0 to RecordCount() - 1 and are physical slots: deleting record n moves
// the last record into slot n, so record numbers are not stable across deletions; ids are.
//
// Durability: every record operation ends with its writes done, in an order that leaves the files
// readable if the writing stops between any two writes: blob blocks, then the blob index (as a
// rule one entry appended to its change log, engine/table/blob_log.h; now and then the whole file
// rewritten), then the record image, then the table header (which holds the record count). A
// log entry cut short is ignored when the file is read. Opening for writing, closing, flushing,
// the end of a bulk load and copies leave the blob index file without a log. An interrupted append
// is invisible after reopening; an interrupted delete is completed on the next open (see
// RepairInterruptedDelete). Only the record being changed can be affected.
//
// Errors: damaged files make Open return a failure with a clear message, never a crash; write
// failures raise ETarnError (or the file layer's ll::Exception) and leave the change counter
// increased so that every view rebuilds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/table/blob_map.h"
#include "engine/table/field_defs.h"
#include "engine/table/record_cache.h"
#include "engine/table/record_layout.h"
#include "engine/table/record_supplier.h"
#include "engine/crypt/tarn_cipher.h"

namespace ll {

struct TTableCreateOptions {
  int32_t blobBlockSize = kDefaultBlobBlockSize;
  TCompressionLevel blobCompression = TCompressionLevel::clNone;
  bool encrypted = false;
  std::string password;
  int capacityHint = 0;  // expected record count; sizes the cache pages
};

// Open results; the dataset layer turns them into its messages.
enum class TOpenResultCode : int {
  orOk = 0,
  orTableMissing = -1,
  orNoPassword = -2,
  orInvalidPassword = -3,
  orFilesMissing = -4,
  orCorruptedBlobHeaders = -5,
  orOther = -6,
};

struct TOpenResult {
  TOpenResultCode code = TOpenResultCode::orOk;
  std::string message;  // the detailed reason (empty on success)
  bool Ok() const { return code == TOpenResultCode::orOk; }
};

struct TOpenOptions {
  bool readOnly = false;
  std::string password;
  bool cacheEnabled = true;
  int capacityHint = 0;
};

struct TBlobIndexFileState {
  int64_t baseBytes = 0;
  int64_t logBytes = 0;
  uint32_t logEntries = 0;
};

// A blob to store together with a record in one operation.
struct TBlobWrite {
  int field = 0;                 // field number of a blob field
  std::string_view bytes;        // empty deletes the blob
};

class TTableStorage {
 public:
  TTableStorage(TAbstractPlainFileSystem& fs, std::string tableName);
  ~TTableStorage();
  TTableStorage(const TTableStorage&) = delete;
  TTableStorage& operator=(const TTableStorage&) = delete;

  // Creates the data file (and blob files when a blob field exists; else deletes stale ones) of a
  // new table, replacing an existing one; the table stays closed. The first ftAutoInc definition
  // names the id column; without one the id column is "id" + a random number that is not a field
  // name. Returns the id column name. Raises ETarnError with the creation texts.
  static std::string Create(TAbstractPlainFileSystem& fs, const std::string& tableName,
                            const std::vector<TFieldDef>& fields,
                            const TTableCreateOptions& options);

  TOpenResult Open(const TOpenOptions& options);
  // Flushes and closes the files. Raises ETarnError when blob and record counts disagree.
  void Close();
  bool IsOpen() const { return dat_ != nullptr; }
  bool ReadOnly() const { return readOnly_; }

  const std::string& TableName() const { return tableName_; }
  TAbstractPlainFileSystem& FileSystem() { return fs_; }
  const TRecordLayout& Layout() const { return layout_; }
  const std::string& IdColumnName() const { return idName_; }
  bool IdColumnVisible() const { return idKind_ == TIdColumnKind::ikVisible; }
  int RecordCount() const { return recordCount_; }
  int32_t LastId() const { return lastId_; }
  uint32_t ChangeCounter() const { return changeCounter_; }
  TCompressionLevel BlobCompression() const { return compression_; }
  int32_t BlobBlockSize() const { return blobs_.BlockSize(); }
  bool Encrypted() const { return encrypted_; }
  bool HasBlobs() const { return layout_.BlobFieldCount() > 0; }
  double FileVersion() const { return version_; }

  // Field definitions as reported after open: stored fields in table order, then the id column
  // as ftAutoInc when it is visible.
  // Built once when the table's layout is read.
  const std::vector<TFieldDef>& FieldDefs() const { return fieldDefs_; }
  // Field number by name, case-insensitive (a hash lookup); the first field of that name, else
  // -1 for the id column; nullopt when absent.
  std::optional<int> FindFieldNo(const std::string& name) const;
  // As FindFieldNo, raising "Error in TTarnDataManager.InternalGetFieldNo - field ... not found!".
  int FieldNo(const std::string& name) const;

  // A new record image: zeros, all fields null, id = last id + 1 (the last id is not changed).
  std::vector<uint8_t> NewRecord() const { return layout_.NewRecord(lastId_ + 1); }

  // The image of record n (valid until the next call on this storage).
  const uint8_t* Record(int n) {
    if (!dat_ || n < 0 || n >= recordCount_) CheckRecordNo(n);  // raises
    return cache_.Get(n, recordCount_);
  }
  // Appends a record; its id becomes the last id when larger. Returns its record number.
  int Append(const uint8_t* image, const std::vector<TBlobWrite>& blobs = {});
  // A hint that `count` records are about to be appended (see TAbstractFile::Reserve).
  void ReserveRecords(int count);
  void Update(int n, const uint8_t* image, const std::vector<TBlobWrite>& blobs = {});
  // Frees the record's blobs and moves the last record into slot n.
  void Delete(int n);

  std::vector<uint8_t> ReadBlob(int n, int field);
  // Original length of a blob without reading it.
  uint32_t BlobLength(int n, int field) const;
  void WriteBlob(int n, int field, std::string_view bytes);

  // Sets the id column's counter (the next new record gets value + 1).
  void SetLastId(int32_t value);
  // Counts a change that is not a record write (index changes); written with the header.
  void IncreaseChangeCounter();

  // When the last record's id equals the id of record n < R - 1, a delete of slot n was cut short
  // after the last record was copied into it: the copy is kept and the last slot dropped.
  // Returns the slot repaired, or -1. Reads every record (the caller does this when the index
  // file is stale anyway).
  int RepairInterruptedDelete();

  // Rewrites the header now (after SetLastId or IncreaseChangeCounter).
  void Flush();
  // An update that keeps the last id changes only the header's change counter, which is read
  // only at open, to decide whether the index file can be trusted; its header waits for the
  // next write of the header, Flush or Close. This writes a header still waiting. The index
  // layer calls it before it writes an index file, so an index file never carries a counter
  // the data file's header has not reached.
  void WritePendingHeader() {
    if (headerPending_) WriteHeader();
  }

  // ---- supplied records ----
  // Gives an open, writable, unencrypted table without records or blob fields `count` records
  // that are not written: record n has the id last id + 1 + n and its image comes from
  // `supplier` whenever the record cache reads it. The last id becomes that of the last record.
  // The records are written to the data file (realised) before anything writes to the table or
  // its header (appends, updates, deletes, blob writes, SetLastId, Flush, copies), and when
  // RealiseSupplied is called. Closing the table while they are still supplied leaves it as it
  // was before Supply, without them: only temporary result tables, thrown away with the query
  // that shows them, are filled this way.
  void Supply(std::shared_ptr<TRecordSupplier> supplier, int count);
  bool Supplied() const { return supplier_ != nullptr; }
  // Writes the supplied records to the data file and lets the supplier go.
  void RealiseSupplied();

  // Listeners told before this table's records change and before it closes (record_supplier.h).
  // A listener is told at most once: it leaves the list when called.
  void AddChangeListener(TRecordChangeListener* listener);
  void RemoveChangeListener(TRecordChangeListener* listener);

  // Writes the open table's data file and, when it has blob fields, its blob files to `to`
  // under `toName` (replacing files of that name), as complete as a close would leave them:
  // pending writes are flushed first and the data file is cut to its records. The index file is
  // the index layer's to write. On failure the copy may be incomplete; the caller deletes it.
  void WriteCopy(TAbstractPlainFileSystem& to, const std::string& toName);

  // Bulk loading (a table being rebuilt that nobody else sees yet): appended records are written
  // in large pieces and the header and blob index when the load ends (SetBulkLoad(false), Flush
  // or Close) instead of after every record operation, which makes each write cost the same
  // whatever the table's size. Until then the files are consistent only up to the last flush,
  // so this is only for tables that are thrown away when the load fails.
  void SetBulkLoad(bool on);

  // How the blob index file stands: its base, the log after it (bytes and entries). Zero for a
  // table without blob fields or a closed one.
  TBlobIndexFileState BlobIndexFileState() const;
  const TBlobMap& BlobMap() const { return blobs_; }

  // File names of this table.
  std::string FileName(const char* ext) const { return tableName_ + ext; }

  // Deletes the table's four files (missing ones are ignored). Raises the fixed texts.
  static void DeleteTableFiles(TAbstractPlainFileSystem& fs, const std::string& tableName);
  static void RenameTableFiles(TAbstractPlainFileSystem& fs, const std::string& oldName,
                               const std::string& newName);
  static bool TableExists(TAbstractPlainFileSystem& fs, const std::string& tableName) {
    return fs.FileExists(tableName + kDataExt);
  }
  // Copies the files of a closed table byte for byte from one file system to another (the four
  // files that exist; a file the source lacks is deleted from the target). The source table
  // must not be open in `from`.
  static void CopyTableFiles(TAbstractPlainFileSystem& from, const std::string& tableName,
                             TAbstractPlainFileSystem& to, const std::string& toName);

 private:
  TOpenResult OpenFiles(const TOpenOptions& options);
  TOpenResult ReadHeaders();
  TOpenResult LoadBlobMap();
  TOpenResult CheckPassword();
  TOpenResult CheckBlobPassword();
  void CloseFiles();
  void LoadRecords(int first, int count, uint8_t* out);
  // Tells the change listeners (each once) and realises supplied records: before any write.
  void BeforeWrite();
  void NotifyListeners();
  using THeaderBytes = std::array<uint8_t, kTableHeaderSize>;
  THeaderBytes HeaderBytes() const;
  // The file form of a record image, in a buffer of this storage that the next call reuses
  // (every record write makes one; none allocates).
  const uint8_t* FileImage(const uint8_t* image);
  // Writes the file image of record n (from FileImage) into its slot; see WholeBlocks.
  void WriteRecord(int n, const uint8_t* fileRec);
  // The bytes of the data file's blocks (TAbstractFile::BlockSize) that record n's slot touches,
  // with fileRec in the slot and the neighbours' images from the record cache, when the file has
  // blocks and the cache holds those neighbours; else nullptr (the slot alone is written).
  // `from` and `size` give the slot on entry and the blocks when bytes are returned.
  const uint8_t* WholeBlocks(int n, const uint8_t* fileRec, int64_t& from, size_t& size);
  // Turns a record image in place into its file form (check area, encryption).
  void SealFileImage(uint8_t* rec) const;
  // Forgets supplied records never written (the table as it was before Supply).
  void DropSupplied();
  int64_t RecordOffset(int n) const { return dataStart_ + int64_t(n) * layout_.RecordSize(); }
  void CheckWritable() const;
  void CheckRecordNo(int n) const;
  // Stores blob bytes into blocks and records runs, lengths and check in the blob header.
  void StoreBlob(int n, int field, std::string_view bytes);
  // Appends the blob changes since the last write to the blob index as one log entry, or
  // rewrites the whole file (see RewriteBlobIndex) when the log has grown too long.
  void WriteBlobIndex();
  // Writes the blob index as a base alone: the file is cut to it and the log is gone. A rewrite
  // the log's length calls for while the table is written stores the base without compressing
  // it (a tenth of the work; the file stays readable as ever); `compress` packs it, as close,
  // flush and open do.
  void RewriteBlobIndex(bool compress = true);
  // RewriteBlobIndex when the file has a log or unwritten changes (close, flush, end of a bulk
  // load, copies).
  void CompactBlobIndex();
  void BuildFieldLookups();
  void WriteHeader();

  TAbstractPlainFileSystem& fs_;
  std::string tableName_;
  TAbstractFile* dat_ = nullptr;
  TAbstractFile* bif_ = nullptr;
  TAbstractFile* bdf_ = nullptr;
  bool readOnly_ = false;

  // Table header.
  int32_t lastId_ = 0;
  std::string idName_;
  int recordCount_ = 0;
  double version_ = kTableFormatVersion;
  TIdColumnKind idKind_ = TIdColumnKind::ikHidden;
  TCompressionLevel compression_ = TCompressionLevel::clNone;
  bool encrypted_ = false;
  uint32_t changeCounter_ = 0;
  int64_t dataStart_ = kTableHeaderSize;

  TRecordLayout layout_;
  TBlobMap blobs_;
  bool blobsDirty_ = false;
  // The blob index file: end of its base, end of its log, the base's Adler-32, the entries in the
  // log, and whether the next write must rewrite it whole.
  int64_t bifBaseEnd_ = 0;
  int64_t bifLogEnd_ = 0;
  uint32_t bifAdler_ = 0;
  uint32_t bifEntries_ = 0;
  bool bifRewrite_ = false;
  bool bifStored_ = false;  // the base was written without compression
  std::vector<TFieldDef> fieldDefs_;
  std::unordered_map<std::string, int> fieldNumbers_;  // by NameKey
  bool bulkLoad_ = false;
  bool modified_ = false;  // something was written since open (Close then syncs the files)
  std::vector<uint8_t> bulkPending_;  // appended record images not yet written
  int bulkFirst_ = 0;                 // record number of the first of them
  void FlushBulk();
  std::string password_;
  std::shared_ptr<const TTarnKey> cipher_;
  TRecordCache cache_;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> fileImage_;  // FileImage's buffer
  std::vector<uint8_t> blocks_;     // WholeBlocks' buffer
  THeaderBytes header_{};           // the header last written (WriteHeader)
  bool headerBuilt_ = false;        // header_ holds this opening's header
  bool headerPending_ = false;      // the change counter moved since the header was written
  std::shared_ptr<TRecordSupplier> supplier_;
  int32_t suppliedFirstId_ = 0;  // id of supplied record 0
  int32_t lastIdBeforeSupply_ = 0;
  std::vector<TRecordChangeListener*> listeners_;
};

}  // namespace ll
