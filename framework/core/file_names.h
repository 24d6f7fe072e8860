// File names as the program's users know them: matched without regard to letter case, with
// "\" accepted as well as "/" as a separator.
//
// On a case-sensitive file system a name such as "DATABASE.QDB" must still find "Database.qdb".
// Resolution walks the path one component at a time; a component that exists with exactly the
// given spelling wins, otherwise the first directory entry equal to it ignoring ASCII case is used.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/text_match.h"  // SameText compares file names

namespace ll {

// Replaces every "\" with "/".
std::string NormalizeSeparators(std::string_view path);


// The real path of an existing file or folder named `path` ignoring case. When nothing exists
// under that name, the result keeps every component that could be resolved and the rest as
// given (with "/" separators), so it is the right name for creating the file. A relative path
// that comes down to the current folder ("." or "./") resolves to "." or "./", never to "/".
std::string ResolveFileName(std::string_view path);

// True when `path`, resolved ignoring case, names an existing file or folder.
bool FileExistsIgnoringCase(std::string_view path);

}  // namespace ll
