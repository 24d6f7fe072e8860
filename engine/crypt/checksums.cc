/*
 * Computes the engine's checksums and its Base64 text. CRC-16/ARC and the portable CRC-32C use
 * tables built at compile time. CRC-32 is handed to zlib in pieces small enough for zlib's
 * unsigned int lengths. CRC-32C uses the SSE4.2 instruction when the x86-64 processor running the
 * code has it. RecordCheck combines CRC-32 with Base64Encode.
 */
#include "engine/crypt/checksums.h"

#include <zlib.h>

#include <array>
#include <bit>
#include <cstring>

namespace ll {

namespace {

// Entry i is byte i run through eight reflected shift steps, so the main loop handles each byte
// with one lookup.
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

// Eight tables for CRC-32C eight bytes at a time where the processor has no CRC instruction.
struct TCrc32cTables {
  // t[0] is the byte-at-a-time table, and t[k][i] extends t[k-1][i] by one more zero byte. This
  // lets eight bytes be folded with eight independent lookups.
  std::array<std::array<uint32_t, 256>, 8> t{};
  constexpr TCrc32cTables() {
    for (unsigned i = 0; i < 256; ++i) {
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
      t[0][i] = crc;
    }
    for (unsigned i = 0; i < 256; ++i)
      for (unsigned k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

constexpr TCrc32cTables kCrc32c;

// Takes and returns the raw running CRC without the initial or final inversion; Crc32c applies
// both.
uint32_t Crc32cPortable(uint32_t crc, const uint8_t* p, size_t size) {
  const auto& t = kCrc32c.t;
  for (; size >= 8; p += 8, size -= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    // The table arithmetic expects the first byte in the low bits, so on big-endian hosts the
    // loaded words are byte-swapped.
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= crc;
    // The first byte (lowest of lo) has seven more bytes after it and so uses t[7]; the last byte
    // uses t[0].
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  // Up to seven trailing bytes go through the one-table loop.
  for (; size > 0; ++p, --size) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(uint32_t crc, const uint8_t* p,
                                                           size_t size) {
  uint64_t wide = crc;
  for (; size >= 8; p += 8, size -= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    // The 64-bit instruction consumes eight bytes at once in little-endian order, and the CRC
    // stays in the low 32 bits of wide.
    wide = __builtin_ia32_crc32di(wide, v);
  }
  crc = static_cast<uint32_t>(wide);
  for (; size > 0; ++p, --size) crc = __builtin_ia32_crc32qi(crc, *p);
  return crc;
}

// Evaluated once during static initialization, so the choice is made per process, not per call.
const bool kHasCrcInstruction = __builtin_cpu_supports("sse4.2");
#endif
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

uint16_t Crc16Arc(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kCrc16Table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

uint32_t Crc32(const void* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* bytes = static_cast<const Bytef*>(data);
  while (size > 0) {
    // Each piece is capped at 2^30 bytes so its length fits zlib's uInt on inputs above 4 GiB;
    // crc32 continues from the previous piece's value.
    uInt chunk = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
    crc = crc32(crc, bytes, chunk);
    bytes += chunk;
    size -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

uint32_t Crc32c(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
  // The two inversions supply the all-ones start value and the final complement around the raw
  // loops.
  if (kHasCrcInstruction) return ~Crc32cHardware(~0u, bytes, size);
#endif
  return ~Crc32cPortable(~0u, bytes, size);
}

uint32_t XorWords(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Eight words at a time keeps this at memory speed; the byte order of the result is the same
  // as summing little-endian words one by one because XOR works lane by lane.
  uint64_t wide = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t v;
    std::memcpy(&v, bytes + i, 8);
    wide ^= v;
  }
  // Folding the high half of the 64-bit accumulator onto the low half gives the XOR of the even
  // words and the odd words together.
  uint32_t result = static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
  // Example: 13 bytes leave a 5-byte tail, read as one full word plus one word with three zero
  // bytes.
  if (i < size) {
    uint8_t tail[8] = {};
    std::memcpy(tail, bytes + i, size - i);
    for (size_t k = 0; k < 8; k += 4)
      result ^= uint32_t(tail[k]) | uint32_t(tail[k + 1]) << 8 | uint32_t(tail[k + 2]) << 16 |
                uint32_t(tail[k + 3]) << 24;
  }
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wide XOR assumes little endian");
  return result;
}

std::string Base64Encode(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string out;
  // Every 3 input bytes, or a final 1 or 2, make 4 characters, so 5 bytes give 8.
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16;
    if (i + 1 < size) v |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < size) v |= bytes[i + 2];
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    // A final group of 1 byte ends in two '=' characters, and a group of 2 bytes ends in one.
    out += i + 1 < size ? kBase64Alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < size ? kBase64Alphabet[v & 63] : '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  // Only padded text whose length is a multiple of 4 is accepted; empty text decodes to an empty
  // vector.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      // The zero test matters because strchr would match the alphabet's terminator for a zero
      // character.
      const char* at = c ? std::strchr(kBase64Alphabet, c) : nullptr;
      // '=' is accepted only in the third or fourth place of the last group. It still shifts v, so
      // the real bytes stay in the top bits.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      // Once padding has begun, any later character that is not '=' is rejected.
      if (!at || pad) return std::nullopt;
      v = (v << 6) | static_cast<uint32_t>(at - kBase64Alphabet);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    // One '=' leaves two bytes; two leave one.
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

std::string RecordCheck(const void* data, size_t size) {
  uint32_t crc = Crc32(data, size);
  // The CRC's bytes are taken low byte first, so the text does not depend on the host's byte
  // order. The 4 bytes encode to 8 characters ending in '=='.
  uint8_t le[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                   static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
  return Base64Encode(le, 4);
}

}  // namespace ll
