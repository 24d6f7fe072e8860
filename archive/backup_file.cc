// TBackupFile: shared state handling and the backup direction.
#include "archive/backup_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/chunk_codec.h"
#include "archive/dos_date.h"
#include "archive/file_specs.h"

namespace ll::archive {

// Maps the setting to a zlib level: 1 for fastest, 0 for stored, -1 for zlib's default and 9 for
// best. A value outside the enumeration falls back to 1.
int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clDefault: return -1;
    case TCompressionLevel::clMax: return 9;
  }
  return 1;
}

std::string NextDiskPrompt(int disk) {
  return "Please insert disk " + std::to_string(disk) + " and click OK to continue.";
}

// The extension is dropped only when its dot comes after the last slash or backslash. So
// "/x/arch.bak" volume 2 becomes "/x/arch.002", while "/a.b/arch" keeps its whole name and becomes
// "/a.b/arch.002".
std::string VolumeFileName(const std::string& archiveName, int volume) {
  size_t slash = archiveName.find_last_of("/\\");
  size_t dot = archiveName.rfind('.');
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? archiveName.substr(0, dot)
                         : archiveName;
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%03d", volume);
  return base + digits;
}

TBackupFile::TBackupFile() : flags_(TArchiveFlags::DefaultRecordPath()) {}
TBackupFile::~TBackupFile() = default;

// Incremental mode turns on flag recording. Switching back to bmAll leaves it on.
void TBackupFile::SetBackupMode(TBackupMode mode) {
  backupMode_ = mode;
  if (mode == TBackupMode::bmIncremental) setArchiveFlag_ = true;
}

// Reports the share of the data saved by compression: a total of 1000 bytes with 400 written gives
// 60.
int TBackupFile::CompressionRate() const {
  if (rateTotal_ == 0) return 0;
  return static_cast<int>(100 - writtenBytes_ * 100 / rateTotal_);
}

// Only the first error code is kept, so a later failure that follows from the first one does not
// replace it. The run stops either way.
void TBackupFile::Fail(TArchiveError code) {
  if (errorCode_ == 0) errorCode_ = static_cast<int32_t>(code);
  continue_ = false;
}

void TBackupFile::FailOnFile(TArchiveError code, const std::string& file, int error) {
  // The detail likewise belongs to the first failure only. For a 5000-character name, it shows the
  // first 60 characters, "...", the last 40, and the length.
  if (errorCode_ == 0) {
    // A name of thousands of characters is shown by its ends and its length.
    std::string shown = file.size() <= 120
                            ? "\"" + file + "\""
                            : "\"" + file.substr(0, 60) + "..." + file.substr(file.size() - 40) +
                                  "\" (" + std::to_string(file.size()) + " characters)";
    errorDetail_ = shown + (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
  }
  Fail(code);
}

void TBackupFile::ReportError() {
  if (errorCode_ == 0) return;
  std::string text(ArchiveErrorText(errorCode_));
  // OnError takes precedence. The error box appears only when no handler is set, and nothing is
  // shown when both are empty.
  if (OnError) {
    OnError(*this, errorCode_, text);
  } else if (ui_.ShowError) {
    ui_.ShowError(text);
  }
}

void TBackupFile::Pump() {
  if (ui_.ProcessMessages) ui_.ProcessMessages();
}

int TBackupFile::Percent(int64_t processed) const {
  // A run with nothing to count (every file empty) is complete from the start.
  if (totalSize_ <= 0) return 100;
  // For example, 250 of 1000 gives 25. The clamp keeps the result within 0 to 100 when a file grew
  // during the run and the processed bytes pass the total.
  int64_t p = processed * 100 / totalSize_;
  return static_cast<int>(std::clamp<int64_t>(p, 0, 100));
}

bool TBackupFile::Progress(const std::string& fileName, int64_t processed) {
  return RaiseProgress(fileName, Percent(processed));
}

bool TBackupFile::RaiseProgress(const std::string& fileName, int percent) {
  if (OnProgress) {
    // The handler gets the current flag and can only clear it. Setting it back to true does not
    // resume a run that was already aborted.
    bool cont = continue_;
    OnProgress(*this, fileName, percent, cont);
    if (!cont) continue_ = false;
  }
  return continue_;
}

bool TBackupFile::AskForDisk(int disk) {
  bool cont = continue_;
  if (OnNeedDisk) {
    OnNeedDisk(*this, static_cast<uint16_t>(disk), cont);
  } else {
    cont = ui_.AskOkCancel ? ui_.AskOkCancel(NextDiskPrompt(disk)) : false;
  }
  if (!cont) continue_ = false;
  return continue_;
}

// ---- Backup ----

namespace {

// Marks the component busy for the length of a run. It clears the mark on every exit, including an
// exception thrown from a handler.
struct BusyGuard {
  bool& flag;
  explicit BusyGuard(bool& f) : flag(f) { flag = true; }
  ~BusyGuard() { flag = false; }
};

struct SourceItem {
  std::string realPath;
  std::string entryName;
  bool isList = false;
};

// Reads until `count` bytes or the end of the file.
size_t ReadFull(TStream& in, unsigned char* buffer, size_t count) {
  // Unlike ReadExact, a file that ends early yields a short count instead of an error.
  size_t done = 0;
  while (done < count) {
    size_t got = in.Read(buffer + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Strips blanks and line breaks from both ends of an entry name; a name that is all blanks becomes
// empty.
std::string TrimEntry(const std::string& name) {
  size_t b = name.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = name.find_last_not_of(" \t\r\n");
  return name.substr(b, e - b + 1);
}

}  // namespace

// Writes the archive body for one Backup run. It holds the current volume (an owned file or the
// caller's stream), the chunk compressor and two chunk-sized buffers. Write failures become error
// 4 on the owner instead of exceptions, and the owner's continue flag is checked before more is
// written.
class TBackupFile::Writer {
 public:
  Writer(TBackupFile& owner, std::string archivePath, bool toStream)
      : o_(owner), archivePath_(std::move(archivePath)), toStream_(toStream),
        codec_(ZlibLevel(owner.level_)), in_(kChunkSize), out_(kChunkSize) {}

  bool OpenFirstVolume() {
    volume_ = 1;
    // With ":STREAM", the caller's output stream is used and is never split into volumes.
    // Otherwise the archive file is created, replacing any existing one.
    if (toStream_) {
      if (o_.outputStream_ == nullptr) return false;
      out_stream_ = o_.outputStream_;
      return true;
    }
    return OpenVolumeFile(archivePath_);
  }

  TStream& Out() { return *out_stream_; }

  // Stores the rest of `source` (`remaining` bytes) as member data, across volumes.
  void StoreMember(TStream& source, int64_t remaining) {
    for (;;) {
      // Each volume's part of a member starts with its own signature, and this loop runs once per
      // volume the member spans.
      WriteOrFail(kMemberSignature, 4);
      if (!o_.continue_) return;
      o_.writtenBytes_ += 4;
      // Room is checked before each chunk, so the last chunk of a volume starts below MaxSize -
      // 16484, and the reserve holds that chunk.
      while (remaining > 0 && o_.continue_ && RoomForChunk()) {
        // For example, 40000 remaining bytes make chunks of 16384, 16384 and 7232.
        size_t want = static_cast<size_t>(std::min<int64_t>(remaining, kChunkSize));
        size_t got;
        try {
          got = ReadFull(source, in_.data(), want);
        } catch (const EStreamError&) {
          o_.Fail(TArchiveError::CannotWriteArchive);
          return;
        }
        if (got == 0) {
          // The file became shorter while it was stored: its member ends here.
          remaining = 0;
          break;
        }
        size_t packed = 0;
        // A chunk whose zlib output fits the chunk buffer is written with a positive size.
        // Otherwise the input is stored as is under a negative size, which tells the reader to
        // copy it.
        switch (codec_.Compress(in_.data(), got, out_.data(), &packed)) {
          case TChunkCompressor::Result::Compressed:
            WriteChunk(static_cast<int32_t>(packed), out_.data(), packed);
            break;
          case TChunkCompressor::Result::DoesNotFit:
            WriteChunk(-static_cast<int32_t>(got), in_.data(), got);
            packed = got;
            break;
          case TChunkCompressor::Result::Failed:
            o_.Fail(TArchiveError::CompressionError);
            return;
        }
        if (!o_.continue_) return;
        remaining -= static_cast<int64_t>(got);
        o_.processedBytes_ += static_cast<int64_t>(got);
        // Each chunk costs its 4-byte size plus its payload.
        o_.writtenBytes_ += 4 + static_cast<int64_t>(packed);
        o_.Pump();
        o_.Progress(o_.currentFile_, o_.processedBytes_);
      }
      // The member is closed even after an abort; only an error leaves it open.
      if (o_.errorCode_ == 0) {
        try {
          out_stream_->WriteInt32(0);
        } catch (const EStreamError&) {
          o_.Fail(TArchiveError::CannotWriteArchive);
        }
      }
      // When the volume is full and data is left, the pseudo-entry that names the next volume
      // follows the zero size, and the member continues in the new volume.
      if (remaining <= 0 || !o_.continue_) return;
      if (!ChangeVolume()) return;
    }
  }

  // Only an owned volume file is closed; a caller's stream stays open. When closing fails, the
  // file is dropped and false is returned.
  bool Close() {
    if (file_) {
      try {
        file_->Close();
      } catch (const EStreamError&) {
        file_.reset();
        return false;
      }
      file_.reset();
    }
    return true;
  }

  void WriteInt(int32_t value) {
    if (!o_.continue_) return;
    try {
      out_stream_->WriteInt32(value);
    } catch (const EStreamError&) {
      o_.Fail(TArchiveError::CannotWriteArchive);
    }
  }

 private:
  bool OpenVolumeFile(const std::string& path) {
    try {
      file_ = std::make_unique<TFileStream>(path, TFileStream::Mode::Create);
    } catch (const EStreamError&) {
      return false;
    }
    out_stream_ = file_.get();
    return true;
  }

  bool RoomForChunk() {
    // With no limit, or when writing to a stream, there is always room.
    if (o_.maxSize_ == 0 || toStream_) return true;
    return out_stream_->Position() < int64_t(o_.maxSize_) - kVolumeReserve;
  }

  void WriteOrFail(const void* data, size_t size) {
    try {
      out_stream_->Write(data, size);
    } catch (const EStreamError&) {
      o_.Fail(TArchiveError::CannotWriteArchive);
    }
  }

  void WriteChunk(int32_t size, const unsigned char* data, size_t count) {
    WriteInt(size);
    if (o_.continue_) WriteOrFail(data, count);
  }

  // Writes the pseudo-entry (a name length, then the name), closes the full volume, asks for the
  // next disk, and creates the next file. For example, volume 2 of "/x/a.bak" is named
  // "NEXT:DISK002" and written to "/x/a.002". Volume 999 is the last, since three digits name no
  // more.
  bool ChangeVolume() {
    if (volume_ >= kMaxVolume) {
      o_.Fail(TArchiveError::CannotWriteArchive);
      return false;
    }
    ++volume_;
    char name[32];
    std::snprintf(name, sizeof name, "NEXT:DISK%03d", volume_);
    WriteInt(static_cast<int32_t>(std::strlen(name)));
    WriteOrFail(name, std::strlen(name));
    if (!o_.continue_) return false;
    if (!Close()) {
      o_.Fail(TArchiveError::CannotWriteArchive);
      return false;
    }
    // Cleared so that nothing can write to the closed file once the disk question has been
    // answered.
    out_stream_ = nullptr;
    if (!o_.AskForDisk(volume_)) return false;
    if (!OpenVolumeFile(VolumeFileName(archivePath_, volume_))) {
      o_.Fail(TArchiveError::CannotWriteArchive);
      return false;
    }
    return true;
  }

  TBackupFile& o_;
  std::string archivePath_;
  bool toStream_;
  TChunkCompressor codec_;
  std::vector<unsigned char> in_;
  std::vector<unsigned char> out_;
  std::unique_ptr<TFileStream> file_;
  TStream* out_stream_ = nullptr;
  int volume_ = 1;
};

bool TBackupFile::Backup(const std::vector<std::string>& fileSpecs,
                         const std::string& archiveName) {
  // A second call during a run, for example from a progress handler, is refused without touching
  // any state.
  if (busy_) return false;
  errorCode_ = 0;
  errorDetail_.clear();
  BusyGuard busy(busy_);
  const bool toStream = archiveName == ":STREAM";
  const std::string archivePath = toStream ? std::string() : FullRealPath(archiveName);

  // 1. The file list.
  const bool incremental = backupMode_ == TBackupMode::bmIncremental;
  // The archive's own path is passed in lower case. In incremental mode the predicate passes only
  // files whose archive flag is set.
  TFileListBuilder builder(toStream ? std::string() : LowerCase(archivePath),
                           incremental ? std::function<bool(const std::string&)>(
                                             [this](const std::string& p) { return flags_.IsSet(p); })
                                       : nullptr);
  for (const std::string& spec : fileSpecs) builder.Add(spec);
  continue_ = true;
  processedBytes_ = writtenBytes_ = 0;
  currentFile_.clear();
  RaiseProgress("", 0);

  // 2. Sizes and the file list member.
  std::vector<SourceItem> items;
  totalSize_ = 0;
  processedFiles_ = 0;
  std::string listText;
  for (const TListedFile& file : builder.Files()) {
    struct stat st;
    // Files that vanished after listing are skipped, so they are not counted or stored.
    if (::stat(file.realPath.c_str(), &st) != 0) continue;
    totalSize_ += st.st_size;
    items.push_back({file.realPath, file.entryName, false});
    if (saveFileID_) {
      // Each list line reads "name<TAB>packed date=size" and ends with CR LF.
      listText += file.entryName + "\t" + std::to_string(PackDosDate(st.st_mtime)) + "=" +
                  std::to_string(static_cast<int64_t>(st.st_size)) + "\r\n";
    }
  }
  fileCount_ = static_cast<int32_t>(items.size());

  std::string tempPath;
  // The temporary list goes also when a handler's exception ends the run.
  struct TempRemover {
    std::string& path;
    ~TempRemover() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } tempRemover{tempPath};
  // Every exit after this point goes through finish. It removes the temporary list, records the
  // total for CompressionRate, saves the flags, raises the final 100% progress and reports any
  // error.
  auto finish = [&](bool result) {
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
    tempPath.clear();
    rateTotal_ = totalSize_;
    if (setArchiveFlag_) flags_.Save();
    currentFile_.clear();
    RaiseProgress("", 100);
    ReportError();
    return result;
  };

  // Negative limits, and limits too small to hold a chunk, are refused before anything is written.
  if (maxSize_ < 0 || (maxSize_ > 0 && maxSize_ <= kVolumeReserve && !toStream)) {
    Fail(TArchiveError::CannotWriteArchive);
    return finish(false);
  }

  if (saveFileID_) {
    const char* tmpEnv = std::getenv("TMPDIR");
    // The folder is the one set by SetTempFolder; failing that, a non-empty TMPDIR; failing that,
    // /tmp.
    std::string folder = !tempFolder_.empty() ? tempFolder_
                         : (tmpEnv != nullptr && *tmpEnv != '\0') ? tmpEnv : "/tmp";
    std::string pattern = folder + "/FIDXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp replaces the trailing XXXXXX and creates the file exclusively.
    int fd = ::mkstemp(name.data());
    bool ok = fd >= 0;
    if (ok) {
      tempPath = name.data();
      size_t done = 0;
      while (ok && done < listText.size()) {
        ssize_t n = ::write(fd, listText.data() + done, listText.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
      }
      ok = (::close(fd) == 0) && ok;
    }
    if (!ok) {
      Fail(TArchiveError::CannotCreateTempFile);
      return finish(false);
    }
    // The list member goes first, and its size joins the total so that progress covers it.
    items.insert(items.begin(), {tempPath, std::string(kFileListName), true});
    totalSize_ += static_cast<int64_t>(listText.size());
  }
  listText.clear();
  // The list text's memory is released before the long store phase.
  listText.shrink_to_fit();

  // 3-4. The archive and its header.
  Writer writer(*this, archivePath, toStream);
  if (!writer.OpenFirstVolume()) {
    Fail(TArchiveError::CannotWriteArchive);
    return finish(false);
  }
  try {
    TStream& out = writer.Out();
    out.WriteInt32(static_cast<int32_t>(title_.size()));
    out.Write(title_.data(), title_.size());
    // The header keeps only the low 32 bits of the total: 5 GiB is written as 1 GiB.
    out.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(totalSize_)));
    out.WriteInt32(fileCount_);
  } catch (const EStreamError&) {
    // A failed header write only records error 4. The entry loop then stops at once because
    // continue_ is false.
    Fail(TArchiveError::CannotWriteArchive);
  }
  // The counters are reset so that progress and the compression rate count entry data only.
  processedBytes_ = writtenBytes_ = 0;

  // 5. The entries.
  for (const SourceItem& item : items) {
    if (!continue_) break;
    currentFile_ = item.isList ? std::string(kFileListName) : item.realPath;
    std::string entry = item.isList ? std::string(kFileListName) : TrimEntry(item.entryName);
    TFileStamp stamp = StampOfFile(item.realPath);
    std::unique_ptr<TFileStream> source;
    try {
      writer.Out().WriteInt32(static_cast<int32_t>(entry.size()));
      writer.Out().Write(entry.data(), entry.size());
      // errno is cleared so the detail carries only the reason from the open or fstat below, not
      // one left over from an earlier call.
      errno = 0;
      source = std::make_unique<TFileStream>(item.realPath, TFileStream::Mode::Read);
      struct stat st;
      if (::fstat(source->Handle(), &st) != 0) throw EStreamError("Cannot read file");
      // The size taken at open bounds the member, so a file that grows later is stored only up to
      // this size.
      stamp.size = st.st_size;
      stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      writer.Out().WriteInt32(PackDosDate(st.st_mtime));
    } catch (const EStreamError&) {
      FailOnFile(TArchiveError::CannotReadFile, item.realPath, errno);
      break;
    }
    writer.StoreMember(*source, stamp.size);
    if (!continue_) break;
    if (!item.isList) ++processedFiles_;
    source.reset();
    // The flag is cleared only after the member was stored completely, using the stamp read at
    // open.
    if (setArchiveFlag_ && !item.isList) flags_.Clear(item.realPath, stamp);
  }

  // 6. The end marker.
  bool result = false;
  // The end marker is written only when there was no error or abort, and only then can Backup
  // return true.
  if (continue_) {
    writer.WriteInt(0);
    result = continue_;
  }
  // 7. Closing.
  if (!writer.Close()) {
    Fail(TArchiveError::CannotWriteArchive);
    result = false;
  }
  return finish(result);
}

}  // namespace ll::archive
