// Comparing and matching text the one way the program does it.
//
// Case: only the ASCII letters A-Z and a-z fold; every other byte (also the bytes of accented
// and other multi-byte UTF-8 characters) compares as it is. Field, index, table and file names,
// NOCASE comparisons, case-insensitive filters and file masks all use this one rule. (Stored
// case-insensitive indexes keep their own persisted key order, see engine/index/key_compare.h.)
//
// Patterns: `MatchPattern` is the one matcher behind SQL LIKE ("%" and "_"), dataset filters
// (the same) and file masks ("*" and "?"). Its unit is a character, not a byte: a single-character
// wildcard takes one whole UTF-8 character ("_" matches "é", two bytes, and "__" does not). A byte
// that does not begin a well-formed UTF-8 sequence counts as one character. Neither dialect has
// an escape character: "%", "_", "*" and "?" always act as wildcards in their own dialect and
// match themselves in the other. Matching is linear in practice (one backtrack point per
// multi-character wildcard), never exponential.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ll {

// A-Z to a-z; every other byte unchanged.
constexpr char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Equal ignoring case (the rule above). Inline: names are compared on every field and table
// lookup.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names mostly match byte for byte (folder paths, field names as declared): runs of equal
  // bytes are passed over eight at a time, the rest is folded byte by byte.
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  for (; i < a.size(); ++i)
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}
// Orders ignoring case (the rule above): negative, zero or positive; bytes compare unsigned, a
// prefix sorts first.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);
// The key under which names equal ignoring case meet in a map: `text` folded byte by byte.
// SameText(a, b) exactly when FoldedText(a) == FoldedText(b).
std::string FoldedText(std::string_view text);

// The byte length of the UTF-8 character starting at `text[i]` (1 for a byte that does not
// begin a well-formed sequence, and for ASCII). Requires i < text.size().
size_t Utf8CharLength(std::string_view text, size_t i);

struct TPatternRules {
  char anyRun;      // matches any run of characters, also none
  char anyOne;      // matches exactly one character
  bool ignoreCase;  // letters compare by FoldCase
};

// SQL LIKE: "%" and "_", letters compared exactly.
inline constexpr TPatternRules kSqlLikeRules{'%', '_', false};
// Dataset filters: "%" and "_", letters exactly unless the filter ignores case.
inline constexpr TPatternRules kFilterLikeRules{'%', '_', false};
inline constexpr TPatternRules kFilterLikeNoCaseRules{'%', '_', true};
// File masks: "*" and "?", letters ignoring case.
inline constexpr TPatternRules kFileMaskRules{'*', '?', true};

bool MatchPattern(std::string_view text, std::string_view pattern, const TPatternRules& rules);

}  // namespace ll
