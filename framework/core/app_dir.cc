/*
 * Finds the running program's folder from the Linux /proc/self/exe link, falling back to the
 * working folder. Tests can put a fixed folder in its place. Each result ends with "/".
 */
#include "framework/core/app_dir.h"

#include <filesystem>
#include <system_error>

namespace ll {
namespace {

std::string& Override() {
  // One function-local override, made on first use and shared by every call.
  static std::string folder;
  return folder;
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string AppDir() {
  if (!Override().empty()) return Override();
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read the working folder is used; if that fails too, the empty path
  // becomes "/".
  if (ec) return WithSeparator(std::filesystem::current_path(ec).string());
  return WithSeparator(exe.parent_path().string());
}

void SetAppDirForTesting(const std::string& folder) {
  Override() = folder.empty() ? std::string() : WithSeparator(folder);
}

}  // namespace ll
