// What stands in for the archive attribute on file systems that have none.
//
// A file "has its archive flag set" when it changed since a backup last cleared the flag: the
// record file keeps, per real path, the size and modification time (in nanoseconds) that the file
// had when it was opened for storing. Any later write changes the modification time or size, so
// the flag is set again, just as writing a file sets the attribute. A file modified while it was
// being stored keeps its flag, since the record holds the state from before the read.
//
// Without a record file every file counts as flagged and clearing does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ll::archive {

struct TFileStamp {
  int64_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of an existing file, or a stamp with size -1 when it cannot be read.
TFileStamp StampOfFile(const std::string& realPath);

class TArchiveFlags {
 public:
  // `recordPath` empty means no record.
  explicit TArchiveFlags(std::string recordPath = {}) : recordPath_(std::move(recordPath)) {}

  // The default record: $XDG_STATE_HOME/ledgerlark/archive-flags, or
  // $HOME/.local/state/ledgerlark/archive-flags; empty when neither variable is set.
  static std::string DefaultRecordPath();

  const std::string& RecordPath() const { return recordPath_; }
  void SetRecordPath(std::string path) { recordPath_ = std::move(path); loaded_ = false; }

  // Reads the record once; a missing or unreadable record counts as empty.
  void Load();
  // True when the file changed since its flag was last cleared.
  bool IsSet(const std::string& realPath);
  // Records `stamp` as the file's state at its last backup (a stamp with size -1 is ignored).
  void Clear(const std::string& realPath, const TFileStamp& stamp);
  // Writes the record (through a temporary file and a rename); false on failure.
  bool Save();

 private:
  std::string recordPath_;
  bool loaded_ = false;
  bool dirty_ = false;
  std::unordered_map<std::string, TFileStamp> stamps_;
};

}  // namespace ll::archive
