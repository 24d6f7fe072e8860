// tarnfs: looks into and maintains container files from the command line.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/container/container_check.h"
#include "engine/container/single_file_system.h"
#include "engine/container/tarnfs_plain_file_system.h"
#include "engine/index/data_manager.h"
#include "framework/core/command_line.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"

namespace {

const char kUsage[] =
    "Usage: tarnfs COMMAND FILE [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  create FILE [--mode compact|normal|large]   make a new empty container\n"
    "  ls FILE                                     list internal files: size, a tab, path\n"
    "  put FILE NAME                               store standard input as internal file NAME\n"
    "                                              (missing folders of its path are created)\n"
    "  cat FILE NAME                               write internal file NAME to standard output\n"
    "  rm FILE NAME...                             delete internal files\n"
    "  check FILE                                  verify checksums, pages and maps; prints \"ok\"\n"
    "  compact FILE [--new-password Q]             rewrite without free space (and change the\n"
    "                                              password; an empty Q removes it)\n"
    "\n"
    "Options:\n"
    "  --password P   the container's password\n"
    "  --help, -h     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status 0 on success, 1 on failure (the reason goes to standard error), 2 on bad usage.\n";

// positional keeps the command, FILE and any names in the order given. changePassword is separate
// from newPassword so that an empty --new-password still asks for the password to be removed.
struct Arguments {
  std::vector<std::string> positional;
  std::string password;
  std::string newPassword;
  bool changePassword = false;
  std::string mode = "normal";
};

int Usage(const std::string& problem) { return ll::cli::UsageError("tarnfs", problem); }

// Options may appear anywhere among the positional words. Only words longer than two characters
// that begin with "--" are checked as options, so "-", "--" and single-dash words become
// positional.
bool Parse(int argc, char** argv, Arguments& args, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument by advancing i, so a value is never read as a positional word; an
    // option given last sets problem instead.
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) {
        problem = a + " needs a value";
        return false;
      }
      target = argv[++i];
      return true;
    };
    if (a == "--password") {
      if (!value(args.password)) return false;
    } else if (a == "--new-password") {
      if (!value(args.newPassword)) return false;
      args.changePassword = true;
    } else if (a == "--mode") {
      if (!value(args.mode)) return false;
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      problem = "unknown option " + a;
      return false;
    } else {
      args.positional.push_back(a);
    }
  }
  return true;
}

// The tables of the container read as the engine reads them: every record, blob and index
// list. Damage that left every page's checksum right shows up here as a record, blob or index no
// writer makes. Encrypted tables are read only as far as their password is not needed.
std::vector<std::string> CheckTables(const std::string& file, const std::string& password) {
  std::vector<std::string> problems;
  // Held by pointer because ownership passes to the plain file system once the tables have been
  // found. The third argument opens it read-only, as Run does for reading commands.
  auto container = std::make_unique<ll::TTarnSingleFileSystem>();
  container->Open(file, password, true);
  std::vector<std::string> tables;
  for (const auto& entry : container->ListFiles()) {
    const std::string& path = entry.first;
    // The last four characters, lower-cased so that ".DAT" also counts. A path of four characters
    // or fewer gets an empty extension, and a file shorter than 284 bytes cannot hold the header.
    std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".dat" || entry.second < 284) continue;
    // A data file of a table carries the format version 4.5 at offset 268; other files of
    // that name are not tables.
    uint8_t header[284];
    int handle = container->FileOpen(path);
    bool read = container->FileRead(handle, header, sizeof header) == sizeof header;
    container->FileClose(handle);
    double version = 0;
    // The 8 bytes at 268..275 are read as a double. 4.5 is exactly representable, so the exact
    // comparison holds; header counts only when the whole read succeeded. The table name is the
    // path without ".dat".
    std::memcpy(&version, header + 268, sizeof version);
    if (read && version == 4.5) tables.push_back(path.substr(0, path.size() - 4));
  }
  // From here on, container has been moved into fs and is empty.
  ll::TTarnFSPlainFileSystem fs(std::move(container));
  for (const std::string& table : tables) {
    try {
      ll::TTarnDataManager t(fs, table);
      ll::TOpenOptions options;
      options.readOnly = true;
      // A table whose password is missing or wrong is passed over rather than reported.
      ll::TOpenResult r = t.OpenTable(options);
      if (r.code == ll::TOpenResultCode::orNoPassword ||
          r.code == ll::TOpenResultCode::orInvalidPassword)
        continue;
      if (!r.Ok()) {
        problems.push_back("The table \"" + table + "\" cannot be opened: " + r.message);
        continue;
      }
      const ll::TRecordLayout& layout = t.Layout();
      // Records, blobs and index lists are read only for the exceptions they may throw; the values
      // are discarded. A throw ends the check of that table, and the next table is still checked.
      for (int n = 0; n < t.RecordCount(); ++n) {
        t.Record(n);
        for (int f = 0; f < layout.FieldCount(); ++f)
          if (ll::IsBlobStoredType(layout.Field(f).type)) t.ReadBlob(n, f);
      }
      for (int i = 0; i < t.IndexCount(); ++i) t.IndexList(i);
    } catch (const std::exception& e) {
      problems.push_back("The table \"" + table + "\" is damaged: " + e.what());
    }
  }
  return problems;
}

// The mode is checked only here, so other commands accept any --mode and ignore it.
int Create(const Arguments& args) {
  ll::TDatabaseFileMode mode;
  if (args.mode == "compact") mode = ll::TDatabaseFileMode::dfmCompact;
  else if (args.mode == "normal") mode = ll::TDatabaseFileMode::dfmNormal;
  else if (args.mode == "large") mode = ll::TDatabaseFileMode::dfmLarge;
  else return Usage("unknown mode " + args.mode);
  ll::TTarnSingleFileSystem container;
  container.Create(args.positional[1], mode, args.password);
  return 0;
}

// Parent folders are made first. For example, "a/b/c.txt" creates "a/b"; a name whose only slash
// leads creates none. Standard input is then copied in 1 MiB reads until read returns 0.
int Put(ll::TTarnSingleFileSystem& container, const std::string& name) {
  std::string normalized = ll::NormalizeSeparators(name);
  size_t slash = normalized.rfind('/');
  if (slash != std::string::npos && slash > 0) container.ForceDirectories(normalized.substr(0, slash));
  int handle = container.FileCreate(name);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n < 0) throw ll::Exception(std::string("Cannot read standard input: ") + std::strerror(errno));
    if (n == 0) break;
    container.FileWrite(handle, buffer.data(), n);
  }
  container.FileClose(handle);
  return 0;
}

int Cat(ll::TTarnSingleFileSystem& container, const std::string& name) {
  int handle = container.FileOpen(name);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    // A result of zero or less ends the copy.
    int64_t n = container.FileRead(handle, buffer.data(), static_cast<int64_t>(buffer.size()));
    if (n <= 0) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n))
      throw ll::Exception("Cannot write to standard output.");
  }
  container.FileClose(handle);
  // The final flush decides the exit status, so a write that fails only at flush time still yields
  // 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Run(const Arguments& args) {
  const std::string& command = args.positional[0];
  const std::string& file = args.positional[1];
  // Handled before any open, since the container does not exist yet.
  if (command == "create") return Create(args);
  static const char* const kCommands[] = {"ls", "put", "cat", "rm", "check", "compact"};
  // Unknown commands are refused before the file is opened.
  if (std::none_of(std::begin(kCommands), std::end(kCommands),
                   [&](const char* known) { return command == known; }))
    return Usage("unknown command " + command);
  ll::TTarnSingleFileSystem container;
  bool readOnly = command == "ls" || command == "cat" || command == "check";
  // The container's structure is checked first. Tables are read only when the structure is sound,
  // through CheckTables' own instance, which is why this one is closed first. Problems go to
  // standard output, one per line, with exit status 1.
  if (command == "check") {
    try {
      container.Open(file, args.password, true);
    } catch (const ll::Exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
    std::vector<std::string> problems = ll::CheckContainer(container);
    container.Close();
    if (problems.empty()) {
      try {
        problems = CheckTables(file, args.password);
      } catch (const std::exception& e) {
        problems.push_back(e.what());
      }
    }
    if (problems.empty()) {
      std::cout << "ok\n";
      return 0;
    }
    for (const std::string& problem : problems) std::cout << problem << "\n";
    return 1;
  }
  container.Open(file, args.password, readOnly);
  // Open can still leave the container read-only, for example when it is locked or
  // write-protected, so writing commands stop here rather than fail partway.
  if (!readOnly && container.ReadOnly())
    throw ll::Exception("The container \"" + file + "\" can only be read (locked or write-protected).");
  if (command == "ls") {
    for (const auto& [path, size] : container.ListFiles()) std::cout << size << "\t" << path << "\n";
    return 0;
  }
  if (command == "put" || command == "cat") {
    if (args.positional.size() != 3) return Usage(command + " needs FILE and NAME");
    return command == "put" ? Put(container, args.positional[2]) : Cat(container, args.positional[2]);
  }
  if (command == "rm") {
    if (args.positional.size() < 3) return Usage("rm needs FILE and at least one NAME");
    // Every name is tried even after a failure; the status is 1 if any deletion failed.
    int status = 0;
    for (size_t i = 2; i < args.positional.size(); ++i) {
      if (!container.DeleteFile(args.positional[i])) {
        std::cerr << "Cannot delete \"" << args.positional[i] << "\": no such file, or it is open.\n";
        status = 1;
      }
    }
    return status;
  }
  if (command == "compact") {
    std::string log;
    bool done = container.Compact(args.changePassword, args.newPassword, nullptr, log);
    // The log goes to standard error, with a line break added when it lacks one.
    if (!log.empty()) std::cerr << log << (log.back() == '\n' ? "" : "\n");
    return done ? 0 : 1;
  }
  return Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "tarnfs", kUsage)) return ll::cli::kExitOk;
  Arguments args;
  std::string problem;
  if (!Parse(argc, argv, args, problem)) return Usage(problem);
  if (args.positional.size() < 2) return Usage("a command and a container file are needed");
  // Exceptions from any command, including those from opening the container, end with the message
  // on standard error and exit status 1.
  try {
    return Run(args);
  } catch (const ll::Exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
