// TBackupFile: the restore direction and GetArchiveInfo.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "archive/backup_file.h"
#include "archive/chunk_codec.h"
#include "archive/dos_date.h"
#include "archive/entry_names.h"
#include "archive/file_specs.h"
#include "framework/core/file_names.h"

namespace ll::archive {
namespace fs = std::filesystem;

namespace {

// Accepts and drops every byte: the sink of a test run.
class TNullStream : public TStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  // Counting only: the position grows by each write's length and doubles as the size, so a test
  // run's sink reports how many bytes it was handed while keeping none.
  void Write(const void*, size_t count) override { pos_ += static_cast<int64_t>(count); }
  int64_t Position() override { return pos_; }
  int64_t Size() override { return pos_; }
  void Seek(int64_t position) override { pos_ = position; }

 private:
  int64_t pos_ = 0;
};

// Outcome of reading one member: Damaged for a bad signature, an oversized chunk, a skip past the
// end or a short read; Inflate when the decompressor rejects a chunk; Write when the sink throws;
// Aborted once continue_ is cleared.
enum class MemberResult { Ok, Damaged, Inflate, Write, Aborted };

// Sets the flag for its lifetime and clears it on every exit, exceptions included, so the busy_
// check in Restore and Test refuses reentry while a restore runs.
struct BusyGuard {
  bool& flag;
  explicit BusyGuard(bool& f) : flag(f) { flag = true; }
  ~BusyGuard() { flag = false; }
};

// The volume number of a "NEXT:DISKnnn" name, or -1 when the name is not a valid one.
int VolumeOfName(const std::string& name) {
  // Exactly three digits must follow the prefix: "NEXT:DISK007" gives 7, while "NEXT:DISK07" or
  // "NEXT:DISK0007" gives -1.
  if (name.size() != kNextDiskPrefix.size() + 3) return -1;
  int n = 0;
  for (size_t i = kNextDiskPrefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  // Volume 1 is the archive file itself, so only 2 and above can follow; "000" and "001" give -1.
  return n >= 2 ? n : -1;
}

// Any name starting with the prefix counts as a marker, even one VolumeOfName rejects; Restore
// then fails on the volume check rather than restoring it as a file.
bool IsNextDisk(const std::string& name) {
  return name.compare(0, kNextDiskPrefix.size(), kNextDiskPrefix) == 0;
}

}  // namespace

// Reads from the owner's inputStream_ or from volume files on disk, tracking the current volume,
// the current source's size and the bytes sinks have received; in_ and out_ each hold one chunk.
class TBackupFile::Reader {
 public:
  Reader(TBackupFile& owner, std::string archivePath, bool fromStream)
      : o_(owner), archivePath_(std::move(archivePath)), fromStream_(fromStream),
        in_(kChunkSize), out_(kChunkSize) {}

  // Opens the first volume; false when it cannot be opened.
  bool Open() {
    // In stream mode the owner's stream is rewound and read directly; it is not owned here, and no
    // further volumes can be opened.
    if (fromStream_) {
      if (o_.inputStream_ == nullptr) return false;
      try {
        o_.inputStream_->Seek(0);
        size_ = o_.inputStream_->Size();
      } catch (const EStreamError&) {
        return false;
      }
      stream_ = o_.inputStream_;
      return true;
    }
    return OpenFile(archivePath_);
  }

  // Opens volume `volume`, which must be the one after the current volume: volumes come in
  // turn, so a damaged marker cannot send the reader back into a volume it has read.
  bool OpenVolume(int volume) {
    // With volume_ at 2 only 3 is accepted; stream mode has no volume files at all.
    if (fromStream_ || volume != volume_ + 1) return false;
    if (!OpenFile(FullRealPath(VolumeFileName(archivePath_, volume)))) return false;
    volume_ = volume;
    return true;
  }

  int CurrentVolume() const { return volume_; }

  bool VolumeExists(int volume) const {
    return !fromStream_ && FileExistsIgnoringCase(VolumeFileName(archivePath_, volume));
  }

  void CloseVolume() {
    file_.reset();
    stream_ = nullptr;
  }

  // Throws instead of dereferencing null once CloseVolume has run, so callers' EStreamError
  // handlers turn a read with no open volume into an archive error.
  TStream& In() {
    if (stream_ == nullptr) throw EStreamError("Stream read error");
    return *stream_;
  }

  // Reads a length-prefixed string of at most kMaxNameLength bytes.
  std::string ReadString(int32_t length) {
    // A negative or oversized length throws before anything is allocated, so a damaged length
    // cannot request a huge buffer.
    if (length < 0 || length > kMaxNameLength) throw EStreamError("Stream read error");
    std::string text(static_cast<size_t>(length), '\0');
    In().ReadExact(text.data(), text.size());
    return text;
  }

  // Reads one member's data (one volume's part of it). `sink` null skips it; `progressName`
  // non-null raises progress for bytes written; `cap` bounds what a sink may receive in total.
  MemberResult ReadMember(TStream* sink, const std::string* progressName, size_t cap = SIZE_MAX) {
    try {
      unsigned char sig[4];
      In().ReadExact(sig, 4);
      if (std::memcmp(sig, kMemberSignature, 4) != 0) return MemberResult::Damaged;
      // Chunks follow the signature, each led by an int32: positive is that many compressed bytes,
      // negative that many stored bytes, zero ends the member's data in this volume.
      for (;;) {
        if (!o_.continue_) return MemberResult::Aborted;
        int32_t s = In().ReadInt32();
        // At the end, progress is raised once more with the unchanged count; an abort requested
        // during Pump still turns the result into Aborted.
        if (s == 0) {
          o_.Pump();
          if (progressName != nullptr) o_.Progress(*progressName, o_.processedBytes_);
          return o_.continue_ ? MemberResult::Ok : MemberResult::Aborted;
        }
        // A size beyond one chunk could not fit in in_ or out_, so it is treated as damage before
        // anything is read.
        if (s > kChunkSize || s < -kChunkSize) return MemberResult::Damaged;
        size_t count = static_cast<size_t>(s > 0 ? s : -s);
        size_t produced = 0;
        if (sink == nullptr) {
          // Skipping seeks instead of reading; the target is checked against size_ so a length
          // running past the end of this volume counts as damage.
          int64_t next = In().Position() + static_cast<int64_t>(count);
          if (next > size_) return MemberResult::Damaged;
          In().Seek(next);
        } else if (s > 0) {
          In().ReadExact(in_.data(), count);
          if (!inflater_.Decompress(in_.data(), count, out_.data(), &produced)) {
            return MemberResult::Inflate;
          }
        } else {
          In().ReadExact(out_.data(), count);
          produced = count;
        }
        if (sink != nullptr) {
          // Written as produced > cap - sunk_ so no sum can overflow when cap is SIZE_MAX; sunk_
          // keeps counting across volumes until ResetSunk. With cap 100, sunk_ 90 and produced 20,
          // 20 > 10 gives Damaged.
          if (produced > cap - sunk_) return MemberResult::Damaged;
          sunk_ += produced;
          try {
            sink->Write(out_.data(), produced);
          } catch (const EStreamError&) {
            return MemberResult::Write;
          }
        }
        o_.Pump();
        if (progressName != nullptr) {
          // processedBytes_ counts decompressed bytes only, and only for members given a progress
          // name; skipped members add nothing.
          o_.processedBytes_ += static_cast<int64_t>(produced);
          o_.Progress(*progressName, o_.processedBytes_);
        }
      }
    } catch (const EStreamError&) {
      return MemberResult::Damaged;  // the archive ended inside the member
    }
  }

  void ResetSunk() { sunk_ = 0; }

 private:
  // The previous volume is closed first, so after a failed open no volume is open and In() throws.
  bool OpenFile(const std::string& path) {
    CloseVolume();
    try {
      file_ = std::make_unique<TFileStream>(path, TFileStream::Mode::Read);
      size_ = file_->Size();
    } catch (const EStreamError&) {
      file_.reset();
      return false;
    }
    stream_ = file_.get();
    return true;
  }

  TBackupFile& o_;
  std::string archivePath_;
  bool fromStream_;
  std::unique_ptr<TFileStream> file_;
  TStream* stream_ = nullptr;
  int64_t size_ = 0;
  // Starts at 1 because the archive file itself is volume 1.
  int volume_ = 1;
  // Bytes handed to sinks by ReadMember since construction or ResetSunk, summed over every member
  // and volume.
  size_t sunk_ = 0;
  TChunkDecompressor inflater_;
  std::vector<unsigned char> in_;
  std::vector<unsigned char> out_;
};

namespace {

// A restored file being written beside its target; it replaces the target only when complete.
struct PendingFile {
  std::unique_ptr<TStream> sink;  // what the data goes to: `stream`, or nothing when testing
  // Set only for a real restore and pointing into sink; a tested member has a sink but no stream,
  // which commit uses to tell them apart.
  TFileStream* stream = nullptr;
  std::string tempPath;
  std::string target;
  int32_t date = 0;

  bool Active() const { return sink != nullptr; }
  // Drops the data and unlinks the part file only; the target is left as it was.
  void Discard() {
    sink.reset();
    stream = nullptr;
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
  }
};

// Removes the part files of `target` left by a restore that did not finish: plain files that no
// writer holds locked (a restore locks its part file while it writes it).
void RemoveStaleParts(const std::string& target) {
  fs::path path(target);
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Matches the names CreateBeside makes: for report.txt, "report.txt.qxb-part" and
  // "report.txt.qxb-part12" match, "report.txt.qxb-part.bak" does not.
  const std::string prefix = path.filename().string() + ".qxb-part";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 ||
        name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
      continue;
    std::string part = it->path().string();
    struct stat st;
    // lstat leaves links and non-regular entries alone; O_NOFOLLOW keeps the open from following a
    // link put there after the check.
    if (::lstat(part.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    int fd = ::open(part.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // The non-blocking lock succeeds only when no restore holds the part, so a part still being
    // written is kept.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(part.c_str());
    ::close(fd);
  }
}

// Creates a new file beside `target` to receive its data, keeping the target's permissions.
// The file is made anew (never through a link at its name) and held locked while written;
// `error` gets the system's reason when no file could be made.
std::unique_ptr<TFileStream> CreateBeside(const std::string& target, std::string* tempPath,
                                          int* error) {
  *error = 0;
  RemoveStaleParts(target);
  // Names are tried in turn: the bare suffix, then suffix1 through suffix99.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = target + ".qxb-part" + (attempt ? std::to_string(attempt) : "");
    // Cleared so the errno saved on failure belongs to this attempt.
    errno = 0;
    try {
      auto stream = std::make_unique<TFileStream>(candidate, TFileStream::Mode::CreateNew);
      ::flock(stream->Handle(), LOCK_EX | LOCK_NB);
      struct stat st;
      // Permission bits are copied only from an existing regular file; a new target keeps the mode
      // the create gave it.
      if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::fchmod(stream->Handle(), st.st_mode & 07777);
      }
      *tempPath = candidate;
      return stream;
    } catch (const EStreamError&) {
      *error = errno;
      struct stat st;
      // Nothing exists at the candidate, so the failure was no name clash and later names would
      // fail alike; error keeps the system's reason.
      if (::lstat(candidate.c_str(), &st) != 0) break;  // not a name clash: give up
    }
  }
  return nullptr;
}

}  // namespace

bool TBackupFile::Restore(const std::string& archiveName, const std::string& targetFolder) {
  // busy_ is set only after the archive opens, so both this false return and an open failure leave
  // busy_ as it was.
  if (busy_) return false;
  std::string folder = ll::NormalizeSeparators(targetFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  errorCode_ = 0;
  errorDetail_.clear();
  processedFiles_ = 0;
  continue_ = true;
  const bool fromStream = archiveName == ":STREAM";
  if (!fromStream && !FileExistsIgnoringCase(archiveName)) return false;

  Reader reader(*this, fromStream ? std::string() : FullRealPath(archiveName), fromStream);
  // A failed open throws rather than returning false.
  if (!reader.Open()) throw ll::Exception("Cannot read archive");
  BusyGuard busy(busy_);
  try {
    std::string title = reader.ReadString(reader.In().ReadInt32());  // read and not used
    (void)title;
    totalSize_ = static_cast<uint32_t>(reader.In().ReadInt32());
    fileCount_ = reader.In().ReadInt32();
  } catch (const EStreamError&) {
    throw ll::Exception("Cannot read archive");
  }
  processedBytes_ = 0;

  PendingFile pending;
  // A tested member is only counted, the file list excluded; a real one runs OnFileRestored on the
  // open stream, sets its date, closes it and renames the part over the target, so the target
  // changes only after the whole member and callback succeeded.
  auto commit = [&]() {
    if (!pending.Active()) return;
    if (pending.stream == nullptr) {  // a tested member
      pending.sink.reset();
      if (pending.target != kFileListName) ++processedFiles_;
      return;
    }
    try {
      if (OnFileRestored) OnFileRestored(*this, pending.target, *pending.stream);
      pending.stream->SetFileDate(pending.date);
      pending.stream->Close();
    } catch (const EStreamError&) {
      pending.Discard();
      Fail(TArchiveError::CannotReadFile);
      return;
    }
    pending.sink.reset();
    pending.stream = nullptr;
    // On failure the part is removed and any existing target is kept.
    if (std::rename(pending.tempPath.c_str(), pending.target.c_str()) != 0) {
      pending.Discard();
      Fail(TArchiveError::OverwritingFailed);
      return;
    }
    pending.tempPath.clear();
    ++processedFiles_;
  };
  // An Aborted member is discarded with no error recorded, so a cancel is not reported as damage.
  auto memberFailed = [&](MemberResult r) {
    pending.Discard();
    if (r == MemberResult::Inflate) Fail(TArchiveError::CompressionError);
    else if (r != MemberResult::Aborted) Fail(TArchiveError::CannotReadFile);
  };
  // Only damage stops the whole restore with an exception; without a sink neither Inflate nor
  // Write can occur, and an abort ends the loop through continue_.
  auto skip = [&]() {
    MemberResult r = reader.ReadMember(nullptr, nullptr);
    if (r == MemberResult::Damaged) throw ll::Exception("Invalid archive type");
  };

  try {
    // Each record starts with an int32 name length: zero ends the archive, a negative one is
    // passed over alone, and otherwise the name marks either a volume change or a new entry.
    while (continue_) {
      int32_t length;
      std::string name;
      try {
        length = reader.In().ReadInt32();
        if (length == 0) {
          commit();
          break;
        }
        if (length < 0) continue;
        name = reader.ReadString(length);
      } catch (const EStreamError&) {
        Fail(TArchiveError::CannotReadArchive);
        break;
      }

      // A marker means the current member goes on at the start of the next volume; its data is
      // read into the same pending file, or skipped, with no commit.
      if (IsNextDisk(name)) {
        int volume = VolumeOfName(name);
        if (volume != reader.CurrentVolume() + 1) {
          Fail(TArchiveError::CannotReadArchive);
          break;
        }
        reader.CloseVolume();
        // AskForDisk runs at least once and repeats until the volume file exists or continue_ is
        // cleared; from a stream it runs once.
        do {
          AskForDisk(volume);
        } while (continue_ && !fromStream && !reader.VolumeExists(volume));
        if (!continue_) break;
        if (!reader.OpenVolume(volume)) {
          Fail(TArchiveError::CannotReadArchive);
          break;
        }
        if (pending.Active()) {
          MemberResult r = reader.ReadMember(pending.sink.get(), &pending.target);
          if (r != MemberResult::Ok) memberFailed(r);
        } else {
          skip();
        }
        continue;
      }

      // A new entry: the previous file, if any, is complete.
      commit();
      if (!continue_) break;
      int32_t date;
      try {
        date = reader.In().ReadInt32();
      } catch (const EStreamError&) {
        Fail(TArchiveError::CannotReadArchive);
        break;
      }

      // Outside a test run doRestore stays false for the file list, so it is skipped; in a test it
      // is read like any member.
      const bool isList = name == kFileListName;
      bool doRestore = testOnly_;
      std::string target = testOnly_ ? name : std::string();
      if (!isList && !testOnly_) {
        if (!RestoreTargetName(name, folder, restoreFullPath_, &target)) {
          // Refused: nothing of it is written; the other entries still are.
          if (errorCode_ == 0) {
            errorCode_ = static_cast<int32_t>(TArchiveError::UnsafeEntryName);
            errorDetail_ = "entry \"" + (name.size() <= 120 ? name : name.substr(0, 117) + "...") +
                           "\" refused";
          }
          skip();
          continue;
        }
        target = ll::ResolveFileName(target);
        struct stat st;
        bool exists = ::stat(target.c_str(), &st) == 0;
        // Packed dates drop odd seconds, so times within one two-second step count as equal and
        // neither is older.
        bool older = exists && DosDateEarlier(PackDosDate(st.st_mtime), date);
        switch (restoreMode_) {
          case TRestoreMode::rmAll: doRestore = true; break;
          case TRestoreMode::rmNoOverwrite: doRestore = !exists; break;
          case TRestoreMode::rmNewer: doRestore = !exists || older; break;
          case TRestoreMode::rmExisting: doRestore = exists; break;
          case TRestoreMode::rmExistingNewer: doRestore = exists && older; break;
        }
        // The callback may change both target and decision; only a changed target is resolved
        // again.
        if (OnRestoreFile) {
          std::string asked = target;
          OnRestoreFile(*this, target, date, doRestore);
          if (target != asked) target = ll::ResolveFileName(target);
        }
        // A parent that cannot be made, or is not a folder, skips the entry with no error
        // recorded.
        if (doRestore) {
          fs::path parent = fs::path(target).parent_path();
          std::error_code ec;
          if (!parent.empty()) fs::create_directories(parent, ec);
          if (!parent.empty() && !fs::is_directory(parent, ec)) doRestore = false;
        }
      }

      if (!doRestore) {
        skip();
        continue;
      }
      if (testOnly_) {
        // Every member is fully decompressed into a sink that keeps nothing, so damage is found
        // without writing files.
        pending.sink = std::make_unique<TNullStream>();
      } else {
        int error = 0;
        std::unique_ptr<TFileStream> file = CreateBeside(target, &pending.tempPath, &error);
        // No part file could be made: the run stops with the target and system error recorded.
        if (file == nullptr) {
          FailOnFile(TArchiveError::CannotReadFile, target, error);
          break;
        }
        pending.stream = file.get();
        pending.sink = std::move(file);
      }
      pending.target = target;
      pending.date = date;
      MemberResult r = reader.ReadMember(pending.sink.get(), &pending.target);
      if (r != MemberResult::Ok) memberFailed(r);
    }
  } catch (...) {
    // Any exception, including damage found while skipping, removes the unfinished part file
    // before passing on.
    pending.Discard();
    throw;
  }
  // Whatever is still pending did not reach its end.
  pending.Discard();
  reader.CloseVolume();
  // False after any recorded error or abort, including a refused entry name even when every other
  // entry was restored.
  bool result = errorCode_ == 0 && continue_;
  RaiseProgress("", 100);
  ReportError();
  return result;
}

// Runs Restore with testOnly_ set and an empty folder; the local guard clears testOnly_ on every
// exit.
bool TBackupFile::Test(const std::string& archiveName) {
  if (busy_) return false;
  testOnly_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{testOnly_};
  return Restore(archiveName, "");
}

bool TBackupFile::GetArchiveInfo(const std::string& archiveName, std::vector<std::string>* idList,
                                 std::string& title) {
  totalSize_ = 0;
  fileCount_ = 0;
  processedFiles_ = 0;
  errorCode_ = 0;
  title.clear();
  if (idList != nullptr) idList->clear();
  const bool fromStream = archiveName == ":STREAM";
  if (!fromStream && !FileExistsIgnoringCase(archiveName)) return false;
  continue_ = true;

  Reader reader(*this, fromStream ? std::string() : FullRealPath(archiveName), fromStream);
  if (!reader.Open()) {
    errorCode_ = static_cast<int32_t>(TArchiveError::CannotReadArchive);
    ReportError();
    return false;
  }
  try {
    title = reader.ReadString(reader.In().ReadInt32());
    totalSize_ = static_cast<uint32_t>(reader.In().ReadInt32());
    fileCount_ = reader.In().ReadInt32();
    if (idList != nullptr) {
      int32_t length = reader.In().ReadInt32();
      // Only a file list that is the very first entry is taken; otherwise idList stays empty and
      // the call can still succeed.
      if (length == static_cast<int32_t>(kFileListName.size()) &&
          reader.ReadString(length) == kFileListName) {
        reader.In().ReadInt32();  // the list's date
        TMemoryStream list;
        MemberResult r = reader.ReadMember(&list, nullptr, kMaxFileListBytes);
        // A list that continues on the next volume is followed there when that file is present.
        while (r == MemberResult::Ok) {
          int32_t next;
          try {
            next = reader.In().ReadInt32();
          } catch (const EStreamError&) {
            break;
          }
          // Any other length ends the list, such as the terminating zero or the next entry's name
          // length.
          if (next != static_cast<int32_t>(kNextDiskPrefix.size() + 3)) break;
          int volume = VolumeOfName(reader.ReadString(next));
          // A missing next volume file ends the list quietly with what was read so far.
          if (volume < 0 || !reader.VolumeExists(volume) || !reader.OpenVolume(volume)) break;
          r = reader.ReadMember(&list, nullptr, kMaxFileListBytes);
        }
        // Damage, a failed inflate or a list above kMaxFileListBytes fails the whole call as
        // InvalidArchiveType.
        if (r != MemberResult::Ok) throw EStreamError("Invalid archive type");
        const auto& bytes = list.Data();
        size_t start = 0;
        // Lines end at "\n" with a trailing "\r" dropped; a last piece is added only when
        // non-empty, so "a\r\nb\n" gives a and b, while "a\n\nb" keeps the empty middle line.
        for (size_t i = 0; i <= bytes.size(); ++i) {
          if (i == bytes.size() || bytes[i] == '\n') {
            size_t end = i;
            if (end > start && bytes[end - 1] == '\r') --end;
            if (i < bytes.size() || end > start) {
              idList->emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, end - start);
            }
            start = i + 1;
          }
        }
      }
    }
  } catch (const EStreamError&) {
    errorCode_ = static_cast<int32_t>(TArchiveError::InvalidArchiveType);
  }
  reader.CloseVolume();
  ReportError();
  return errorCode_ == 0;
}

}  // namespace ll::archive
