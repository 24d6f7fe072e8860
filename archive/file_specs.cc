/*
 * Turns file specifications into the list of files a backup stores. Add trims the text, removes a
 * trailing " /s" switch, splits folder from pattern at the last "/", and resolves the folder to an
 * absolute path with FullRealPath. Expand then reads each folder's entries once, sorted by
 * lower-cased name, and recurses into real subfolders first when asked. After that it lists the
 * matching regular files. The builder's seen_ set lasts across Add calls, so a file named by two
 * specifications is listed once, at its first match.
 */
#include "archive/file_specs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "framework/core/file_names.h"

namespace ll::archive {
namespace fs = std::filesystem;

// Each byte is cast to unsigned char before tolower, so bytes above 127 are not passed in as
// negative values.
std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// An all-whitespace input yields an empty string, because b reaches e before the second loop runs.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

// Matches [n, ne) against [p, pe). On a mismatch after a '*', only the latest star is retried, one
// name character further each time. For pattern "a*c" against "abxc", the star first takes nothing
// and fails at 'b', then takes "b" and fails at 'x', then takes "bx", and 'c' matches.
bool Match(const char* p, const char* pe, const char* n, const char* ne) {
  // Iterative matcher with single-star backtracking: linear in practice, no recursion.
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (n < ne) {
    if (p < pe && (*p == '?' || *p == *n)) {
      ++p;
      ++n;
    } else if (p < pe && *p == '*') {
      starP = ++p;
      starN = n;
    } else if (starP != nullptr) {
      p = starP;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pe && *p == '*') ++p;
  // The whole name has been consumed here and trailing stars were skipped, so "abc*" matches
  // "abc"; any other leftover pattern character fails the match.
  return p == pe;
}

// A folder that cannot be opened, or an error partway through, yields the entries read so far
// (possibly none) rather than an error. Names equal except for case fall back to exact comparison,
// so their order is fixed.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    std::string la = LowerCase(a.path().filename().string());
    std::string lb = LowerCase(b.path().filename().string());
    return la != lb ? la < lb : a.path().filename() < b.path().filename();
  });
  return entries;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  std::string p = LowerCase(pattern);
  std::string n = LowerCase(name);
  // Without this, "*.*" would need a literal dot and would miss names such as "README".
  if (p == "*.*") p = "*";
  return Match(p.data(), p.data() + p.size(), n.data(), n.data() + n.size());
}

// If absolute() fails, the normalized path is used as given; lexically_normal removes "." and
// folds ".." as text before ResolveFileName sees the path.
std::string FullRealPath(std::string_view path) {
  std::string normalized = ll::NormalizeSeparators(path);
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(normalized), ec);
  if (ec) absolute = fs::path(normalized);
  std::string resolved = ll::ResolveFileName(absolute.lexically_normal().string());
  return resolved;
}

void TFileListBuilder::Add(std::string_view rawSpec) {
  std::string spec = Trim(rawSpec);
  bool subfolders = false;
  // The subfolder switch is the word "/s" after a space; a path such as "/srv/x" is no switch.
  for (size_t i = 0; i + 3 <= spec.size(); ++i) {
    if (spec[i] == ' ' && spec[i + 1] == '/' && (spec[i + 2] == 's' || spec[i + 2] == 'S') &&
        (i + 3 == spec.size() || std::isspace(static_cast<unsigned char>(spec[i + 3])))) {
      subfolders = true;
      spec = Trim(std::string_view(spec).substr(0, i));
      break;
    }
  }
  if (spec.empty()) return;
  spec = ll::NormalizeSeparators(spec);
  size_t slash = spec.rfind('/');
  // A spec without a "/", such as "*.qdb", searches "."; a spec ending in "/" leaves an empty
  // pattern and adds nothing.
  std::string folder = slash == std::string::npos ? std::string(".") : spec.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
  if (pattern.empty()) return;
  std::string realFolder = FullRealPath(folder);
  while (realFolder.size() > 1 && realFolder.back() == '/') realFolder.pop_back();
  Expand(realFolder, pattern, subfolders);
}

void TFileListBuilder::Expand(const std::string& folder, const std::string& pattern,
                              bool subfolders) {
  std::vector<fs::directory_entry> entries = SortedEntries(folder);
  std::string prefix = folder == "/" ? folder : folder + "/";
  if (subfolders) {
    for (const auto& entry : entries) {
      std::error_code ec;
      // Symbolic links to folders are skipped so a link back up the tree cannot make the recursion
      // endless.
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
        Expand(prefix + entry.path().filename().string(), pattern, true);
      }
    }
  }
  for (const auto& entry : entries) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    if (!MatchesWildcard(pattern, name)) continue;
    TListedFile file{prefix + name, LowerCase(prefix + name)};
    // Entry names are lower case, so two real paths that differ only in case count as one file and
    // the first one listed wins.
    if (file.entryName == archiveEntryName_ || seen_.count(file.entryName) != 0) continue;
    // The filter runs after the duplicate checks, and a rejected file is not added to seen_.
    if (accept_ && !accept_(file.realPath)) continue;
    seen_.insert(file.entryName);
    files_.push_back(std::move(file));
  }
}

}  // namespace ll::archive
