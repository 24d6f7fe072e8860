// archive_bench: backs up and restores a file of mixed content (half text-like, half random) with
// TBackupFile and runs "gzip -1" and "gzip -d" on the same file in the same run, printing MB/s,
// the speed ratios and each phase's peak memory (maximum resident set of a child process).
//
// Usage: archive_bench [--sizes MIB[,MIB...]] [--dir FOLDER] [--keep]
// Default sizes: 32,256. Each phase runs in its own child process (this program re-executed), so
// its peak resident set is its own.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/backup_file.h"
#include "framework/core/command_line.h"

namespace {
namespace fs = std::filesystem;
using ll::archive::TBackupFile;

// A fast deterministic generator for the random half.
struct XorShift {
  // The seed is fixed, so every run writes identical input; a zero state would make Next return
  // zero forever.
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

// Writes `mib` MiB alternating 64 KiB of invoice-like text with 64 KiB of random bytes.
void MakeInput(const std::string& path, size_t mib) {
  // Eighteen words; the index below takes % 18, so that number must change with the list.
  static const char* kWords[] = {"Invoice", "customer", "Total", "tax", "balance", "paid",
                                 "job", "site", "quote", "hours", "labour", "materials",
                                 "Smith", "Street", "2024-03-05", "GST", "due", "net"};
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  XorShift rng;
  std::vector<unsigned char> block(64 * 1024);
  // Sixteen 64 KiB blocks make one MiB. Even-numbered blocks are text and odd ones random, so 32
  // MiB gives 256 of each.
  size_t blocks = mib * 16;
  for (size_t b = 0; b < blocks; ++b) {
    if (b % 2 == 0) {
      size_t n = 0;
      while (n < block.size()) {
        uint64_t r = rng.Next();
        char item[64];
        // When the low two bits are zero (about a quarter of items), the item is an amount such as
        // "1234.56 ". Otherwise it is a word, about one in nine of them ending the line with CRLF
        // instead of a space.
        int len = (r & 3) == 0
                      ? std::snprintf(item, sizeof item, "%llu.%02llu ",
                                      (unsigned long long)(r >> 8) % 10000,
                                      (unsigned long long)(r >> 24) % 100)
                      : std::snprintf(item, sizeof item, "%s%s", kWords[(r >> 8) % 18],
                                      (r >> 16) % 9 == 0 ? "\r\n" : " ");
        // An item that would overrun the block is cut short; the next block starts fresh.
        for (int i = 0; i < len && n < block.size(); ++i) block[n++] = static_cast<unsigned char>(item[i]);
      }
    } else {
      // 65536 is a multiple of 8, so each 8-byte memcpy stays inside the block.
      for (size_t i = 0; i < block.size(); i += 8) {
        uint64_t r = rng.Next();
        std::memcpy(block.data() + i, &r, 8);
      }
    }
    std::fwrite(block.data(), 1, block.size(), f);
  }
  std::fclose(f);
}

// Runs argv as a child; returns wall seconds and its peak resident set in KiB.
bool RunChild(const std::vector<std::string>& argv, const std::string& stdoutPath, double* seconds,
              long* maxRssKiB) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!stdoutPath.empty()) {
      // Redirecting the child's stdout lets "gzip -c" write its output to a file, and sends the
      // backup phase's printed rate to "/dev/null".
      FILE* out = std::freopen(stdoutPath.c_str(), "wb", stdout);
      if (out == nullptr) _exit(127);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH, so "gzip" is found there; status 127 marks a failed redirect or exec.
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  // wait4 returns this child's own usage; on Linux ru_maxrss is its peak resident set in KiB.
  wait4(pid, &status, 0, &usage);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *maxRssKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Child-side entry reached through "--phase". For backup, a is the input file and b the archive;
// for restore, a is the archive and b the target folder. An unknown phase returns 2.
int Phase(const std::string& what, const std::string& a, const std::string& b) {
  TBackupFile bf;
  bf.ArchiveFlags().SetRecordPath("");
  bf.SetSetArchiveFlag(false);
  if (what == "backup") {
    bool ok = bf.Backup({a}, b);
    std::printf("%d\n", bf.CompressionRate());
    return ok ? 0 : 1;
  }
  if (what == "restore") return bf.Restore(a, b) ? 0 : 1;
  return 2;
}

// Decimal megabytes for the MB/s figures, while the input sizes are given in MiB.
double Mb(size_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

const char kUsage[] =
    "Usage: archive_bench [--sizes MIB[,MIB...]] [--dir FOLDER] [--keep]\n"
    "Backs up and restores a file of each size (default 32 and 256 MiB, half text-like, half\n"
    "random) and compares speed, size and peak memory with gzip -1. FOLDER (default $TMPDIR\n"
    "or /tmp) holds the work files; --keep leaves them there.\n"
    "\n"
    "Exit status 0 when every phase worked, 1 when one failed, 2 on bad usage.\n";

int main(int argc, char** argv) {
  // The internal "--phase" form is checked before help parsing so a child run never reaches the
  // option loop.
  if (argc == 5 && std::strcmp(argv[1], "--phase") == 0) return Phase(argv[2], argv[3], argv[4]);
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "archive_bench", kUsage)) return ll::cli::kExitOk;
  std::vector<size_t> sizes{32, 256};
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp ? tmp : "/tmp");
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::string list = argv[++i];
      // Splits the list at commas; p passes list.size() to end the loop. For "32,256", item "32"
      // comes first, then p=3 and substr(3, npos) gives "256". A trailing comma yields an empty
      // item, which is a usage error.
      for (size_t p = 0; p <= list.size();) {
        size_t comma = list.find(',', p);
        std::string item = list.substr(p, comma == std::string::npos ? comma : comma - p);
        char* end = nullptr;
        unsigned long mib = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end != 0 || mib < 1 || mib > 65536)
          return ll::cli::UsageError("archive_bench", "--sizes needs sizes in MiB, not \"" + list + "\"");
        sizes.push_back(mib);
        p = comma == std::string::npos ? list.size() + 1 : comma + 1;
      }
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--keep") {
      keep = true;
    } else {
      return ll::cli::UsageError("archive_bench", "unknown argument " + a);
    }
  }
  // The running binary is re-executed for each phase, found through Linux's /proc.
  std::string self = fs::canonical("/proc/self/exe").string();
  // The process id in the folder name keeps concurrent runs apart.
  fs::path work = fs::path(dir) / ("archive_bench_" + std::to_string(getpid()));
  std::error_code ec;
  fs::create_directories(work / "restored", ec);
  if (ec) return ll::cli::Failure("archive_bench", "cannot create " + work.string() + ": " + ec.message());
  std::string input = (work / "mixed.bin").string();
  std::string archive = (work / "mixed.qxb").string();
  bool allOk = true;

  for (size_t mib : sizes) {
    MakeInput(input, mib);
    size_t bytes = fs::file_size(input);
    double tBackup, tRestore, tGzip, tGunzip;
    long rssBackup, rssRestore, rssGzip, rssGunzip;
    // Flushes MakeInput's written pages first, so the backup's timing does not absorb their
    // write-back.
    sync();
    bool ok = RunChild({self, "--phase", "backup", input, archive}, "/dev/null", &tBackup, &rssBackup);
    // RunChild comes before "&& ok", so the restore still runs and is timed even when the backup
    // failed.
    ok = RunChild({self, "--phase", "restore", archive, (work / "restored").string()}, "", &tRestore,
                  &rssRestore) && ok;
    // Checks only the restored size, not the content; the short circuit skips it once a phase has
    // failed.
    ok = ok && fs::file_size(work / "restored/mixed.bin") == bytes;
    ok = RunChild({"gzip", "-1", "-c", input}, input + ".gz", &tGzip, &rssGzip) && ok;
    ok = RunChild({"gzip", "-d", "-c", input + ".gz"}, (work / "gunzipped.bin").string(), &tGunzip,
                  &rssGunzip) && ok;
    allOk = allOk && ok;
    size_t archiveBytes = fs::file_size(archive);
    size_t gzBytes = fs::file_size(input + ".gz");
    std::printf("input %zu MiB (half text-like, half random)%s\n", mib, ok ? "" : "  [A PHASE FAILED]");
    std::printf("  backup  (clFastest) %8.1f MB/s  size ratio %.3f  peak RSS %6ld KiB\n",
                Mb(bytes) / tBackup, double(archiveBytes) / double(bytes), rssBackup);
    std::printf("  gzip -1             %8.1f MB/s  size ratio %.3f  peak RSS %6ld KiB\n",
                Mb(bytes) / tGzip, double(gzBytes) / double(bytes), rssGzip);
    std::printf("  restore             %8.1f MB/s                    peak RSS %6ld KiB\n",
                Mb(bytes) / tRestore, rssRestore);
    std::printf("  gzip -d             %8.1f MB/s                    peak RSS %6ld KiB\n",
                Mb(bytes) / tGunzip, rssGunzip);
    // Each ratio is gzip's time over ours, so values above 1 mean this program was faster.
    std::printf("  speed vs gzip: backup %.2f x, restore %.2f x\n", tGzip / tBackup,
                tGunzip / tRestore);
    std::fflush(stdout);
  }
  // The work folder, with input, archive and outputs, goes unless --keep was given.
  if (!keep) fs::remove_all(work);
  return allOk ? 0 : 1;
}
