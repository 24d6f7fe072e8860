// SMTP replies as they arrive from the server.
//
// A reply is one or more lines, each ended by CR LF (a bare LF is accepted as well); every line
// but the last has "-" right after its three-digit code ("250-first", "250 last"). Bytes are
// collected as they are read, whole replies are taken off the front, and whatever follows a
// reply stays for the next one, so a server that sends two replies in one packet is read as
// two replies and one that splits a reply over several packets as one.
#pragma once

#include <cstddef>
#include <string>

namespace ll {

// The longest reply line accepted (CR LF included), the size of the client's read buffer.
inline constexpr std::size_t kMaxReplyLine = 1024;
// The most bytes one reply (all its lines) may take.
inline constexpr std::size_t kMaxReplySize = 16 * 1024;
// The reply text is taken from at most this many characters after the code and its separator.
inline constexpr std::size_t kMaxReplyText = 64;

struct TSmtpReply {
  // The first three characters of the last line, trimmed, upper case; a line whose fourth
  // character is neither a blank nor "-" has no three-character code, and its whole first word
  // is the code instead ("2500").
  std::string code;
  std::string text;       // characters 4 to 67 of the last line, trimmed
  std::string lastLine;   // the last line without its line end
};

// Splits a reply line into code and text.
TSmtpReply ParseReplyLine(const std::string& line);

class TSmtpReplyBuffer {
 public:
  enum class TStatus { kComplete, kNeedMore, kTooLong };

  void Append(const char* data, std::size_t size) { pending_.append(data, size); }

  // Takes the first complete reply off the buffer into `reply`. kNeedMore leaves the bytes in
  // place; kTooLong means a line or the reply exceeds the limits above (the buffer is then of
  // no further use).
  TStatus Take(TSmtpReply& reply);

  bool Empty() const { return pending_.empty(); }
  // True when the bytes held end in the middle of a line.
  bool EndsInsideLine() const { return !pending_.empty() && pending_.back() != '\n'; }
  void Clear() { pending_.clear(); }

 private:
  std::string pending_;
};

}  // namespace ll
