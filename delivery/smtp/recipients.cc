/*
 * Splits a ";"-separated recipient text into trimmed, non-empty addresses.
 */
#include "delivery/smtp/recipients.h"

namespace ll {

std::string TrimBlanks(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::vector<std::string> SplitRecipients(const std::string& sendTo) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // Using "<=" lets the piece after the last ";" be read: "a; ;b;" gives [a, b], and an empty text
  // gives an empty list.
  while (start <= sendTo.size()) {
    std::size_t end = sendTo.find(';', start);
    if (end == std::string::npos) end = sendTo.size();
    std::string piece = TrimBlanks(sendTo.substr(start, end - start));
    if (!piece.empty()) result.push_back(piece);
    start = end + 1;
  }
  return result;
}

}  // namespace ll
