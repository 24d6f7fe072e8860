// The folder of the running program, where the database file, report templates and exported
// documents live.
#pragma once

#include <string>

namespace ll {

// The executable's folder with a trailing "/" separator.
std::string AppDir();
// Replaces the folder (a trailing separator is added when missing); empty restores the real one.
void SetAppDirForTesting(const std::string& folder);

}  // namespace ll
