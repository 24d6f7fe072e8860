// The database version check and upgrade that the data load runs after connecting.
//
// The version is the SettingValueStr of the Setting row named "Version"; versions compare as
// text, character by character ("3.5.1" < "4.0.0" < "4.0.3"). An older database is upgraded in
// place after the user agrees: 4.0.2 only records the new version, 4.0.0 and 4.0.1 gain the
// Invoice amount fields Discount, Deposit and Shipping, 3.5.1 first gets its indexes, the Items
// Description as a memo and the Schedule date field; anything older cannot be upgraded.
#pragma once

#include <string>

namespace ll {

// The schema version this program works with.
inline constexpr const char* kCurrentDatabaseVersion = "4.0.3";

// Text order of versions, as the stored texts are compared.
inline bool VersionLess(const std::string& a, const std::string& b) { return a < b; }

}  // namespace ll
