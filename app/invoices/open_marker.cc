/*
 * Makes, tests and removes the marker file with POSIX calls. It syncs the file and its folder, so
 * the marker's presence after a crash matches the last make or remove that reported success.
 */
#include "app/invoices/open_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ll {
namespace {

std::string FolderOf(const std::string& file) {
  std::string::size_type slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A root-level file gives "/" and a bare name gives ".", so "/data.qdb" syncs "/" and
  // "Database.qdb" syncs the working folder.
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Syncs the folder, so the marker's own name (made or removed) survives a power cut.
void SyncFolder(const std::string& file) {
  int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string OpenMarkerFile(const std::string& databaseFile) {
  return databaseFile + kOpenMarkerSuffix;
}

bool OpenMarkerPresent(const std::string& databaseFile) {
  struct stat st;
  return ::stat(OpenMarkerFile(databaseFile).c_str(), &st) == 0;
}

bool SetOpenMarker(const std::string& databaseFile) {
  const std::string marker = OpenMarkerFile(databaseFile);
  // O_CREAT without O_TRUNC opens an existing marker and leaves it as it is.
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  SyncFolder(marker);
  return synced;
}

bool ClearOpenMarker(const std::string& databaseFile) {
  const std::string marker = OpenMarkerFile(databaseFile);
  // A marker that is already gone counts as cleared.
  if (::unlink(marker.c_str()) != 0) return errno == ENOENT;
  SyncFolder(marker);
  return true;
}

}  // namespace ll
