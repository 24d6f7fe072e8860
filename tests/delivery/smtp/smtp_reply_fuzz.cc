// Feeds arbitrary server bytes, in arbitrary pieces, to the reply reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "delivery/smtp/smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the size of the pieces the bytes arrive in.
  std::size_t piece = data[0] % 64 + 1;
  ++data;
  --size;
  ll::TSmtpReplyBuffer buffer;
  for (std::size_t at = 0; at < size; at += piece) {
    std::size_t n = size - at < piece ? size - at : piece;
    buffer.Append(reinterpret_cast<const char*>(data + at), n);
    ll::TSmtpReply reply;
    ll::TSmtpReplyBuffer::TStatus status;
    while ((status = buffer.Take(reply)) == ll::TSmtpReplyBuffer::TStatus::kComplete) {
      // A reply's first word is its code: longer than three characters it matches no code.
      if (reply.code.size() > ll::kMaxReplyLine || reply.text.size() > ll::kMaxReplyText) std::abort();
      if (reply.lastLine.size() > ll::kMaxReplyLine) std::abort();
    }
    if (status == ll::TSmtpReplyBuffer::TStatus::kTooLong) return 0;
  }
  return 0;
}
