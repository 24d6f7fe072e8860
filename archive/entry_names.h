// Where a stored entry lands on restore, and which stored names are refused.
//
// Stored names are full paths ("c:\data\database.qdb" from older archives, "/home/ann/
// database.qdb" from this system); "\" and "/" both separate folders. Into a target folder, an
// entry goes under its last name component, or, when full paths are kept, under its whole path
// less its root (a drive such as "c:\" or a leading "/"). A name is refused when it could land
// outside the target folder: any ".." component, a second root ("\\server\share", "//x"), a
// drive or stream colon inside the path, or no file name at all. Without a target folder the
// stored name itself is the target, refused under the same rules except that a leading "/" is
// allowed.
#pragma once

#include <string>
#include <string_view>

namespace ll::archive {

// `targetFolder` is empty or ends with "/". Returns false for a refused name; otherwise sets
// `target` to the target path with "/" separators (not yet matched against existing names).
bool RestoreTargetName(std::string_view storedName, std::string_view targetFolder, bool fullPath,
                       std::string* target);

}  // namespace ll::archive
