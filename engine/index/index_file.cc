/*
 * Reads and writes the index file. ReadIndexFile reads a buffer from the start of the file, only
 * as far as the fixed header and each index header need. It checks every value against the table's
 * field count and reports where the record lists begin and whether the file is long enough to hold
 * all of them. ReadIndexList takes that result and reads one list, accepting it only if it is a
 * permutation of 0..R-1. WriteIndexFile builds the whole file in memory in the same layout, writes
 * it from offset 0 and then sets the file to the written size.
 */
#include "engine/index/index_file.h"

#include <algorithm>

#include "engine/table/byte_io.h"
#include "engine/table/table_format.h"

namespace ll {

using namespace bytes;

namespace {

// An index never has more key fields than this; larger counts are damage.
constexpr int32_t kMaxKeyFields = 1024;
// If the header gives more indexes than this, the file is read as having no usable headers:
// headersOk stays false.
constexpr uint32_t kMaxIndexes = 100000;

}  // namespace

TIndexFileInfo ReadIndexFile(TAbstractFile& file, int fieldCount, int recordCount) {
  TIndexFileInfo info;
  int64_t size = file.Size();
  // A file shorter than the fixed header returns the default info, with no headers and
  // automaticCount 0.
  if (size < kIndexFileHeaderSize) return info;
  // The headers sit at the start of the file; read only as much of it as they need.
  std::vector<uint8_t> all;
  size_t pos = 0;
  // need(n) makes sure n bytes from pos are buffered and reads more from the file when they are
  // not. The buffer grows to at least twice its size plus 4096 bytes, capped at the file size, so
  // many small headers cost few reads. Example: with 4096 bytes buffered, pos 4000 and n 300, want
  // is max(4300, 12288) = 12288. It returns false when the file ends before pos + n or a read
  // comes up short.
  auto need = [&](size_t n) {
    if (pos + n <= all.size()) return true;
    if (int64_t(pos + n) > size) return false;
    size_t want = std::min<size_t>(size_t(size), std::max(pos + n, all.size() * 2 + 4096));
    size_t have = all.size();
    all.resize(want);
    file.SetPosition(int64_t(have));
    return file.Read(all.data() + have, int64_t(want - have)) == int64_t(want - have);
  };
  if (!need(kIndexFileHeaderSize)) return info;
  info.changeCounter = GetU32(all.data());
  uint32_t count = GetU32(all.data() + 4);
  double version = GetF64(all.data() + 8);
  // A NaN version fails the test `> 0`, so it is rejected along with zero and negative versions.
  if (count > kMaxIndexes || !(version > 0)) return info;
  pos = kIndexFileHeaderSize;
  // When a header cannot be read, how many automatic indexes there were is guessed from the
  // names still recognisable in the file: a length byte, "@", then printable characters.
  auto guessAutomatic = [&] {
    // The scan covers at most the first 64 KiB and tries every byte offset, not only header
    // boundaries. Through std::max it never lowers the count of automatic headers already parsed.
    // headersOk stays false in the info it returns.
    size_t limit = std::min<size_t>(size_t(size), 65536);
    if (limit > pos) need(limit - pos);
    int found = 0;
    for (size_t at = 0; at + 2 < all.size(); ++at) {
      size_t len = all[at];
      // A length byte below 2 cannot hold "@" plus one character, and the name must lie wholly
      // inside the buffer.
      if (len < 2 || all[at + 1] != '@' || at + 1 + len > all.size()) continue;
      bool printable = true;
      for (size_t k = 0; k < len && printable; ++k) printable = all[at + 1 + k] >= 0x20;
      if (printable) ++found;
    }
    info.automaticCount = std::max(info.automaticCount, found);
    return info;
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (!need(kNameFieldSize + 4)) return guessAutomatic();
    TIndexHeader h;
    h.name = GetShortString(all.data() + pos, kNameFieldSize);
    pos += kNameFieldSize;
    int32_t n = GetI32(all.data() + pos);
    pos += 4;
    // An empty name, or a key field count outside 1..1024, marks the header as damaged.
    if (n < 1 || n > kMaxKeyFields || h.name.empty()) return guessAutomatic();
    // bits is ceil(n/8), so n = 9 gives 2 bytes for each bit array. The final 3 bytes are the two
    // flags and the options byte.
    size_t bits = size_t(n + 7) / 8;
    if (!need(size_t(n) * 4 + 2 * bits + 3)) return guessAutomatic();
    for (int32_t k = 0; k < n; ++k) {
      int32_t f = GetI32(all.data() + pos + 4 * size_t(k));
      // -1 is the id column. Any other number must name one of the table's fields.
      if (f < -1 || f >= fieldCount) return guessAutomatic();
      h.fields.push_back(f);
    }
    pos += size_t(n) * 4;
    h.ascending.assign(all.begin() + pos, all.begin() + pos + bits);
    pos += bits;
    h.caseInsensitive.assign(all.begin() + pos, all.begin() + pos + bits);
    pos += bits;
    h.caseInsensitiveAll = all[pos++] != 0;
    h.descendingAll = all[pos++] != 0;
    h.options = all[pos++];
    if (h.IsAutomatic()) ++info.automaticCount;
    info.headers.push_back(std::move(h));
  }
  info.headersOk = true;
  info.listsOffset = int64_t(pos);
  // Bytes after the lists are allowed. With no records there are no lists, so the lists count as
  // complete.
  info.listsComplete = recordCount == 0 ||
                      size - info.listsOffset >= int64_t(count) * recordCount * 4;
  return info;
}

bool ReadIndexList(TAbstractFile& file, const TIndexFileInfo& info, int position, int recordCount,
                   std::vector<int32_t>& list) {
  // Only info from a ReadIndexFile that read every header and found complete lists is accepted.
  if (!info.headersOk || !info.listsComplete) return false;
  std::vector<uint8_t> raw(size_t(recordCount) * 4);
  // List p begins p * R * 4 bytes after the headers. With R = 10, list 2 starts 80 bytes past
  // listsOffset.
  file.SetPosition(info.listsOffset + int64_t(position) * recordCount * 4);
  if (!raw.empty() && file.Read(raw.data(), int64_t(raw.size())) != int64_t(raw.size()))
    return false;
  list.resize(size_t(recordCount));
  // The range check together with seen rejects any repeated number, so an accepted list is a
  // permutation. When the result is false, list may already be resized and partly overwritten.
  std::vector<bool> seen(size_t(recordCount), false);
  for (int i = 0; i < recordCount; ++i) {
    int32_t r = GetI32(raw.data() + size_t(i) * 4);
    if (r < 0 || r >= recordCount || seen[size_t(r)]) return false;
    seen[size_t(r)] = true;
    list[size_t(i)] = r;
  }
  return true;
}

// Each list must hold exactly recordCount numbers, because the space for the lists is sized as
// lists.size() * R * 4 bytes. The lists are written in the order given, which must match the order
// of the headers.
void WriteIndexFile(TAbstractFile& file, uint32_t changeCounter,
                    const std::vector<const TIndexHeader*>& headers,
                    const std::vector<const TIndexList*>& lists, int recordCount) {
  std::vector<uint8_t> out(kIndexFileHeaderSize);
  PutU32(out.data(), changeCounter);
  PutU32(out.data() + 4, uint32_t(headers.size()));
  // ReadIndexFile requires only that this version be positive.
  PutF64(out.data() + 8, kTableFormatVersion);
  for (const TIndexHeader* h : headers) {
    // The bit arrays are copied as they are into ceil(n/8)-byte slots, so each must hold exactly
    // that many bytes.
    size_t n = h->fields.size(), bits = (n + 7) / 8;
    size_t at = out.size();
    out.resize(at + kNameFieldSize + 4 + n * 4 + 2 * bits + 3, 0);
    uint8_t* p = out.data() + at;
    PutShortString(p, kNameFieldSize, h->name);
    p += kNameFieldSize;
    PutI32(p, int32_t(n));
    p += 4;
    for (int32_t f : h->fields) {
      PutI32(p, f);
      p += 4;
    }
    std::copy(h->ascending.begin(), h->ascending.end(), p);
    p += bits;
    std::copy(h->caseInsensitive.begin(), h->caseInsensitive.end(), p);
    p += bits;
    *p++ = h->caseInsensitiveAll ? 1 : 0;
    *p++ = h->descendingAll ? 1 : 0;
    *p++ = h->options;
  }
  // With no records no list bytes are written, which matches how the reader treats R = 0.
  if (recordCount > 0) {
    size_t at = out.size();
    out.resize(at + lists.size() * size_t(recordCount) * 4);
    uint8_t* p = out.data() + at;
    for (const auto* list : lists) {
      for (int32_t r : *list) {
        PutI32(p, r);
        p += 4;
      }
    }
  }
  file.SetPosition(0);
  file.WriteBuffer(out.data(), int64_t(out.size()));
  // Shrinking the file to the written size leaves no bytes from an earlier, longer file after the
  // lists.
  if (file.Size() != int64_t(out.size())) file.SetSize(int64_t(out.size()));
}

}  // namespace ll
