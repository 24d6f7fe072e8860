// The change log of the blob index file (".bif"): entries appended after the zlib stream of the
// base, so that a record operation writes the few blob headers it changed instead of the whole
// index.
//
// Entry (little-endian):
//   tag "BLG1" (4); Adler-32 trailer of the base stream it belongs to (4); sequence number,
//   0 for the first entry after the base (4); payload length P (4); payload (P);
//   CRC-32 of the 16 + P bytes before it (4).
// Payload:
//   record count R (4); free run count F (4) and the F runs (8 each: first block, block count);
//   changed header count C (4) and C headers, each: header number (4), run count n (4), the n
//   runs (8 each), stored length (4), original length (4), record check (16, short string).
//
// Replaying an entry sets the record count to R (dropping headers past R × K, adding empty ones),
// replaces the free list and sets the C headers. Entries are read in order while tag, Adler-32,
// sequence, length and CRC are right; the first that is not ends the log (a torn last write, or
// bytes left behind by an older, longer file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/table/blob_map.h"

namespace ll {

inline constexpr char kBlobLogTag[4] = {'B', 'L', 'G', '1'};
inline constexpr size_t kBlobLogHeadSize = 16;  // tag, Adler-32, sequence, payload length
inline constexpr size_t kBlobLogCrcSize = 4;

struct TBlobLogChange {
  uint32_t index = 0;  // header number: record × K + slot
  TBlobHeader header;
};

struct TBlobLogEntry {
  uint32_t records = 0;
  std::vector<TBlobRun> freeRuns;
  std::vector<TBlobLogChange> changes;
};

// When the table layer rewrites the whole file instead of appending an entry: when the log would
// grow past max(minLogBytes, base size, headers size), or one entry would be larger than
// max(minEntryBytes, base size) (mostly a long free list, which every entry repeats). The headers
// size is what a rewrite builds at least (TBlobMap::HeadersSize): letting the log grow to it
// spreads each rewrite over writes in proportion to its cost, so a write pays a constant share
// however many records the table holds (a packed base is many times smaller than the image it
// holds, so a limit by its size alone made writes pay more the larger the table). Process-wide;
// tests lower them to reach a rewrite with few operations.
struct TBlobLogLimits {
  size_t minLogBytes = 64 * 1024;
  size_t minEntryBytes = 4 * 1024;
};
TBlobLogLimits& BlobLogLimits();

// The Adler-32 trailer of a base (the last 4 bytes of its zlib stream, stored big-endian).
uint32_t BaseAdler(const uint8_t* streamEnd);

std::vector<uint8_t> EncodeBlobLogEntry(const TBlobLogEntry& entry, uint32_t baseAdler,
                                        uint32_t sequence);
// The same bytes as EncodeBlobLogEntry(map.PendingChanges(), ...), written straight from the map
// (a write's entry costs no copy of the free list and headers).
std::vector<uint8_t> EncodePendingBlobChanges(const TBlobMap& map, uint32_t baseAdler,
                                              uint32_t sequence);

enum class TBlobLogRead {
  brEntry,    // a valid entry, decoded into `out`; `entrySize` bytes long
  brEnd,      // no valid entry here: the log ends
  brDamaged,  // tag, Adler-32, sequence and CRC right, but the payload is not well formed
};
TBlobLogRead DecodeBlobLogEntry(const uint8_t* p, size_t left, uint32_t baseAdler,
                                uint32_t sequence, TBlobLogEntry& out, size_t& entrySize,
                                std::string& error);

// The copy a rewrite leaves at the end of the file before it writes the new base over the old
// one in place: a stop part way through that overwrite leaves neither base whole, so the copy
// goes first, at max(file size, new size) where the overwrite cannot reach it, followed by a
// trailer: copy length (4), CRC-32 of the copy (4), tag "BIFCOPY1" (8). The cut to the new
// size that ends the rewrite removes it. A file that ends with a whole copy was stopped during
// a rewrite; the copy holds the newest index and is read instead of what starts the file.
inline constexpr char kBlobCopyTag[8] = {'B', 'I', 'F', 'C', 'O', 'P', 'Y', '1'};
inline constexpr size_t kBlobCopyTrailerSize = 16;
// `bytes` and their trailer, as written at the end of the file.
std::vector<uint8_t> BlobIndexCopy(const std::vector<uint8_t>& bytes);
// Where the whole copy ending `file` starts and how long it is; false when the file does not
// end with one.
bool FindBlobIndexCopy(const std::vector<uint8_t>& file, size_t& at, size_t& size);

}  // namespace ll
