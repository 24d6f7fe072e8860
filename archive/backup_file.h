// TBackupFile: packs a set of files into one compressed archive (possibly split over volumes)
// and restores them, with progress, volume requests and error reports through events.
//
// Layout: archive_format.h and docs/formats/archive.md. The component is plain C++ and never
// blocks on a user: the message-loop pump and the two message boxes (the next-volume question and
// the error box) are reached through TBackupUi callbacks, which the application fills with its
// dialog service; left empty, the pump does nothing, the volume question answers Cancel and
// errors reach only OnError.
//
// On this system:
// - files are found and read through their real paths, matched without regard to case, and the
//   archive stores each as its full path in lower case;
// - restoring over an existing file whose name differs only in case replaces that file;
// - a restored file is written beside its target and moved over it only once its data is
//   complete, so a damaged or aborted restore leaves the existing file as it was;
// - the archive attribute is stood in for by TArchiveFlags (see archive_flags.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_flags.h"
#include "archive/archive_format.h"
#include "archive/archive_stream.h"

namespace ll::archive {

enum class TBackupMode : int32_t { bmAll = 0, bmIncremental = 1 };
enum class TCompressionLevel : int32_t { clFastest = 0, clNone = 1, clDefault = 2, clMax = 3 };
enum class TRestoreMode : int32_t {
  rmAll = 0,
  rmNoOverwrite = 1,
  rmNewer = 2,
  rmExisting = 3,
  rmExistingNewer = 4,
};

// The zlib level of a compression setting (1, 0, -1 and 9).
int ZlibLevel(TCompressionLevel level);

class TBackupFile;

using TProgressEvent =
    std::function<void(TBackupFile& sender, const std::string& fileName, int percent, bool& cont)>;
using TNeedDiskEvent = std::function<void(TBackupFile& sender, uint16_t diskId, bool& cont)>;
using TRestoreFileEvent = std::function<void(TBackupFile& sender, std::string& fileName,
                                             int32_t fileDate, bool& doRestore)>;
// Raised once per completely written file, before its date is set and it is closed; `stream`
// writes the file beside its target, which it replaces once closed.
using TFileRestoredEvent =
    std::function<void(TBackupFile& sender, std::string& fileName, TFileStream& stream)>;
using TErrorEvent =
    std::function<void(TBackupFile& sender, int32_t error, const std::string& errString)>;

struct TBackupUi {
  // Lets pending window messages run; called after every chunk.
  std::function<void()> ProcessMessages;
  // An information box with OK and Cancel; true for OK.
  std::function<bool(const std::string& text)> AskOkCancel;
  // An error box with an OK button.
  std::function<void(const std::string& text)> ShowError;
};

// The text of the next-volume question for volume `disk`.
std::string NextDiskPrompt(int disk);

// The name of volume `volume` (2 and up) of `archiveName`: its extension replaced by "." and the
// volume number as three digits.
std::string VolumeFileName(const std::string& archiveName, int volume);

class TBackupFile {
 public:
  TBackupFile();
  ~TBackupFile();
  TBackupFile(const TBackupFile&) = delete;
  TBackupFile& operator=(const TBackupFile&) = delete;

  // ---- Published properties ----
  std::string Version() const { return std::string(kArchiveVersion); }
  void SetVersion(const std::string&) {}  // the version is fixed

  const std::string& BackupTitle() const { return title_; }
  void SetBackupTitle(std::string title) { title_ = std::move(title); }
  TBackupMode BackupMode() const { return backupMode_; }
  // Switching to bmIncremental also sets SetArchiveFlag.
  void SetBackupMode(TBackupMode mode);
  TCompressionLevel CompressionLevel() const { return level_; }
  void SetCompressionLevel(TCompressionLevel level) { level_ = level; }
  TRestoreMode RestoreMode() const { return restoreMode_; }
  void SetRestoreMode(TRestoreMode mode) { restoreMode_ = mode; }
  // Largest volume in bytes; 0 means one volume of any size. Values from 1 to 16484 and negative
  // values leave no room for data in a volume, so Backup refuses them (error 4).
  int32_t MaxSize() const { return maxSize_; }
  void SetMaxSize(int32_t size) { maxSize_ = size; }
  bool SetArchiveFlag() const { return setArchiveFlag_; }
  void SetSetArchiveFlag(bool value) { setArchiveFlag_ = value; }
  bool RestoreFullPath() const { return restoreFullPath_; }
  void SetRestoreFullPath(bool value) { restoreFullPath_ = value; }
  bool SaveFileID() const { return saveFileID_; }
  void SetSaveFileID(bool value) { saveFileID_ = value; }

  TProgressEvent OnProgress;
  TNeedDiskEvent OnNeedDisk;
  TRestoreFileEvent OnRestoreFile;
  TFileRestoredEvent OnFileRestored;
  TErrorEvent OnError;

  // ---- Platform hooks ----
  TBackupUi& Ui() { return ui_; }
  // Where the archive flags are recorded (TArchiveFlags::DefaultRecordPath() at construction).
  TArchiveFlags& ArchiveFlags() { return flags_; }
  // Folder for the temporary file list ("" = TMPDIR or /tmp).
  void SetTempFolder(std::string folder) { tempFolder_ = std::move(folder); }
  // The streams used for the archive name ":STREAM" (not owned); the input is read from its start.
  void SetInputStream(TStream* stream) { inputStream_ = stream; }
  void SetOutputStream(TStream* stream) { outputStream_ = stream; }

  // ---- Operations ----
  // Stores the files of `fileSpecs` in `archiveName`; true when the end marker was written.
  bool Backup(const std::vector<std::string>& fileSpecs, const std::string& archiveName);
  // Restores into `targetFolder` (empty: every entry to its stored name). True when no error
  // occurred and the run was not aborted. Raises ll::Exception("Cannot read archive") for an
  // unreadable header and ll::Exception("Invalid archive type") for a damaged member that was
  // being skipped.
  bool Restore(const std::string& archiveName, const std::string& targetFolder);
  // Reads every member and checks that its chunks inflate, writing nothing; ProcessedFiles then
  // counts the members that were sound. Failures are reported as by Restore.
  bool Test(const std::string& archiveName);
  // Reads the header (and with `idList` the file list member's lines); changes nothing on disk.
  // Returns true when the header (and the list) was read; false, with nothing reported, when the
  // archive does not exist, and false after reporting error 3 or 5 otherwise.
  bool GetArchiveInfo(const std::string& archiveName, std::vector<std::string>* idList,
                      std::string& title);
  // Clears the continue flag: the run stops after the current chunk.
  void Abort() { continue_ = false; }

  // ---- Run-time state ----
  bool Busy() const { return busy_; }
  int32_t ErrorCode() const { return errorCode_; }
  // What lay behind the last run's error code when a file could not be read, created or
  // restored: the file's name (shortened when long) and the system's reason, such as
  // "\"/t/xxxx...xxxx\" (5000 characters): File name too long". Empty otherwise. The error
  // event keeps the fixed text; callers that can show more (qxb) add this.
  const std::string& ErrorDetail() const { return errorDetail_; }
  int32_t FileCount() const { return fileCount_; }
  int32_t ProcessedFiles() const { return processedFiles_; }
  // Bytes of all stored files (the header keeps the low 32 bits).
  int64_t TotalSize() const { return totalSize_; }
  int64_t ProcessedBytes() const { return processedBytes_; }
  int64_t ArchiveBytesWritten() const { return writtenBytes_; }
  const std::string& CurrentFile() const { return currentFile_; }
  // 100 - written × 100 / TotalSize after the last backup, in whole percent; 0 for no data.
  int CompressionRate() const;

 private:
  class Writer;
  class Reader;
  friend class Writer;
  friend class Reader;

  void Fail(TArchiveError code);   // sets the error code (first one wins) and stops the run
  // As Fail, keeping `file` and the system error `error` as the detail of the first failure.
  void FailOnFile(TArchiveError code, const std::string& file, int error);
  void ReportError();              // OnError or the error box, when a code is set
  void Pump();
  bool Progress(const std::string& fileName, int64_t processed);
  bool RaiseProgress(const std::string& fileName, int percent);
  int Percent(int64_t processed) const;
  bool AskForDisk(int disk);

  std::string title_;
  TBackupMode backupMode_ = TBackupMode::bmAll;
  TCompressionLevel level_ = TCompressionLevel::clFastest;
  TRestoreMode restoreMode_ = TRestoreMode::rmAll;
  int32_t maxSize_ = 0;
  bool setArchiveFlag_ = true;
  bool restoreFullPath_ = false;
  bool saveFileID_ = true;

  TBackupUi ui_;
  TArchiveFlags flags_;
  std::string tempFolder_;
  TStream* inputStream_ = nullptr;
  TStream* outputStream_ = nullptr;

  bool testOnly_ = false;
  bool busy_ = false;
  bool continue_ = true;
  int32_t errorCode_ = 0;
  std::string errorDetail_;
  int32_t fileCount_ = 0;
  int32_t processedFiles_ = 0;
  int64_t totalSize_ = 0;
  int64_t processedBytes_ = 0;
  int64_t writtenBytes_ = 0;  // changed by backups only
  int64_t rateTotal_ = 0;     // TotalSize of the last backup, for CompressionRate
  std::string currentFile_;
};

}  // namespace ll::archive
