/*
 * Implements the case-folded comparisons and the wildcard matcher declared in the header.
 * CompareTextIgnoringCase and FoldedText fold byte by byte with FoldCase. MatchPattern walks text
 * and pattern one UTF-8 character at a time, using Utf8CharLength for the step and SameChar for
 * the comparison. On a mismatch it goes back only to the most recent run wildcard, so there is one
 * resume point at a time.
 */
#include "framework/core/text_match.h"


namespace ll {

int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    auto x = static_cast<unsigned char>(FoldCase(a[k]));
    auto y = static_cast<unsigned char>(FoldCase(b[k]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

std::string FoldedText(std::string_view text) {
  std::string key(text);
  for (char& c : key) c = FoldCase(c);
  return key;
}

size_t Utf8CharLength(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  // Lead bytes below 0xC2 (ASCII, stray continuation bytes, 0xC0 and 0xC1) and from 0xF5 up count
  // as one byte; for example, 0xC3 gives 2 and 0xE2 gives 3.
  size_t len = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  // A sequence cut off by the end of the text, or one with a non-continuation byte, falls back to
  // 1, so callers always advance.
  if (len == 1 || i + len > text.size()) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

namespace {

bool SameChar(std::string_view text, size_t t, std::string_view pattern, size_t p, size_t len,
              bool ignoreCase) {
  // Only single bytes fold case; a multi-byte character must match byte for byte.
  if (len == 1) {
    char a = text[t], b = pattern[p];
    return a == b || (ignoreCase && FoldCase(a) == FoldCase(b));
  }
  return text.compare(t, len, pattern, p, len) == 0;
}

}  // namespace

bool MatchPattern(std::string_view text, std::string_view pattern, const TPatternRules& rules) {
  constexpr size_t kNone = std::string_view::npos;
  size_t t = 0, p = 0, starP = kNone, starT = 0;
  while (t < text.size()) {
    size_t tl = Utf8CharLength(text, t);
    if (p < pattern.size()) {
      char pc = pattern[p];
      if (pc == rules.anyRun) {
        starP = p++;
        starT = t;
        continue;
      }
      if (pc == rules.anyOne) {
        t += tl;
        ++p;
        continue;
      }
      size_t pl = Utf8CharLength(pattern, p);
      // The lengths must agree first: a one-byte pattern character never matches a two-byte text
      // character.
      if (pl == tl && SameChar(text, t, pattern, p, tl, rules.ignoreCase)) {
        t += tl;
        p += pl;
        continue;
      }
    }
    if (starP == kNone) return false;
    // Let the last run wildcard take one more character and try again from there.
    p = starP + 1;
    starT += Utf8CharLength(text, starT);
    t = starT;
  }
  while (p < pattern.size() && pattern[p] == rules.anyRun) ++p;
  return p == pattern.size();
}

}  // namespace ll
