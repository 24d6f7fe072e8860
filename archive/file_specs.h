// Expanding file specifications into the list of files a backup stores.
//
// A specification is a folder and a file pattern ("/data/*.qdb", "Reports\*.FRF"); "*" matches
// any run of characters, "?" any one character, and "*.*" every name. Folder and pattern are
// matched without regard to case; a relative folder is taken from the current folder. A trailing
// word " /s" (any case) adds every subfolder, recursively, and its matches come before those of
// the folder itself. Subfolders are visited and files listed in case-insensitive name order;
// symbolic links to folders are not followed.
//
// Every listed file keeps two names: the real path it is read through, and the entry name the
// archive stores, which is that full path in lower case. A file whose entry name is already
// listed, or equals the archive's own, is skipped.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ll::archive {

struct TListedFile {
  std::string realPath;
  std::string entryName;
};

// ASCII lower case.
std::string LowerCase(std::string_view text);

// Case-insensitive wildcard match of `name` against `pattern` ("*", "?", "*.*").
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// The absolute real path of `path` resolved ignoring case, with "/" separators.
std::string FullRealPath(std::string_view path);

class TFileListBuilder {
 public:
  // `archiveEntryName`: the archive's own lower-case full path, never listed.
  // `accept`: asked for each matching file's real path (the incremental test); null accepts all.
  TFileListBuilder(std::string archiveEntryName, std::function<bool(const std::string&)> accept)
      : archiveEntryName_(std::move(archiveEntryName)), accept_(std::move(accept)) {}

  // Appends the matches of one specification.
  void Add(std::string_view spec);
  const std::vector<TListedFile>& Files() const { return files_; }

 private:
  void Expand(const std::string& folder, const std::string& pattern, bool subfolders);
  std::string archiveEntryName_;
  std::function<bool(const std::string&)> accept_;
  std::unordered_set<std::string> seen_;
  std::vector<TListedFile> files_;
};

}  // namespace ll::archive
