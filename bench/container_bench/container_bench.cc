// container_bench [FOLDER] [MiB]: sequential write and read of one large internal file (plain and
// encrypted container) and random 4 KiB reads, each beside plain file I/O of the same bytes and
// the cipher's own throughput over the same buffer. Files go to FOLDER (default: the system's
// temporary folder) and are removed afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/core/command_line.h"
#include "engine/container/single_file_system.h"
#include "engine/crypt/tarn_cipher.h"

namespace {

using Clock = std::chrono::steady_clock;
// The buffer is mib * kChunk bytes, so every 1 MiB pwrite, pread and container transfer is full
// and ends inside the data.
constexpr size_t kChunk = 1 << 20;
constexpr size_t kRandomRead = 4096;
// Both runs draw offsets from the same seed, so the plain file and the container read identical
// positions.
constexpr int kRandomReads = 20000;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double MBps(size_t bytes, double seconds) { return bytes / 1e6 / seconds; }

struct Figures {
  double write = 0, read = 0, random = 0;
};

// Writes the buffer in 1 MiB pwrite calls, reads it back the same way, then times kRandomReads
// page-aligned 4 KiB reads. Any short transfer exits with status 1. The file is removed at the
// end.
Figures PlainFile(const std::string& path, const std::vector<uint8_t>& data) {
  Figures f;
  std::vector<uint8_t> back(kChunk);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::exit(1);
  auto start = Clock::now();
  for (size_t at = 0; at < data.size(); at += kChunk)
    if (::pwrite(fd, data.data() + at, kChunk, at) != static_cast<ssize_t>(kChunk)) std::exit(1);
  f.write = MBps(data.size(), Seconds(start));
  start = Clock::now();
  for (size_t at = 0; at < data.size(); at += kChunk)
    if (::pread(fd, back.data(), kChunk, at) != static_cast<ssize_t>(kChunk)) std::exit(1);
  f.read = MBps(data.size(), Seconds(start));
  std::mt19937_64 gen(1);
  start = Clock::now();
  for (int i = 0; i < kRandomReads; ++i) {
    // For 256 MiB there are 65536 slots, so the offset is a multiple of 4096 from 0 up to the size
    // less 4096.
    size_t at = gen() % (data.size() / kRandomRead) * kRandomRead;
    if (::pread(fd, back.data(), kRandomRead, at) != static_cast<ssize_t>(kRandomRead)) std::exit(1);
  }
  f.random = MBps(size_t(kRandomReads) * kRandomRead, Seconds(start));
  ::close(fd);
  ::unlink(path.c_str());
  return f;
}

// The same three timings through one internal file of a new container. An empty password and a
// non-empty one give the two rows compared in main.
Figures Container(const std::string& path, const std::string& password,
                  const std::vector<uint8_t>& data) {
  Figures f;
  std::vector<uint8_t> back(kChunk);
  ll::TTarnSingleFileSystem container;
  container.Create(path, ll::TDatabaseFileMode::dfmNormal, password);
  int h = container.FileCreate("Items.bdf");
  auto start = Clock::now();
  for (size_t at = 0; at < data.size(); at += kChunk) container.FileWrite(h, data.data() + at, kChunk);
  f.write = MBps(data.size(), Seconds(start));
  // After writing, the handle stands at the end, so it is moved back to the start before the read
  // pass.
  container.FileSeek(h, 0, ll::TSeekOrigin::soBeginning);
  start = Clock::now();
  bool same = true;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    container.FileRead(h, back.data(), kChunk);
    // Only the first and last chunks are compared, keeping the check light inside the timed loop.
    // A mismatch is printed but the exit status stays 0.
    if (at == 0 || at + kChunk == data.size()) same = same && std::equal(back.begin(), back.end(), data.begin() + at);
  }
  f.read = MBps(data.size(), Seconds(start));
  if (!same) std::fprintf(stderr, "read-back mismatch\n");
  std::mt19937_64 gen(1);
  start = Clock::now();
  for (int i = 0; i < kRandomReads; ++i) {
    size_t at = gen() % (data.size() / kRandomRead) * kRandomRead;
    container.FileSeek(h, static_cast<int64_t>(at), ll::TSeekOrigin::soBeginning);
    container.FileRead(h, back.data(), kRandomRead);
  }
  f.random = MBps(size_t(kRandomReads) * kRandomRead, Seconds(start));
  container.FileClose(h);
  container.Close();
  std::filesystem::remove(path);
  return f;
}

}  // namespace

const char kUsage[] =
    "Usage: container_bench [FOLDER] [MiB]\n"
    "Writes and reads MiB (default 256) of data through a container file in FOLDER (default\n"
    "the temporary folder, created when missing) and through plain files, and compares them.\n"
    "\n"
    "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "container_bench", kUsage)) return ll::cli::kExitOk;
  // Any argument starting with "-" other than a lone "-" is refused, since help and version were
  // answered above.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != 0)
      return ll::cli::UsageError("container_bench", std::string("unknown option ") + argv[i]);
  if (argc > 3) return ll::cli::UsageError("container_bench", "too many arguments");
  std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  size_t mib = 256;
  if (argc > 2) {
    char* end = nullptr;
    mib = std::strtoul(argv[2], &end, 10);
    if (*end != 0 || mib < 1 || mib > 65536)
      return ll::cli::UsageError("container_bench", std::string("MiB must be a number from 1 to 65536, not ") + argv[2]);
  }
  {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
      return ll::cli::Failure("container_bench", "cannot use the folder " + folder);
  }
  // The size is a whole number of MiB and so a multiple of 8, which the 8-byte fill loop relies
  // on.
  std::vector<uint8_t> data(mib * kChunk);
  std::mt19937_64 gen(7);
  for (size_t i = 0; i < data.size(); i += 8) {
    uint64_t v = gen();
    std::memcpy(data.data() + i, &v, 8);
  }
  std::string base = folder + "/ll_bench_" + std::to_string(::getpid());

  // The cipher over the same bytes: plain AES-256 blocks, and one pass of the engine's chaining.
  ll::TTarnKey key(std::string(32, 'k') + '\0');
  std::vector<uint8_t> work = data;
  auto start = Clock::now();
  // Each MiB is a multiple of 16, so this covers the whole buffer in 16-byte blocks.
  key.EncryptBlocksRaw(work.data(), work.size() / 16);
  double rawAes = MBps(data.size(), Seconds(start));
  work = data;
  start = Clock::now();
  // Runs in 4064-byte pieces; min shortens the last piece when the size is not a multiple of 4064.
  // Decrypt below then runs over the encrypted result with the same pieces.
  for (size_t at = 0; at < work.size(); at += 4064) key.Encrypt(work.data() + at, std::min<size_t>(4064, work.size() - at));
  double chainEncrypt = MBps(data.size(), Seconds(start));
  start = Clock::now();
  for (size_t at = 0; at < work.size(); at += 4064) key.Decrypt(work.data() + at, std::min<size_t>(4064, work.size() - at));
  double chainDecrypt = MBps(data.size(), Seconds(start));

  // Plain I/O runs before and after the containers and keeps its better figures, so the page
  // cache's write-back of one run does not decide the comparison.
  Figures plain = PlainFile(base + ".bin", data);
  // The container runs sit between the two plain runs, so both plain runs see the system after, as
  // well as before, container work.
  Figures open = Container(base + ".qdb", "", data);
  Figures secret = Container(base + "_pw.qdb", "bench password", data);
  Figures again = PlainFile(base + ".bin", data);
  // Keeps the better figure of the two plain runs for each column.
  plain.write = std::max(plain.write, again.write);
  plain.read = std::max(plain.read, again.read);
  plain.random = std::max(plain.random, again.random);

  std::printf("container_bench: %zu MiB internal file, 1 MiB chunks, %d random 4 KiB reads, 4096-byte pages\n\n",
              mib, kRandomReads);
  std::printf("%-28s %12s %12s %12s\n", "MB/s", "seq. write", "seq. read", "random 4K");
  std::printf("%-28s %12.0f %12.0f %12.0f\n", "plain file I/O", plain.write, plain.read, plain.random);
  std::printf("%-28s %12.0f %12.0f %12.0f\n", "container, no password", open.write, open.read, open.random);
  std::printf("%-28s %12.0f %12.0f %12.0f\n", "container, password", secret.write, secret.read, secret.random);
  std::printf("\n%-28s %12.0f\n", "AES-256 blocks (parallel)", rawAes);
  std::printf("%-28s %12.0f %12.0f\n", "page chaining enc/dec", chainEncrypt, chainDecrypt);
  // Unencrypted container figures are set against plain I/O, and encrypted ones against the cipher
  // alone, to show how much the container adds to each.
  std::printf("\nratios: unencrypted write %.2f, read %.2f of plain file I/O; encrypted write %.2f, "
              "read %.2f of one cipher pass (chained encrypt / decrypt); encrypted read %.2f of "
              "parallel AES-256\n",
              open.write / plain.write, open.read / plain.read, secret.write / chainEncrypt,
              secret.read / chainDecrypt, secret.read / rawAes);
  return 0;
}
