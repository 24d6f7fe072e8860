/*
 * Resolves paths one component at a time against the file system, ignoring case, after turning
 * backslashes into slashes. FindEntry looks up one name in one folder; ResolveFileName drives it
 * along the path and stops consulting the disk after the first component it cannot find;
 * FileExistsIgnoringCase tests the resolved path.
 */
#include "framework/core/file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ll {
namespace fs = std::filesystem;

std::string NormalizeSeparators(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

namespace {

// The entry of `dir` named `name` ignoring case, or empty when there is none.
std::string FindEntry(const fs::path& dir, const std::string& name) {
  // File system errors arrive through ec rather than exceptions; an unreadable folder ends the
  // scan and yields empty.
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return name;
  // An empty path stands for the current folder.
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SameText(entry, name)) return entry;
  }
  return {};
}

}  // namespace

std::string ResolveFileName(std::string_view path) {
  std::string normalized = NormalizeSeparators(path);
  if (normalized.empty()) return normalized;
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= keeps a final empty part after a trailing slash; the loop ends once start passes the
  // size.
  while (start <= normalized.size()) {
    size_t slash = normalized.find('/', start);
    if (slash == std::string::npos) slash = normalized.size();
    parts.push_back(normalized.substr(start, slash - start));
    start = slash + 1;
  }
  // A leading slash leaves an empty first part, which is skipped, so the root is set here.
  fs::path current = normalized.front() == '/' ? fs::path("/") : fs::path();
  bool resolving = true;
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    // ".." is kept as written and never looked up.
    if (part == "..") {
      current /= part;
      continue;
    }
    std::string entry = resolving ? FindEntry(current, part) : std::string();
    if (entry.empty()) {
      // Once a component is missing, nothing can exist beneath it, so every later component is
      // taken as given without searching.
      resolving = false;
      entry = part;
    }
    current /= entry;
  }
  std::string result = current.string();
  // A relative path of nothing but "." components names the current folder, never the root.
  if (result.empty()) result = ".";
  if (normalized.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
  return result;
}

bool FileExistsIgnoringCase(std::string_view path) {
  std::error_code ec;
  return fs::exists(ResolveFileName(path), ec);
}

}  // namespace ll
