// Content types of attachments, looked up by file extension in a MIME type table in the
// format of /etc/mime.types: one type per line followed by its extensions, "#" comments.
#pragma once

#include <string>
#include <unordered_map>

namespace ll {

inline constexpr char kDefaultContentType[] = "application/octet-stream";
inline constexpr char kSystemMimeTypesFile[] = "/etc/mime.types";

class TMimeTypeTable {
 public:
  // Reads the table in `path`; a missing or unreadable file gives an empty table.
  static TMimeTypeTable FromFile(const std::string& path);
  // The system's table, read once on first use.
  static const TMimeTypeTable& System();

  // The type registered for the extension of `fileName` (compared without regard to case), or
  // "application/octet-stream" when there is none.
  std::string ContentTypeFor(const std::string& fileName) const;

  void Add(const std::string& extension, const std::string& contentType);

 private:
  std::unordered_map<std::string, std::string> byExtension_;
};

}  // namespace ll
