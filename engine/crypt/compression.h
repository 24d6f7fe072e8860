// Blob compression levels.
//
//   0 clNone     bytes stored as they are
//   1 clFastest  zlib stream (RFC 1950), deflate level 1
//   2 clDefault  not supported by this engine: raises kUnsupportedLevel text
//   3 clMax      not supported by this engine: raises kUnsupportedLevel text
//
// Failures raise ll::Exception: "zqCompressBuffer - inBuf = nil" for a missing input buffer,
// zlib's own message for a damaged stream ("incorrect header check", ...), a clear text for a
// stream whose length differs from the expected one or an unsupported level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ll {

// Stored in table headers; the numbers are part of the file format.
enum class TCompressionLevel : int { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

// "Compression level 2 (clDefault) is not supported." and the like.
std::string UnsupportedLevelText(int level);

std::vector<uint8_t> CompressBuffer(const uint8_t* data, size_t size, TCompressionLevel level);
// `expectedSize` is the size of the original bytes; output never grows beyond it.
std::vector<uint8_t> DecompressBuffer(const uint8_t* data, size_t size, TCompressionLevel level,
                                      size_t expectedSize);

inline std::vector<uint8_t> CompressBuffer(const std::vector<uint8_t>& bytes,
                                           TCompressionLevel level) {
  static const uint8_t kEmpty = 0;
  return CompressBuffer(bytes.empty() ? &kEmpty : bytes.data(), bytes.size(), level);
}
inline std::vector<uint8_t> DecompressBuffer(const std::vector<uint8_t>& bytes,
                                             TCompressionLevel level, size_t expectedSize) {
  static const uint8_t kEmpty = 0;
  return DecompressBuffer(bytes.empty() ? &kEmpty : bytes.data(), bytes.size(), level,
                          expectedSize);
}

}  // namespace ll
