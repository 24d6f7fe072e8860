// Wildcard masks for file searches: "*" matches any run of characters, "?" any one character
// (a whole UTF-8 character), letters match without regard to ASCII case, and "*.*" matches every
// name, also one without a dot; a trailing ".*" may also match nothing. The
// matching itself is the program's one pattern matcher (framework/core/text_match.h).
#pragma once

#include <string>
#include <string_view>

namespace ll {

bool MatchesMask(std::string_view name, std::string_view mask);

// The name without its last extension ("Customers.dat" -> "Customers"); a name without a dot
// is returned whole.
std::string NameWithoutExtension(std::string_view name);

}  // namespace ll
