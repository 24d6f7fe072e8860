// One chunk of member data: up to 16384 input bytes as one complete zlib stream, or stored
// unchanged when the stream does not fit in 16384 bytes.
//
// Each chunk is an independent stream so damage stays within its 16 KiB. One compressor and one
// decompressor state are kept and reset per chunk; a reset stream produces exactly the bytes a
// freshly initialised one would.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

namespace ll::archive {

class TChunkCompressor {
 public:
  // `level`: zlib level (0-9, or -1 for the library default).
  explicit TChunkCompressor(int level);
  ~TChunkCompressor();
  TChunkCompressor(const TChunkCompressor&) = delete;
  TChunkCompressor& operator=(const TChunkCompressor&) = delete;

  enum class Result { Compressed, DoesNotFit, Failed };
  // Compresses `size` (at most 16384) bytes into `out` (16384 bytes); `outSize` gets the stream's
  // length when it fits.
  Result Compress(const unsigned char* in, size_t size, unsigned char* out, size_t* outSize);

 private:
  z_stream zs_{};
  bool ready_ = false;
};

class TChunkDecompressor {
 public:
  TChunkDecompressor();
  ~TChunkDecompressor();
  TChunkDecompressor(const TChunkDecompressor&) = delete;
  TChunkDecompressor& operator=(const TChunkDecompressor&) = delete;

  // Inflates one complete zlib stream of `size` bytes into `out` (16384 bytes). False when the
  // stream is damaged, incomplete, would produce more than 16384 bytes, or does not end
  // exactly at the end of the chunk (a second stream or trailing bytes).
  bool Decompress(const unsigned char* in, size_t size, unsigned char* out, size_t* outSize);

 private:
  z_stream zs_{};
  bool ready_ = false;
};

}  // namespace ll::archive
