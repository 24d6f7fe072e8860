// Helpers shared by the archive tests: a scratch folder, file helpers, a hand-made archive
// writer (to build damaged or unusual archives byte by byte) and a plain layout reader.
#pragma once

#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ll::archive::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A folder under the system temporary folder, named after the process id and the current test, so
// tests and parallel runs never share one. '/' in parameterised names is replaced. Any leftover is
// removed first, and the folder is removed on destruction with errors ignored.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test, the name "x" is used.
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "x";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    root_ = fs::temp_directory_path() / ("ll_archive_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& Root() const { return root_; }
  // Returns a string path for the archive functions, which take strings.
  std::string operator/(const std::string& rel) const { return (root_ / rel).string(); }

 private:
  fs::path root_;
};

inline void WriteFile(const std::string& path, const Bytes& data) {
  // Parent folders are created first, so a path nested in a new folder can be written at once.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The same seed always gives the same bytes. Random data compresses poorly, unlike TextBytes.
inline Bytes RandomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(gen());
  return out;
}

// Repeated words, so the data compresses well. The word index is (i*7 + i/3) % 10; for example i =
// 0, 1, 2, 3 gives 0, 7, 4, 2. The last word is cut so the result is exactly size bytes.
inline Bytes TextBytes(size_t size) {
  static const char* kWords[] = {"invoice ", "customer ", "total ", "tax ", "balance ",
                                 "paid ", "job ", "12.50 ", "\r\n", "quote "};
  Bytes out;
  out.reserve(size);
  for (size_t i = 0; out.size() < size; ++i) {
    const char* w = kWords[(i * 7 + i / 3) % 10];
    for (; *w && out.size() < size; ++w) out.push_back(static_cast<unsigned char>(*w));
  }
  return out;
}

// Sets a file's modification time to a local date-time.
inline void SetLocalMTime(const std::string& path, int year, int month, int day, int hour,
                          int minute, int second) {
  struct tm lt = {};
  lt.tm_year = year - 1900;
  lt.tm_mon = month - 1;
  lt.tm_mday = day;
  lt.tm_hour = hour;
  lt.tm_min = minute;
  lt.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies on that date, so the given local clock
  // time is kept. utime then sets access and modification to the same value.
  lt.tm_isdst = -1;
  time_t t = mktime(&lt);
  struct utimbuf times {t, t};
  ::utime(path.c_str(), &times);
}

inline time_t MTime(const std::string& path) {
  struct stat st;
  // Returns 0 when the file cannot be stat'ed.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Builds archives byte by byte.
class ArchiveBytes {
 public:
  // Little-endian, low byte first: 1 becomes 01 00 00 00 and -1 becomes FF FF FF FF.
  ArchiveBytes& Int(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<unsigned char>(u >> (8 * i)));
    return *this;
  }
  ArchiveBytes& Raw(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  ArchiveBytes& Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // Length-prefixed with no terminator; the same form ParseArchive's str reads.
  ArchiveBytes& Str(const std::string& s) { return Int(static_cast<int32_t>(s.size())).Raw(s); }
  // Written in the order ParseArchive reads them: title, total size, file count.
  ArchiveBytes& Header(const std::string& title, int32_t total, int32_t count) {
    return Str(title).Int(total).Int(count);
  }
  // The length is given explicitly because the signature ends in a zero byte, which a plain C
  // string would stop at.
  ArchiveBytes& Signature() { return Raw(std::string("EC2\0", 4)); }
  // A whole member: signature, chunks of `data` (compressed when `compress`), closing 0.
  ArchiveBytes& Member(const Bytes& data, bool compress = true) {
    Signature();
    // Chunks of at most 16384 bytes; 40000 bytes gives 16384, 16384 and 7232. A compressed chunk's
    // length is written positive and a stored one's negative. Empty data yields only the signature
    // and the closing 0.
    for (size_t at = 0; at < data.size(); at += 16384) {
      size_t n = std::min<size_t>(16384, data.size() - at);
      if (compress) {
        Bytes packed(compressBound(static_cast<uLong>(n)));
        uLongf len = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &len, data.data() + at, static_cast<uLong>(n), 1);
        packed.resize(len);
        Int(static_cast<int32_t>(len)).Raw(packed);
      } else {
        Int(-static_cast<int32_t>(n)).Raw(Bytes(data.begin() + at, data.begin() + at + n));
      }
    }
    return Int(0);
  }
  ArchiveBytes& Entry(const std::string& name, int32_t date, const Bytes& data) {
    // Name, date, then the member, in that order.
    return Str(name).Int(date).Member(data);
  }
  // A zero where the next name's length would be, which ParseArchive reads as the end marker.
  ArchiveBytes& End() { return Int(0); }
  const Bytes& Data() const { return bytes_; }
  void Save(const std::string& path) const { WriteFile(path, bytes_); }

 private:
  Bytes bytes_;
};

// A plain reading of an archive's layout (one volume), independent of the component.
struct ParsedChunk {
  int32_t size = 0;      // as stored: > 0 compressed, < 0 stored
  size_t inputBytes = 0; // what it stands for
  // The bytes actually on disk, whichever sign the stored size has.
  size_t Payload() const { return static_cast<size_t>(size > 0 ? size : -size); }
};
struct ParsedEntry {
  std::string name;
  int32_t date = 0;
  std::vector<ParsedChunk> chunks;
  Bytes data;
};
struct ParsedArchive {
  std::string title;
  int32_t totalSize = 0;
  int32_t fileCount = 0;
  std::vector<ParsedEntry> entries;
  bool endMarker = false;
};

// Throws std::runtime_error on truncation, a wrong signature or a chunk that fails to inflate. A
// file that stops where a name length would be leaves endMarker false. A name starting "NEXT:DISK"
// ends the volume and is kept as an entry with no date or data.
inline ParsedArchive ParseArchive(const Bytes& b) {
  ParsedArchive a;
  size_t p = 0;
  auto i32 = [&]() {
    if (p + 4 > b.size()) throw std::runtime_error("truncated");
    // The top byte is widened to 32 bits before the shift by 24, so the shift cannot overflow int.
    uint32_t v = b[p] | b[p + 1] << 8 | b[p + 2] << 16 | uint32_t(b[p + 3]) << 24;
    p += 4;
    return static_cast<int32_t>(v);
  };
  auto str = [&](int32_t n) {
    // A negative length is rejected before it is used as a size.
    if (n < 0 || p + static_cast<size_t>(n) > b.size()) throw std::runtime_error("truncated");
    std::string s(b.begin() + p, b.begin() + p + n);
    p += n;
    return s;
  };
  a.title = str(i32());
  a.totalSize = i32();
  a.fileCount = i32();
  for (;;) {
    if (p == b.size()) break;  // cut off before the end marker
    int32_t n = i32();
    if (n == 0) {
      a.endMarker = true;
      break;
    }
    ParsedEntry e;
    e.name = str(n);
    if (e.name.rfind("NEXT:DISK", 0) == 0) {
      a.entries.push_back(e);
      break;
    }
    e.date = i32();
    if (str(4) != std::string("EC2\0", 4)) throw std::runtime_error("signature");
    for (;;) {
      int32_t s = i32();
      if (s == 0) break;
      std::string payload = str(s > 0 ? s : -s);
      ParsedChunk c{s, 0};
      if (s > 0) {
        // Each compressed chunk must inflate to at most 16384 bytes, the writer's chunk size. A
        // larger one fails uncompress and throws "inflate".
        Bytes out(16384);
        uLongf len = 16384;
        if (uncompress(out.data(), &len, reinterpret_cast<const Bytef*>(payload.data()),
                       static_cast<uLong>(payload.size())) != Z_OK) {
          throw std::runtime_error("inflate");
        }
        c.inputBytes = len;
        e.data.insert(e.data.end(), out.begin(), out.begin() + len);
      } else {
        c.inputBytes = payload.size();
        e.data.insert(e.data.end(), payload.begin(), payload.end());
      }
      e.chunks.push_back(c);
    }
    a.entries.push_back(std::move(e));
  }
  return a;
}

}  // namespace ll::archive::testing
