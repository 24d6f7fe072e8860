#include "engine/table/blob_log.h"

#include <algorithm>
#include <cstring>

#include "engine/crypt/checksums.h"
#include "engine/table/byte_io.h"
#include "engine/table/table_format.h"

namespace ll {

using namespace bytes;

TBlobLogLimits& BlobLogLimits() {
  static TBlobLogLimits limits;
  return limits;
}

uint32_t BaseAdler(const uint8_t* streamEnd) {
  const uint8_t* p = streamEnd - 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

namespace {

void Append32(std::vector<uint8_t>& out, uint32_t v) {
  size_t at = out.size();
  out.resize(at + 4);
  PutU32(out.data() + at, v);
}

// Reads from a payload, remembering when it ran past the end.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool ok = true;
  uint32_t U32() {
    if (left < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = GetU32(p);
    p += 4;
    left -= 4;
    return v;
  }
  bool Runs(uint32_t count, std::vector<TBlobRun>& out) {
    if (uint64_t(count) * kBlobRunSize > left) return ok = false;
    out.resize(count);
    for (auto& r : out) {
      r.first = GetU32(p);
      r.count = GetU32(p + 4);
      p += kBlobRunSize;
      left -= kBlobRunSize;
    }
    return true;
  }
};

}  // namespace

std::vector<uint8_t> EncodeBlobLogEntry(const TBlobLogEntry& entry, uint32_t baseAdler,
                                        uint32_t sequence) {
  size_t payload = 12 + entry.freeRuns.size() * kBlobRunSize;
  for (const auto& c : entry.changes)
    payload += 8 + c.header.runs.size() * kBlobRunSize + 8 + kBlobCheckSize;
  std::vector<uint8_t> out;
  out.reserve(kBlobLogHeadSize + payload + kBlobLogCrcSize);
  out.insert(out.end(), kBlobLogTag, kBlobLogTag + 4);
  Append32(out, baseAdler);
  Append32(out, sequence);
  Append32(out, uint32_t(payload));
  Append32(out, entry.records);
  Append32(out, uint32_t(entry.freeRuns.size()));
  for (const auto& r : entry.freeRuns) {
    Append32(out, r.first);
    Append32(out, r.count);
  }
  Append32(out, uint32_t(entry.changes.size()));
  for (const auto& c : entry.changes) {
    Append32(out, c.index);
    Append32(out, uint32_t(c.header.runs.size()));
    for (const auto& r : c.header.runs) {
      Append32(out, r.first);
      Append32(out, r.count);
    }
    Append32(out, c.header.storedLength);
    Append32(out, c.header.originalLength);
    size_t at = out.size();
    out.resize(at + kBlobCheckSize);
    PutShortString(out.data() + at, kBlobCheckSize, c.header.check);
  }
  Append32(out, Crc32(out.data(), out.size()));
  return out;
}

std::vector<uint8_t> EncodePendingBlobChanges(const TBlobMap& map, uint32_t baseAdler,
                                              uint32_t sequence) {
  std::vector<uint32_t> order;
  order.reserve(map.ChangedHeaders().size());
  for (uint32_t i : map.ChangedHeaders())
    if (i < map.HeaderCount()) order.push_back(i);
  std::sort(order.begin(), order.end());
  const std::vector<TBlobRun>& freeRuns = map.FreeRuns();
  size_t payload = 12 + freeRuns.size() * kBlobRunSize;
  for (uint32_t i : order)
    payload += 8 + map.HeaderAt(i).runs.size() * kBlobRunSize + 8 + kBlobCheckSize;
  std::vector<uint8_t> out(kBlobLogHeadSize + payload + kBlobLogCrcSize);
  uint8_t* p = out.data();
  auto put = [&p](uint32_t v) {
    PutU32(p, v);
    p += 4;
  };
  std::memcpy(p, kBlobLogTag, 4);
  p += 4;
  put(baseAdler);
  put(sequence);
  put(uint32_t(payload));
  put(uint32_t(map.RecordCount()));
  put(uint32_t(freeRuns.size()));
  for (const auto& r : freeRuns) {
    put(r.first);
    put(r.count);
  }
  put(uint32_t(order.size()));
  for (uint32_t i : order) {
    const TBlobHeader& h = map.HeaderAt(i);
    put(i);
    put(uint32_t(h.runs.size()));
    for (const auto& r : h.runs) {
      put(r.first);
      put(r.count);
    }
    put(h.storedLength);
    put(h.originalLength);
    PutShortString(p, kBlobCheckSize, h.check);
    p += kBlobCheckSize;
  }
  put(Crc32(out.data(), size_t(p - out.data())));
  return out;
}

TBlobLogRead DecodeBlobLogEntry(const uint8_t* p, size_t left, uint32_t baseAdler,
                                uint32_t sequence, TBlobLogEntry& out, size_t& entrySize,
                                std::string& error) {
  if (left < kBlobLogHeadSize + kBlobLogCrcSize) return TBlobLogRead::brEnd;
  if (std::memcmp(p, kBlobLogTag, 4) != 0 || GetU32(p + 4) != baseAdler ||
      GetU32(p + 8) != sequence)
    return TBlobLogRead::brEnd;
  uint64_t payload = GetU32(p + 12);
  if (payload > left - kBlobLogHeadSize - kBlobLogCrcSize) return TBlobLogRead::brEnd;
  size_t crcAt = kBlobLogHeadSize + size_t(payload);
  if (Crc32(p, crcAt) != GetU32(p + crcAt)) return TBlobLogRead::brEnd;
  entrySize = crcAt + kBlobLogCrcSize;

  TBlobLogEntry e;
  Reader r{p + kBlobLogHeadSize, size_t(payload)};
  e.records = r.U32();
  uint32_t freeCount = r.U32();
  if (r.ok) r.Runs(freeCount, e.freeRuns);
  uint32_t changes = r.U32();
  // Each change takes at least 32 bytes: a count beyond that is damage, not a size to reserve.
  if (r.ok && uint64_t(changes) * 32 > r.left) r.ok = false;
  if (r.ok) e.changes.resize(changes);
  for (uint32_t i = 0; r.ok && i < changes; ++i) {
    TBlobLogChange& c = e.changes[i];
    c.index = r.U32();
    uint32_t runs = r.U32();
    if (!r.ok || !r.Runs(runs, c.header.runs)) break;
    c.header.storedLength = r.U32();
    c.header.originalLength = r.U32();
    if (r.ok && r.left < size_t(kBlobCheckSize)) r.ok = false;
    if (!r.ok) break;
    c.header.check = GetShortString(r.p, kBlobCheckSize);
    r.p += kBlobCheckSize;
    r.left -= kBlobCheckSize;
  }
  if (!r.ok || r.left != 0) {
    error = "blob change log entry " + std::to_string(sequence) + " is malformed";
    return TBlobLogRead::brDamaged;
  }
  out = std::move(e);
  return TBlobLogRead::brEntry;
}

std::vector<uint8_t> BlobIndexCopy(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(bytes.size() + kBlobCopyTrailerSize);
  if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
  uint8_t* t = out.data() + bytes.size();
  PutU32(t, uint32_t(bytes.size()));
  PutU32(t + 4, Crc32(bytes.data(), bytes.size()));
  std::memcpy(t + 8, kBlobCopyTag, 8);
  return out;
}

bool FindBlobIndexCopy(const std::vector<uint8_t>& file, size_t& at, size_t& size) {
  if (file.size() < kBlobCopyTrailerSize) return false;
  const uint8_t* t = file.data() + file.size() - kBlobCopyTrailerSize;
  if (std::memcmp(t + 8, kBlobCopyTag, 8) != 0) return false;
  size = GetU32(t);
  if (size == 0 || size > file.size() - kBlobCopyTrailerSize) return false;
  at = file.size() - kBlobCopyTrailerSize - size;
  return Crc32(file.data() + at, size) == GetU32(t + 4);
}

}  // namespace ll
