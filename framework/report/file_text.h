// Writing a report file (template or prepared report) so that a failure never leaves a
// half-written file under the target name.
#pragma once

#include <string>

namespace ll::report {

// Writes `text` to "<fileName>.part", then renames it over `fileName`. Throws
// `Exception("Cannot create file \"<fileName>\".")` when either step fails; the part file is
// removed and an existing `fileName` stays as it was.
void ReplaceFileText(const std::string& fileName, const std::string& text);

}  // namespace ll::report
