// The blob index of a table: block size, the blob headers of every record and the free runs of
// the blob data file, as kept in memory and stored (zlib level 1) in the ".bif" file.
//
// Image: 24-byte blob file header (block size, free run count, blob fields per record K, record
// count, version 4.5); 32-byte blob headers, K per record in record order; the run lists of every
// blob in header order (8 bytes per run: first block, block count); the free runs. The ".bif"
// file is a 4-byte image length followed by the zlib stream of the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ll {

struct TBlobRun {
  uint32_t first = 0;
  uint32_t count = 0;
};

struct TBlobHeader {
  std::vector<TBlobRun> runs;
  uint32_t storedLength = 0;    // after compression and encryption
  uint32_t originalLength = 0;
  std::string check;            // Base64 CRC-32 of the original bytes
  bool Empty() const { return runs.empty() && storedLength == 0; }
};

class TBlobMap {
 public:
  TBlobMap() = default;
  TBlobMap(int32_t blockSize, int fieldsPerRecord) : blockSize_(blockSize), k_(fieldsPerRecord) {}

  int32_t BlockSize() const { return blockSize_; }
  int FieldsPerRecord() const { return k_; }
  int RecordCount() const { return k_ ? static_cast<int>(headers_.size() / k_) : recordCount_; }

  TBlobHeader& Header(int record, int slot) { return headers_[size_t(record) * k_ + slot]; }
  const TBlobHeader& Header(int record, int slot) const {
    return headers_[size_t(record) * k_ + slot];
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

  // The uncompressed image and the ".bif" file contents.
  std::vector<uint8_t> Image() const;
  std::vector<uint8_t> FileBytes() const;

  // Parses ".bif" file contents. Returns false with `error` set when the bytes do not decompress
  // or the image is inconsistent (counts, offsets or runs out of range).
  static bool FromFileBytes(const std::vector<uint8_t>& file, TBlobMap& map, std::string& error,
                            bool& decompressFailed);

 private:
  int32_t blockSize_ = 512;
  int k_ = 0;
  int recordCount_ = 0;
  std::vector<TBlobHeader> headers_;
  std::vector<TBlobRun> free_;
  uint32_t endBlock_ = 0;
};

}  // namespace ll
