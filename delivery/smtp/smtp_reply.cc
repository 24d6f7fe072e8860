#include "delivery/smtp/smtp_reply.h"

#include <algorithm>
#include <cctype>

namespace ll {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

TSmtpReply ParseReplyLine(const std::string& line) {
  TSmtpReply reply;
  reply.lastLine = line;
  // A code is three characters followed by the end of the line, a blank or "-". Anything
  // longer ("2500 ok") is taken whole as the code, so it never passes for the three-character
  // code it starts with.
  std::size_t codeLength = 3;
  if (line.size() > 3 && line[3] != '-' && static_cast<unsigned char>(line[3]) > ' ') {
    codeLength = line.find_first_of(" \t", 3);
    if (codeLength == std::string::npos) codeLength = line.size();
    codeLength = std::min(codeLength, kMaxReplyText);
  }
  reply.code = Trim(line.substr(0, codeLength));
  std::transform(reply.code.begin(), reply.code.end(), reply.code.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (line.size() > codeLength) reply.text = Trim(line.substr(codeLength, kMaxReplyText));
  return reply;
}

TSmtpReplyBuffer::TStatus TSmtpReplyBuffer::Take(TSmtpReply& reply) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = pending_.find('\n', start);
    if (end == std::string::npos) {
      if (pending_.size() - start > kMaxReplyLine || pending_.size() > kMaxReplySize) {
        return TStatus::kTooLong;
      }
      return TStatus::kNeedMore;
    }
    if (end + 1 - start > kMaxReplyLine || end + 1 > kMaxReplySize) return TStatus::kTooLong;
    std::size_t lineEnd = end;
    if (lineEnd > start && pending_[lineEnd - 1] == '\r') --lineEnd;
    std::string line = pending_.substr(start, lineEnd - start);
    start = end + 1;
    bool continued = line.size() > 3 && line[3] == '-';
    if (!continued) {
      reply = ParseReplyLine(line);
      pending_.erase(0, start);
      return TStatus::kComplete;
    }
  }
}

}  // namespace ll
