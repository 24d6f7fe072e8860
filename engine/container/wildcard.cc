#include "engine/container/wildcard.h"

#include "framework/core/text_match.h"

namespace ll {

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  if (MatchPattern(name, mask, kFileMaskRules)) return true;
  // A trailing ".*" may also match nothing ("Customers" for "Cust*.*"), as masks do on Windows.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*")
    return MatchPattern(name, mask.substr(0, mask.size() - 2), kFileMaskRules);
  return false;
}

std::string NameWithoutExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  return std::string(name.substr(0, dot));
}

}  // namespace ll
