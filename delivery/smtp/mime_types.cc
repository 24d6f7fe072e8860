/*
 * Builds and queries a map from lower-cased file extensions to content types, read from a
 * mime.types-style file or filled through Add.
 */
#include "delivery/smtp/mime_types.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace ll {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

TMimeTypeTable TMimeTypeTable::FromFile(const std::string& path) {
  TMimeTypeTable table;
  std::ifstream in(path);
  std::string line;
  // A stream that failed to open fails the first getline, so a missing file yields an empty table.
  while (std::getline(in, line)) {
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string type;
    // Lines whose first word is not a type containing "/" are skipped, blank and comment-only
    // lines included.
    if (!(words >> type) || type.find('/') == std::string::npos) continue;
    std::string extension;
    while (words >> extension) {
      // The first mention of an extension wins, as in the system's own lookups.
      table.byExtension_.emplace(Lower(extension), type);
    }
  }
  return table;
}

const TMimeTypeTable& TMimeTypeTable::System() {
  // Read on the first call only; a function-local static is initialized exactly once, even under
  // concurrent first calls.
  static const TMimeTypeTable table = FromFile(kSystemMimeTypesFile);
  return table;
}

std::string TMimeTypeTable::ContentTypeFor(const std::string& fileName) const {
  std::size_t slash = fileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  // "a.tar.GZ" looks up "gz", while "README" or "file." get the default type.
  if (dot == std::string::npos || dot + 1 == name.size()) return kDefaultContentType;
  auto it = byExtension_.find(Lower(name.substr(dot + 1)));
  return it == byExtension_.end() ? kDefaultContentType : it->second;
}

void TMimeTypeTable::Add(const std::string& extension, const std::string& contentType) {
  // Unlike FromFile, a later Add replaces an existing entry.
  byExtension_[Lower(extension)] = contentType;
}

}  // namespace ll
