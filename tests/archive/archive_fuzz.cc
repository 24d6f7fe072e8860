// Feeds one mutated archive to GetArchiveInfo, Test and Restore (into a scratch folder, with
// and without stored folder paths). Nothing may crash, hang, allocate without bound or write
// outside the scratch folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/backup_file.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("ll_archive_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(p);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("ll_archive_fuzz_" + std::to_string(::getpid())), ec);
    });
    return p;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ll::archive;
  const fs::path& root = Scratch();
  std::error_code ec;
  fs::remove_all(root / "out", ec);
  fs::create_directories(root / "out/target", ec);
  std::string archive = (root / "out/in.qxb").string();
  {
    std::ofstream f(archive, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TBackupFile bf;
  bf.ArchiveFlags().SetRecordPath("");
  bf.OnNeedDisk = [](TBackupFile&, uint16_t, bool& cont) { cont = false; };
  std::vector<std::string> lines;
  std::string title;
  bf.GetArchiveInfo(archive, &lines, title);
  try {
    bf.Test(archive);
  } catch (const ll::Exception&) {
  }
  for (bool fullPath : {false, true}) {
    bf.SetRestoreFullPath(fullPath);
    try {
      bf.Restore(archive, (root / "out/target").string());
    } catch (const ll::Exception&) {
    }
  }
  // Everything written must be inside the target folder.
  for (fs::recursive_directory_iterator it(root / "out", ec), end; !ec && it != end; it.increment(ec)) {
    std::string p = it->path().string();
    if (p != archive && p.rfind((root / "out/target").string(), 0) != 0) std::abort();
  }
  return 0;
}
