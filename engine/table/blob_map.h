// The blob index of a table: block size, the blob headers of every record and the free runs of
// the blob data file, as kept in memory and stored (zlib level 1, or stored deflate blocks for a
// base rewritten while the table is written) in the ".bif" file.
//
// Image: 24-byte blob file header (block size, free run count, blob fields per record K, record
// count, version 4.5); 32-byte blob headers, K per record in record order; the run lists of every
// blob in header order (8 bytes per run: first block, block count); the free runs. The ".bif"
// file is a 4-byte image length followed by the zlib stream of the image (the base), optionally
// followed by change-log entries (engine/table/blob_log.h) that bring the base up to date.
//
// The map remembers which blob headers changed since ClearChanges (a header taken for editing,
// headers added by AppendRecord or Resize, a header filled by MoveLastInto), so that one log entry
// can carry just those.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ll {

struct TBlobRun {
  uint32_t first = 0;
  uint32_t count = 0;
  bool operator==(const TBlobRun&) const = default;
};

struct TBlobHeader {
  std::vector<TBlobRun> runs;
  uint32_t storedLength = 0;    // after compression and encryption
  uint32_t originalLength = 0;
  std::string check;            // Base64 CRC-32 of the original bytes
  bool Empty() const { return runs.empty() && storedLength == 0; }
};

struct TBlobLogEntry;

// Where the parts of a ".bif" file lie, as found when it was read.
struct TBlobFileLayout {
  size_t baseEnd = 0;       // the end of the zlib stream of the base (4 + stream length)
  uint32_t baseAdler = 0;   // the stream's Adler-32 trailer
  uint32_t entries = 0;     // valid log entries replayed
  size_t logEnd = 0;        // the end of the last valid entry (baseEnd without entries)
};

class TBlobMap {
 public:
  TBlobMap() = default;
  TBlobMap(int32_t blockSize, int fieldsPerRecord) : blockSize_(blockSize), k_(fieldsPerRecord) {}

  int32_t BlockSize() const { return blockSize_; }
  int FieldsPerRecord() const { return k_; }
  int RecordCount() const { return k_ ? static_cast<int>(headers_.size() / k_) : recordCount_; }
  size_t HeaderCount() const { return headers_.size(); }

  const TBlobHeader& Header(int record, int slot) const {
    return headers_[size_t(record) * k_ + slot];
  }
  // The header for changing it: counted as changed.
  TBlobHeader& EditHeader(int record, int slot) {
    size_t i = size_t(record) * k_ + slot;
    MarkChanged(i);
    return headers_[i];
  }

  // Adds K empty headers for a new last record.
  void AppendRecord();
  // Frees the blobs of `record`, moves the last record's headers into its place and drops the
  // last record (the data file does the same with the record images).
  void MoveLastInto(int record);
  // Keeps the first `count` records' headers (freeing the others' blobs) or adds empty ones.
  void Resize(int count);

  // Blocks for a blob: taken from the free runs, last run first, splitting a larger run; the rest
  // is appended at the end of the blob data file.
  std::vector<TBlobRun> Allocate(uint32_t blocks);
  // Returns runs to the free list.
  void Free(const std::vector<TBlobRun>& runs);
  const std::vector<TBlobRun>& FreeRuns() const { return free_; }

  // The first block past every block in use or free (where appended blocks go).
  uint32_t EndBlock() const { return endBlock_; }
  void SetEndBlock(uint32_t block) { endBlock_ = std::max(endBlock_, block); }

  // The uncompressed image and the base of the ".bif" file (length + zlib stream).
  // HeadersSize: the image without the blobs' run lists (file header, blob headers, free runs),
  // what building and compressing a base costs at least.
  size_t HeadersSize() const;
  std::vector<uint8_t> Image() const;
  // `compress` false: the zlib stream holds the image in stored blocks (no compression).
  std::vector<uint8_t> FileBytes(bool compress = true) const;

  // Changes since the last ClearChanges: the record count, the whole free list and every
  // changed header still present, in header order.
  TBlobLogEntry PendingChanges() const;
  size_t ChangedHeaderCount() const { return changed_.size(); }
  // The header numbers changed since ClearChanges, each once, in no order (some may be past
  // the headers now held).
  const std::vector<uint32_t>& ChangedHeaders() const { return changed_; }
  const TBlobHeader& HeaderAt(size_t i) const { return headers_[i]; }
  void ClearChanges();

  // Applies one log entry. Every value is checked against the map (header numbers below the new
  // record count × K, runs inside 32 bits, lengths within their blocks, growth only by headers
  // the entry carries); false with `error` set when the entry does not fit, the map unchanged.
  bool ApplyLogEntry(const TBlobLogEntry& entry, std::string& error);

  // Parses ".bif" file contents: the base, then every valid log entry in order. Returns false
  // with `error` set when the base does not decompress (`decompressFailed`), or the image or an
  // intact log entry is inconsistent (counts, offsets or runs out of range). A torn or stale
  // tail after the last valid entry is ignored; `layout` tells where it begins.
  static bool FromFileBytes(const std::vector<uint8_t>& file, TBlobMap& map, std::string& error,
                            bool& decompressFailed, TBlobFileLayout* layout = nullptr);

 private:
  void MarkChanged(size_t i) {
    if (changedFlag_.size() < headers_.size()) changedFlag_.resize(headers_.size(), 0);
    if (!changedFlag_[i]) {
      changedFlag_[i] = 1;
      changed_.push_back(uint32_t(i));
    }
  }
  void DropHeadersFrom(size_t count);
  void AddEmptyHeaders(size_t count);

  int32_t blockSize_ = 512;
  int k_ = 0;
  int recordCount_ = 0;
  std::vector<TBlobHeader> headers_;
  std::vector<TBlobRun> free_;
  uint32_t endBlock_ = 0;
  std::vector<uint32_t> changed_;      // header numbers, each once
  std::vector<uint8_t> changedFlag_;   // per header: listed in changed_
};

}  // namespace ll
