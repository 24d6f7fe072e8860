/*
 * Implements the two blob levels this engine supports: level 0 copies the bytes, and level 1 is a
 * zlib stream at deflate level 1. CheckLevel refuses every other level before any work is done.
 * Both directions drive zlib in pieces of at most 2^30 bytes, so 64-bit sizes never overflow
 * zlib's 32-bit counters. Both also copy zlib's message before ending the stream and only then
 * throw. Decompression takes the original size and rejects output that is longer or shorter.
 */
#include "engine/crypt/compression.h"

#include <zlib.h>

#include "framework/core/exceptions.h"

namespace ll {

namespace {

// Numbers follow the enum, so messages match stored level numbers; any other value, such as 7,
// prints unknown.
const char* LevelName(int level) {
  switch (level) {
    case 0: return "clNone";
    case 1: return "clFastest";
    case 2: return "clDefault";
    case 3: return "clMax";
    default: return "unknown";
  }
}

void CheckLevel(TCompressionLevel level) {
  int value = static_cast<int>(level);
  // Only clNone and clFastest pass; for example, 2 raises the clDefault text.
  if (value != 0 && value != 1) throw Exception(UnsupportedLevelText(value));
}

std::string ZlibText(const z_stream& stream, int code) {
  // zlib's stream message is more specific when set; otherwise the generic text for the return
  // code is used.
  return stream.msg ? std::string(stream.msg) : std::string(zError(code));
}

}  // namespace

std::string UnsupportedLevelText(int level) {
  return "Compression level " + std::to_string(level) + " (" + LevelName(level) +
         ") is not supported.";
}

std::vector<uint8_t> CompressBuffer(const uint8_t* data, size_t size, TCompressionLevel level) {
  if (!data) throw Exception("zqCompressBuffer - inBuf = nil");
  CheckLevel(level);
  if (level == TCompressionLevel::clNone) return std::vector<uint8_t>(data, data + size);
  z_stream stream{};
  int code = deflateInit(&stream, 1);
  if (code != Z_OK) throw Exception(ZlibText(stream, code));
  // deflateBound gives the worst-case size of the whole stream, and the unused tail is cut off at
  // the end.
  std::vector<uint8_t> out(deflateBound(&stream, size));
  stream.next_in = const_cast<Bytef*>(data);
  stream.next_out = out.data();
  // Fed in pieces so sizes beyond 4 GiB never overflow zlib's 32-bit counters.
  size_t inLeft = size, outLeft = out.size();
  do {
    uInt inChunk = inLeft > (1u << 30) ? (1u << 30) : static_cast<uInt>(inLeft);
    uInt outChunk = outLeft > (1u << 30) ? (1u << 30) : static_cast<uInt>(outLeft);
    stream.avail_in = inChunk;
    stream.avail_out = outChunk;
    // Z_FINISH is passed only once the last piece of input is in the stream; earlier pieces use
    // Z_NO_FLUSH.
    code = deflate(&stream, inLeft == inChunk ? Z_FINISH : Z_NO_FLUSH);
    inLeft -= inChunk - stream.avail_in;
    outLeft -= outChunk - stream.avail_out;
  } while (code == Z_OK || (code == Z_BUF_ERROR && outLeft > 0));
  // The message is copied before deflateEnd frees the stream state.
  std::string text = code == Z_STREAM_END ? std::string() : ZlibText(stream, code);
  deflateEnd(&stream);
  if (code != Z_STREAM_END) throw Exception(text);
  out.resize(out.size() - outLeft);
  return out;
}

std::vector<uint8_t> DecompressBuffer(const uint8_t* data, size_t size, TCompressionLevel level,
                                      size_t expectedSize) {
  if (!data) throw Exception("zqDecompressBuffer - inBuf = nil");
  CheckLevel(level);
  if (level == TCompressionLevel::clNone) {
    // Stored bytes must be exactly the original length.
    if (size != expectedSize)
      throw Exception("Stored length " + std::to_string(size) + " differs from the expected " +
                      std::to_string(expectedSize) + ".");
    return std::vector<uint8_t>(data, data + size);
  }
  std::vector<uint8_t> out(expectedSize);
  z_stream stream{};
  int code = inflateInit(&stream);
  if (code != Z_OK) throw Exception(ZlibText(stream, code));
  stream.next_in = const_cast<Bytef*>(data);
  stream.next_out = out.data();
  size_t inLeft = size, outLeft = out.size();
  uint8_t extra = 0;
  std::string text;
  while (true) {
    uInt inChunk = inLeft > (1u << 30) ? (1u << 30) : static_cast<uInt>(inLeft);
    // With the output full, one spare byte tells a longer stream from one that ends here.
    bool spare = outLeft == 0;
    uInt outChunk = spare ? 1 : outLeft > (1u << 30) ? (1u << 30) : static_cast<uInt>(outLeft);
    // The spare byte replaces the real buffer; outLeft stays zero from then on, so every later
    // round writes only there.
    if (spare) stream.next_out = &extra;
    stream.avail_in = inChunk;
    stream.avail_out = outChunk;
    code = inflate(&stream, Z_NO_FLUSH);
    inLeft -= inChunk - stream.avail_in;
    size_t produced = outChunk - stream.avail_out;
    // Any byte written into the spare means the stream holds more than expectedSize bytes. For
    // example, with 10 expected, an 11-byte stream fills the buffer and then puts one byte here.
    if (spare && produced > 0) {
      text = "Decompressed data is longer than the expected " + std::to_string(expectedSize) +
             " bytes.";
      break;
    }
    if (!spare) outLeft -= produced;
    if (code == Z_STREAM_END) break;
    // Input used up without reaching the stream's end or producing new output means the data is
    // cut short.
    if (code == Z_BUF_ERROR || (code == Z_OK && inLeft == 0 && produced == 0)) {
      text = "unexpected end of file";
      break;
    }
    if (code != Z_OK) {
      text = ZlibText(stream, code);
      break;
    }
  }
  inflateEnd(&stream);
  if (!text.empty()) throw Exception(text);
  // The stream ended early. For example, with 10 expected, a stream that ends after 8 bytes leaves
  // outLeft at 2.
  if (outLeft != 0)
    throw Exception("Decompressed data is shorter than the expected " +
                    std::to_string(expectedSize) + " bytes.");
  return out;
}

}  // namespace ll
