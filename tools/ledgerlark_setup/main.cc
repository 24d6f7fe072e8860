// ledgerlark-setup: writes the business database "Database.qdb", empty or with demonstration
// data, at the current version or at an older one the upgrade starts from.
//
// The new database is written under a temporary name in the same folder and renamed over the
// old one only when it is complete, so a failure never leaves a half-written database behind
// nor destroys the one that was there.
#include <unistd.h>

#include <cstdio>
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

// The program recomputes invoices with the stored tax settings: the demonstration's rate and
// mode are stored when none are, so its invoices and the program agree.
void RecordDemoTax(const TaxSettings& tax) {
  TControlStore store;
  TAppSettings settings(store);
  std::string text = FloatToStr(tax.rate) + " % " + (tax.inclusive ? "inclusive" : "exclusive");
  if (settings.HasTax()) {
    TTaxSettings stored = settings.Tax();
    std::cout << "The stored tax settings (" << FloatToStr(stored.rate) << " % "
              << (stored.inclusive ? "inclusive" : "exclusive")
              << ") were left as they are; the demonstration invoices use " << text << ".\n";
    return;
  }
  settings.SetTax(TTaxSettings{tax.rate, tax.inclusive});
  std::cout << "Recorded the tax settings " << text << " in " << store.FileName().toStdString()
            << ".\n";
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

  std::string temporary =
      (dir / (std::string(kDatabaseFile) + ".setup-" + std::to_string(::getpid()) + ".tmp")).string();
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
  if (options.demo) RecordDemoTax(options.tax);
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
