/*
 * Keeps the per-file stamps of the archive-flag record in a map loaded lazily from a line-based
 * file. IsSet compares a file's current stamp with the recorded one, Clear records a new stamp and
 * marks the map dirty, and Save writes the whole map back; both IsSet and Clear call Load first,
 * which reads the file once per record path.
 */
#include "archive/archive_flags.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ll::archive {

TFileStamp StampOfFile(const std::string& realPath) {
  struct stat st;
  TFileStamp stamp;
  if (::stat(realPath.c_str(), &st) != 0) return stamp;
  stamp.size = st.st_size;
  // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
  stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

std::string TArchiveFlags::DefaultRecordPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only absolute values are used; a relative one falls through to the next choice.
  if (state != nullptr && *state == '/') return std::string(state) + "/ledgerlark/archive-flags";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::string(home) + "/.local/state/ledgerlark/archive-flags";
  return {};
}

void TArchiveFlags::Load() {
  if (loaded_) return;
  loaded_ = true;
  stamps_.clear();
  if (recordPath_.empty()) return;
  std::ifstream in(recordPath_, std::ios::binary);
  std::string line;
  // Each line: size TAB modification time in ns TAB real path.
  while (std::getline(in, line)) {
    size_t t1 = line.find('\t');
    // The path is everything after the second tab, so it may itself contain tabs; lines with fewer
    // than two tabs are skipped.
    size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    TFileStamp stamp;
    char* end = nullptr;
    stamp.size = std::strtoll(line.c_str(), &end, 10);
    stamp.mtimeNs = std::strtoll(line.c_str() + t1 + 1, &end, 10);
    stamps_[line.substr(t2 + 1)] = stamp;
  }
}

bool TArchiveFlags::IsSet(const std::string& realPath) {
  if (recordPath_.empty()) return true;
  Load();
  auto it = stamps_.find(realPath);
  if (it == stamps_.end()) return true;
  TFileStamp now = StampOfFile(realPath);
  // A file that cannot be read now also counts as flagged.
  return now.size < 0 || !(now == it->second);
}

void TArchiveFlags::Clear(const std::string& realPath, const TFileStamp& stamp) {
  // A path containing a newline would split its line in the record, so it is not recorded.
  if (recordPath_.empty() || stamp.size < 0 || realPath.find('\n') != std::string::npos) return;
  Load();
  stamps_[realPath] = stamp;
  dirty_ = true;
}

bool TArchiveFlags::Save() {
  if (recordPath_.empty() || !dirty_) return true;
  std::error_code ec;
  std::filesystem::path record(recordPath_);
  if (record.has_parent_path()) std::filesystem::create_directories(record.parent_path(), ec);
  std::string temp = recordPath_ + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const auto& [path, stamp] : stamps_) {
      out << stamp.size << '\t' << stamp.mtimeNs << '\t' << path << '\n';
    }
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  // Renaming the finished temporary file over the record means a reader sees either the old or the
  // new record, never a partial one; on failure dirty_ stays set, so a later Save tries again.
  if (std::rename(temp.c_str(), recordPath_.c_str()) != 0) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace ll::archive
