/*
 * Decodes UTF-8, copying ASCII bytes and writing each decoded code point as one byte. A bad lead
 * byte or a truncated, overlong or surrogate sequence returns the input unchanged; a code point
 * above 0xFF returns nothing, once the whole text has been checked.
 */
#include "tools/ledgermail/latin1_text.h"

namespace ll {

std::optional<std::string> ToLatin1(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool outsideLatin1 = false;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (length == 0 || c > 0xF4 || i + length > text.size()) return text;  // not UTF-8
    // The lead byte keeps 7 - length payload bits: five for two bytes, three for four.
    unsigned long code = c & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return text;
      code = (code << 6) | (d & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return text;  // overlong or not a character: not UTF-8
    }
    if (code > 0xFF) outsideLatin1 = true;
    out += static_cast<char>(code & 0xFF);
    i += length;
  }
  if (outsideLatin1) return std::nullopt;
  return out;
}

}  // namespace ll
