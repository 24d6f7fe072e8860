#include "archive/chunk_codec.h"

#include "archive/archive_format.h"

namespace ll::archive {

TChunkCompressor::TChunkCompressor(int level) {
  ready_ = deflateInit(&zs_, level) == Z_OK;
}

TChunkCompressor::~TChunkCompressor() {
  if (ready_) deflateEnd(&zs_);
}

TChunkCompressor::Result TChunkCompressor::Compress(const unsigned char* in, size_t size,
                                                    unsigned char* out, size_t* outSize) {
  if (!ready_ || size > static_cast<size_t>(kChunkSize) || deflateReset(&zs_) != Z_OK) {
    return Result::Failed;
  }
  zs_.next_in = const_cast<Bytef*>(in);
  zs_.avail_in = static_cast<uInt>(size);
  zs_.next_out = out;
  zs_.avail_out = static_cast<uInt>(kChunkSize);
  int rc = deflate(&zs_, Z_FINISH);
  if (rc == Z_STREAM_END) {
    *outSize = zs_.total_out;
    return Result::Compressed;
  }
  // Z_OK or Z_BUF_ERROR with the output area full: the stream is longer than the data.
  if (rc == Z_OK || rc == Z_BUF_ERROR) return Result::DoesNotFit;
  return Result::Failed;
}

TChunkDecompressor::TChunkDecompressor() {
  ready_ = inflateInit(&zs_) == Z_OK;
}

TChunkDecompressor::~TChunkDecompressor() {
  if (ready_) inflateEnd(&zs_);
}

bool TChunkDecompressor::Decompress(const unsigned char* in, size_t size, unsigned char* out,
                                    size_t* outSize) {
  if (!ready_ || inflateReset(&zs_) != Z_OK) return false;
  zs_.next_in = const_cast<Bytef*>(in);
  zs_.avail_in = static_cast<uInt>(size);
  zs_.next_out = out;
  zs_.avail_out = static_cast<uInt>(kChunkSize);
  int rc = inflate(&zs_, Z_FINISH);
  if (rc != Z_STREAM_END) return false;
  // A chunk is exactly one stream: bytes after its end (a second stream, or garbage) are
  // damage, not something to drop quietly.
  if (zs_.avail_in != 0) return false;
  *outSize = zs_.total_out;
  return true;
}

}  // namespace ll::archive
