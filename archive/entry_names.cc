#include "archive/entry_names.h"

#include <cctype>
#include <vector>

#include "framework/core/file_names.h"

namespace ll::archive {

namespace {

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// Splits a relative path into components, dropping empty and "." ones; false when a ".."
// component or a colon appears.
bool SafeComponents(std::string_view path, std::vector<std::string_view>* parts) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find(':') != std::string_view::npos) return false;
    parts->push_back(part);
  }
  return !parts->empty();
}

std::string Join(const std::vector<std::string_view>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace

bool RestoreTargetName(std::string_view storedName, std::string_view targetFolder, bool fullPath,
                       std::string* target) {
  std::string name = ll::NormalizeSeparators(storedName);
  if (name.empty() || name.find('\0') != std::string::npos) return false;

  if (!targetFolder.empty() && !fullPath) {
    size_t cut = name.find_last_of("/:");
    std::string_view last = std::string_view(name).substr(cut == std::string::npos ? 0 : cut + 1);
    if (last.empty() || last == "." || last == "..") return false;
    *target = std::string(targetFolder) + std::string(last);
    return true;
  }

  // An entry must name a file: "sub/" or "sub/." names only a folder and is refused, never
  // restored as a file named after that folder.
  {
    size_t cut = name.find_last_of('/');
    std::string_view last = std::string_view(name).substr(cut == std::string::npos ? 0 : cut + 1);
    if (last.empty() || last == "." || last == "..") return false;
  }

  std::string_view rest(name);
  bool rooted = false;
  if (HasDrive(rest)) {
    if (!targetFolder.empty() && rest.size() >= 3 && rest[2] == '/') {
      rest.remove_prefix(3);  // "c:/" as on the system that made older archives
    } else {
      return false;  // a drive has no meaning here without a folder to put it under
    }
  } else if (!rest.empty() && rest[0] == '/') {
    rest.remove_prefix(1);
    rooted = true;
  }
  if (!rest.empty() && rest[0] == '/') return false;  // "//server/share" and the like

  std::vector<std::string_view> parts;
  if (!SafeComponents(rest, &parts)) return false;
  if (targetFolder.empty()) {
    std::string joined = Join(parts);
    *target = rooted ? "/" + joined : joined;
  } else {
    *target = std::string(targetFolder) + Join(parts);
  }
  return true;
}

}  // namespace ll::archive
