// ledgerlark-setup: writes the business database "Database.qdb", empty or with demonstration
// data, at the current version or at an older one the upgrade starts from.
//
// The new database is written under a temporary name in the same folder and renamed over the
// old one only when it is complete, so a failure never leaves a half-written database behind
// nor destroys the one that was there.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/settings/app_settings.h"
#include "engine/dataset/tarn_database.h"
#include "framework/core/command_line.h"
#include "framework/core/exceptions.h"
#include "framework/core/file_names.h"
#include "tools/ledgerlark_setup/bulk_data.h"
#include "framework/core/format_settings.h"
#include "tools/ledgerlark_setup/business_tables.h"
#include "tools/ledgerlark_setup/demo_data.h"
#include "tools/ledgerlark_setup/setup_options.h"

namespace {

using namespace ll;
using namespace ll::setup;

constexpr const char* kSetupDatabaseName = "LedgerlarkSetup";

constexpr const char* kProgram = "ledgerlark-setup";

int Fail(const std::string& message) { return cli::Failure(kProgram, message); }

void WriteDatabase(const std::string& file, const SetupOptions& options, DemoSummary& summary) {
  TTarnDatabase database;
  database.SetDatabaseName(kSetupDatabaseName);
  database.SetDatabaseFileName(file);
  database.SetPassword(kDatabasePassword);
  database.CreateDatabase();
  database.Open();
  SchemaLayout layout = LayoutForVersion(options.version);
  CreateBusinessTables(kSetupDatabaseName, layout, options.version);
  if (options.Bulk()) {
    BulkOptions bulk;
    bulk.invoices = options.invoices;
    bulk.customers = options.customers;
    bulk.jobs = options.jobs;
    bulk.today = DateOf(options.today ? *options.today : Date());
    bulk.tax = options.tax;
    bulk.seed = options.seed;
    summary = FillBulkData(kSetupDatabaseName, layout, bulk);
  } else if (options.demo) {
    DemoOptions demo;
    demo.today = DateOf(options.today ? *options.today : Date());
    demo.tax = options.tax;
    demo.seed = options.seed;
    summary = FillDemoData(kSetupDatabaseName, layout, demo);
  }
  database.Close();
}

// The program recomputes invoices with the stored tax settings: the rate and mode the written
// invoices were made with are stored when none are, so those invoices and the program agree.
// `books` names them in the message: "demonstration" or "generated".
void RecordTax(const TaxSettings& tax, const char* books) {
  TControlStore store;
  TAppSettings settings(store);
  std::string text = FloatToStr(tax.rate) + " % " + (tax.inclusive ? "inclusive" : "exclusive");
  if (settings.HasTax()) {
    TTaxSettings stored = settings.Tax();
    std::cout << "The stored tax settings (" << FloatToStr(stored.rate) << " % "
              << (stored.inclusive ? "inclusive" : "exclusive")
              << ") were left as they are; the " << books << " invoices use " << text << ".\n";
    return;
  }
  settings.SetTax(TTaxSettings{tax.rate, tax.inclusive});
  std::cout << "Recorded the tax settings " << text << " in " << store.FileName().toStdString()
            << ".\n";
}

// Removes the temporary databases of runs that were killed, and the page journals beside them:
// plain files whose process is gone.
void RemoveStaleTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string prefix = std::string(kDatabaseFile) + ".setup-";
  const std::string journal = "_journal";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() > journal.size() &&
        name.compare(name.size() - journal.size(), journal.size(), journal) == 0)
      name.resize(name.size() - journal.size());
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    long pid = std::stol(digits);
    if (pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
}

// Makes the temporary file anew, never through a link at its name, with the permissions of the
// database it replaces (or of a new file).
bool CreateTemporary(const std::string& temporary, const std::string& target, std::string& error) {
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  ::fchmod(fd, mode);
  ::close(fd);
  return true;
}

int Run(const SetupOptions& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // "." and "./" are the current folder: the resolved name keeps them relative, so the
  // database lands in the folder asked for and never in the root.
  std::string folder = ResolveFileName(options.folder);
  if (folder.empty()) return Fail("the folder DIR is empty");
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
    return Fail("\"" + options.folder + "\" is not a folder.");
  fs::create_directories(folder, ec);
  if (ec) return Fail("Cannot create the folder \"" + options.folder + "\": " + ec.message() + ".");

  const fs::path dir(folder);
  std::string target = ResolveFileName((dir / kDatabaseFile).string());
  if (FileExistsIgnoringCase(target) && !options.force)
    return Fail("\"" + target + "\" already exists and was left as it is; use --force to replace it.");

  RemoveStaleTemporaries(dir.string());
  std::string temporary =
      (dir / (std::string(kDatabaseFile) + ".setup-" + std::to_string(::getpid()) + ".tmp")).string();
  std::string problem;
  if (!CreateTemporary(temporary, target, problem))
    return Fail("Cannot create the temporary file \"" + temporary + "\": " + problem + ".");
  DemoSummary summary;
  try {
    WriteDatabase(temporary, options, summary);
  } catch (const std::exception& e) {
    fs::remove(temporary, ec);
    return Fail(std::string("Cannot write the database: ") + e.what());
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return Fail("Cannot put the database in place as \"" + target + "\": " + ec.message() + ".");
  }

  std::cout << "Wrote " << target << " (version " << options.version << ")";
  if (options.Bulk()) {
    std::cout << " with " << summary.customers << " customers, " << summary.jobs << " jobs, "
              << summary.invoices << " invoices, " << summary.quotes << " quotations, "
              << summary.lines << " item lines and " << summary.payments << " payments";
  } else if (options.demo) {
    std::cout << " with " << summary.customers << " customers, " << summary.jobs << " jobs, "
              << summary.services << " services, " << summary.products << " products, "
              << summary.invoices << " invoices, " << summary.quotes << " quotations, "
              << summary.lines << " item lines and " << summary.scheduleEntries
              << " schedule entries (" << summary.dueToday << " due today)";
  }
  std::cout << ".\n";
  if (options.Bulk()) RecordTax(options.tax, "generated");
  else if (options.demo) RecordTax(options.tax, "demonstration");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (cli::AnswerHelpOrVersion(argc, argv, kProgram, kSetupUsage)) return cli::kExitOk;
  std::vector<std::string> args(argv + 1, argv + argc);
  SetupOptions options;
  std::string problem;
  if (!ParseSetupOptions(args, options, problem)) return cli::UsageError(kProgram, problem);
  try {
    return Run(options);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
