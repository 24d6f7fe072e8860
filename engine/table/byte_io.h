// Little-endian reads and writes into byte buffers, and the length-prefixed strings of the table
// formats. Used only inside the table and index layers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace ll::bytes {

inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline int64_t GetI64(const uint8_t* p) {
  return static_cast<int64_t>(uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32);
}
inline double GetF64(const uint8_t* p) {
  uint64_t u = static_cast<uint64_t>(GetI64(p));
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutI64(uint8_t* p, int64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}
inline void PutF64(uint8_t* p, double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  PutI64(p, static_cast<int64_t>(u));
}

// A length byte followed by the characters; the rest of the `size` bytes are zero.
inline void PutShortString(uint8_t* p, int size, const std::string& s) {
  std::memset(p, 0, size);
  size_t n = std::min<size_t>(s.size(), std::min(size - 1, 255));
  p[0] = uint8_t(n);
  std::memcpy(p + 1, s.data(), n);
}
inline std::string GetShortString(const uint8_t* p, int size) {
  size_t n = std::min<size_t>(p[0], size - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

}  // namespace ll::bytes
