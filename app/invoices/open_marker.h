// The open marker: an empty file beside the database, named after it with ".open" added
// ("Database.qdb.open"). The data module makes it when it has opened the books and removes it
// when it closes them cleanly, so a marker found at start-up tells that the last session ended
// without closing (killed, crashed, power cut) and may have left a save half done. Only then
// does the start-up finish interrupted saves (interrupted_saves.h), instead of scanning every
// invoice and line at every start.
//
// The marker is made durable (file and folder synced) before the caller writes anything.
// Failures to make or remove it are reported as false, never raised: a folder where it cannot
// be made is one where the books cannot be written either.
#pragma once

#include <string>

namespace ll {

inline constexpr const char* kOpenMarkerSuffix = ".open";

std::string OpenMarkerFile(const std::string& databaseFile);
bool OpenMarkerPresent(const std::string& databaseFile);
bool SetOpenMarker(const std::string& databaseFile);
bool ClearOpenMarker(const std::string& databaseFile);

}  // namespace ll
