// qxb: makes, lists, extracts and tests backup archives from the command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "archive/backup_file.h"
#include "archive/file_specs.h"
#include "framework/core/command_line.h"
#include "framework/core/file_names.h"

namespace {

using namespace ll::archive;

const char kUsage[] =
    "Usage:\n"
    "  qxb create ARCHIVE SPEC... [--title T] [--level fastest|none|default|max]\n"
    "             [--max-size BYTES] [--no-file-list]\n"
    "      Stores the files matching each SPEC (wildcards * and ?, names matched ignoring case;\n"
    "      a SPEC ending in \" /s\" also searches subfolders) and prints the compression rate.\n"
    "      With --max-size the archive is split into volumes ARCHIVE.002, .003, ...\n"
    "  qxb list ARCHIVE\n"
    "      Prints the title, the file count, the total size and the stored file list.\n"
    "  qxb extract ARCHIVE DIR [--full-path]\n"
    "             [--mode all|no-overwrite|newer|existing|existing-newer]\n"
    "      Restores the files into DIR (with --full-path below their stored folders).\n"
    "  qxb test ARCHIVE\n"
    "      Reads every member and checks that it inflates, writing nothing.\n"
    "  qxb --help | -h | --version\n"
    "\n"
    "ARCHIVE is a file: an archive is not written to or read from standard output or input\n"
    "(\"-\" is refused). Further volumes are opened by themselves when present; when one is\n"
    "missing qxb asks on the terminal, or fails without one.\n"
    "\n"
    "Exit status 0 on success, 1 on failure (the reason goes to standard error), 2 on bad\n"
    "usage.\n";

// Every command-line mistake goes through here so that its message carries the program's name, and
// each caller returns the result directly as the exit status.
int Usage(const std::string& problem) { return ll::cli::UsageError("qxb", problem); }

// "-" would otherwise become a file of that name, where users of other archivers expect
// standard output or input.
bool IsStandardStream(const std::string& name) { return name == "-"; }

// A one-line progress bar on standard error, drawn only when it is a terminal.
class ProgressBar {
 public:
  // Decided once, at construction: when standard error goes to a file or pipe, Show draws nothing,
  // so logs never collect carriage-return redraws.
  ProgressBar() : enabled_(::isatty(STDERR_FILENO) != 0) {}
  // Redraws only when the percentage changes, in 40 columns, with '\r' writing over the previous
  // bar. For example, 37 % gives 37 * 40 / 100 = 14 '#' and 26 '.'.
  void Show(int percent) {
    if (!enabled_ || percent == last_) return;
    last_ = percent;
    int filled = percent * 40 / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(40 - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d %%", bar.c_str(), percent);
    std::fflush(stderr);
    drawn_ = true;
  }
  // Ends the bar's line so the next message starts at the left margin. drawn_ is cleared, so a
  // second call writes nothing, and every exit path can call it without producing a blank line.
  void Done() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  bool enabled_;
  bool drawn_ = false;
  int last_ = -1;
};

// Holds the archive together with the state its callbacks write into: errorText from OnError and
// missingVolume from OnNeedDisk. Fail reads that state after a call has failed. The callbacks
// capture this, so a Tool must stay where it was built.
struct Tool {
  TBackupFile archive;
  ProgressBar bar;
  std::string errorText;
  std::string archiveName;
  std::string missingVolume;

  Tool() {
    // The command line keeps no archive-flag record: it never changes what the program's own
    // incremental backups consider saved.
    archive.ArchiveFlags().SetRecordPath("");
    archive.SetSetArchiveFlag(false);
    // Only the percentage is used; the name and the flag argument are left as they come.
    archive.OnProgress = [this](TBackupFile&, const std::string&, int percent, bool&) {
      bar.Show(percent);
    };
    // Only the latest error text is kept, because each later error overwrites it. Fail prints it
    // together with the archive's detail.
    archive.OnError = [this](TBackupFile&, int32_t, const std::string& text) { errorText = text; };
  }

  // Reading: go on by itself when the volume is there, otherwise ask on a terminal.
  void AskForVolumes() {
    // Leaving cont untouched lets reading go on. Setting it to false stops the operation and
    // records the volume, so Fail names that volume. Without a terminal on standard input, there
    // is no one to answer, so the call fails instead of waiting.
    archive.OnNeedDisk = [this](TBackupFile&, uint16_t disk, bool& cont) {
      std::string volume = VolumeFileName(archiveName, disk);
      if (ll::FileExistsIgnoringCase(volume)) return;
      if (::isatty(STDIN_FILENO) == 0) {
        missingVolume = volume;
        cont = false;
        return;
      }
      // Ends the progress line first so the prompt starts on its own line.
      bar.Done();
      std::fprintf(stderr, "%s\n(volume file %s) Press Enter for OK, or type c and Enter to cancel: ",
                   NextDiskPrompt(disk).c_str(), volume.c_str());
      std::string answer;
      // End of input counts as a cancel, as does "c" or "C"; any other answer, including an empty
      // line, lets reading go on.
      if (!std::getline(std::cin, answer) || answer == "c" || answer == "C") {
        missingVolume = volume;
        cont = false;
      }
    };
  }

  // Reports in this order of preference: the archive's error text, then a missing volume, then the
  // caller's fallback. The result is always 1, which each command returns as its exit status.
  int Fail(const std::string& fallback) {
    bar.Done();
    if (!errorText.empty()) {
      // The fixed text, and what lay behind it when the archive knows (a name too long for
      // this system, a refused entry).
      const std::string& detail = archive.ErrorDetail();
      std::cerr << "qxb: " << errorText << (detail.empty() ? "" : ": " + detail) << "\n";
    } else if (!missingVolume.empty()) {
      std::cerr << "qxb: missing volume " << missingVolume << "\n";
    } else {
      std::cerr << "qxb: " << fallback << "\n";
    }
    return 1;
  }
};

// On an unknown word, *level is left unchanged and false is returned; the caller turns that into a
// usage error.
bool ParseLevel(const std::string& text, TCompressionLevel* level) {
  if (text == "fastest") *level = TCompressionLevel::clFastest;
  else if (text == "none") *level = TCompressionLevel::clNone;
  else if (text == "default") *level = TCompressionLevel::clDefault;
  else if (text == "max") *level = TCompressionLevel::clMax;
  else return false;
  return true;
}

// Works like ParseLevel: *mode is written only for a known word.
bool ParseMode(const std::string& text, TRestoreMode* mode) {
  if (text == "all") *mode = TRestoreMode::rmAll;
  else if (text == "no-overwrite") *mode = TRestoreMode::rmNoOverwrite;
  else if (text == "newer") *mode = TRestoreMode::rmNewer;
  else if (text == "existing") *mode = TRestoreMode::rmExisting;
  else if (text == "existing-newer") *mode = TRestoreMode::rmExistingNewer;
  else return false;
  return true;
}

// args[0] is the command itself, so scanning starts at 1. The first non-option word is the
// archive, and every later one is a SPEC. An option that needs a value counts only when a value
// follows, so a trailing "--title" reaches the unknown-option branch.
int Create(const std::vector<std::string>& args) {
  Tool tool;
  std::vector<std::string> specs;
  // Used when no --level is given.
  TCompressionLevel level = TCompressionLevel::clFastest;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--title" && hasValue) {
      tool.archive.SetBackupTitle(args[++i]);
    } else if (a == "--level" && hasValue) {
      if (!ParseLevel(args[++i], &level)) return Usage("unknown level " + args[i]);
    } else if (a == "--max-size" && hasValue) {
      char* end = nullptr;
      long long v = std::strtoll(args[++i].c_str(), &end, 10);
      // Trailing text such as "10k" leaves end on a non-NUL character and is refused. The upper
      // bound keeps the value within the int32_t that SetMaxSize takes.
      if (*end != '\0' || v < 0 || v > 0x7FFFFFFF) return Usage("bad --max-size " + args[i]);
      // 0 keeps the archive in one file; any other size must be larger than kVolumeReserve.
      if (v != 0 && v <= kVolumeReserve) {
        return Usage("--max-size must be 0 or more than " + std::to_string(kVolumeReserve));
      }
      tool.archive.SetMaxSize(static_cast<int32_t>(v));
    } else if (a == "--no-file-list") {
      tool.archive.SetSaveFileID(false);
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else if (tool.archiveName.empty()) {
      tool.archiveName = a;
    } else {
      specs.push_back(a);
    }
  }
  if (tool.archiveName.empty() || specs.empty()) return Usage("create needs ARCHIVE and SPEC");
  if (IsStandardStream(tool.archiveName))
    return Usage("the archive cannot be written to standard output; name a file");
  tool.archive.SetCompressionLevel(level);
  // A trial match of the SPECs before anything is written, so SPECs that match nothing end with a
  // plain message instead of an archive. Backup is given the SPECs again and does not receive this
  // list.
  TFileListBuilder probe(LowerCase(FullRealPath(tool.archiveName)), nullptr);
  for (const auto& spec : specs) probe.Add(spec);
  if (probe.Files().empty()) {
    std::cerr << "qxb: no file matches the specifications\n";
    return 1;
  }
  // Writing: every further volume is a new file, so there is nothing to wait for.
  tool.archive.OnNeedDisk = [](TBackupFile&, uint16_t, bool&) {};
  // On failure, the error text gathered by OnError is preferred over this fallback.
  if (!tool.archive.Backup(specs, tool.archiveName)) return tool.Fail("Backup failed or aborted");
  tool.bar.Done();
  // Printed after the bar is finished so it stands on its own line.
  std::cout << "Compression rate: " << tool.archive.CompressionRate() << " %\n";
  return 0;
}

int List(const std::vector<std::string>& args) {
  // The only argument is ARCHIVE; list takes no options.
  if (args.size() != 2) return Usage("list needs ARCHIVE");
  if (IsStandardStream(args[1])) return Usage("the archive cannot be read from standard input");
  Tool tool;
  tool.archiveName = args[1];
  // Checked first because errorText is still empty here, so a missing file gets the fallback
  // message.
  if (!ll::FileExistsIgnoringCase(tool.archiveName)) return tool.Fail("Cannot read archive");
  std::vector<std::string> lines;
  std::string title;
  // Fills the stored file list and the title; FileCount and TotalSize are read from the archive
  // only after this call.
  if (!tool.archive.GetArchiveInfo(tool.archiveName, &lines, title)) {
    return tool.Fail("Cannot read archive");
  }
  std::cout << "Title: " << title << "\n"
            << "Files: " << tool.archive.FileCount() << "\n"
            << "Total size: " << tool.archive.TotalSize() << " bytes\n";
  for (const auto& line : lines) std::cout << line << "\n";
  return 0;
}

// Options may come before, between or after the two names, and a third name is a usage error. A
// "--mode" without a following value falls through to the unknown-option branch.
int Extract(const std::vector<std::string>& args) {
  Tool tool;
  std::string folder;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--full-path") {
      tool.archive.SetRestoreFullPath(true);
    } else if (a == "--mode" && i + 1 < args.size()) {
      TRestoreMode mode;
      if (!ParseMode(args[++i], &mode)) return Usage("unknown mode " + args[i]);
      tool.archive.SetRestoreMode(mode);
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else if (tool.archiveName.empty()) {
      tool.archiveName = a;
    } else if (folder.empty()) {
      folder = a;
    } else {
      return Usage("extract takes one ARCHIVE and one DIR");
    }
  }
  if (tool.archiveName.empty() || folder.empty()) return Usage("extract needs ARCHIVE and DIR");
  if (IsStandardStream(tool.archiveName))
    return Usage("the archive cannot be read from standard input");
  if (!ll::FileExistsIgnoringCase(tool.archiveName)) return tool.Fail("Cannot read archive");
  // Set before Restore because restoring may continue into further volumes.
  tool.AskForVolumes();
  // Failure comes back either as false, reported through Fail, or as ll::Exception, whose own text
  // is printed. Both paths finish the bar and exit with 1.
  try {
    if (!tool.archive.Restore(tool.archiveName, folder)) {
      return tool.Fail("Restore failed or user has canceled");
    }
  } catch (const ll::Exception& e) {
    tool.bar.Done();
    std::cerr << "qxb: " << e.what() << "\n";
    return 1;
  }
  tool.bar.Done();
  std::cout << tool.archive.ProcessedFiles() << " of " << tool.archive.FileCount()
            << " files restored\n";
  return 0;
}

int Test(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("test needs ARCHIVE");
  if (IsStandardStream(args[1])) return Usage("the archive cannot be read from standard input");
  Tool tool;
  tool.archiveName = args[1];
  if (!ll::FileExistsIgnoringCase(tool.archiveName)) return tool.Fail("Cannot read archive");
  // Testing reads every member, so it may need further volumes just as Restore does.
  tool.AskForVolumes();
  try {
    if (!tool.archive.Test(tool.archiveName)) return tool.Fail("Test failed or aborted");
  } catch (const ll::Exception& e) {
    tool.bar.Done();
    std::cerr << "qxb: " << e.what() << "\n";
    return 1;
  }
  tool.bar.Done();
  std::cout << "OK: " << tool.archive.ProcessedFiles() << " files\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "qxb", kUsage)) return ll::cli::kExitOk;
  // The program name is dropped, so args[0] is the command and each command function begins its
  // scan at index 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  const std::string& command = args[0];
  if (command == "create") return Create(args);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  if (command == "test") return Test(args);
  return Usage("unknown command " + command);
}
