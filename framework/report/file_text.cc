/*
 * Replaces a file's contents by writing a sibling part file and renaming it over the target.
 */
#include "framework/report/file_text.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/core/exceptions.h"

namespace ll::report {

void ReplaceFileText(const std::string& fileName, const std::string& text) {
  std::string temp = fileName + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checked after close, so a failure of the final flush is caught too.
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw Exception("Cannot create file \"" + fileName + "\".");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, fileName, ec);
  if (ec) {
    // Reuses ec only so that a failed removal is ignored.
    std::filesystem::remove(temp, ec);
    throw Exception("Cannot create file \"" + fileName + "\".");
  }
}

}  // namespace ll::report
