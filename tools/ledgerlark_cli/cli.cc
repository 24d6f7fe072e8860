#include "tools/ledgerlark_cli/cli.h"

#include <exception>
#include <ostream>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/settings/app_settings.h"
#include "app/tax_settings.h"
#include "framework/store/control_store.h"

namespace ll::cli {
namespace {

const char kUsage[] =
    "Usage: ledgerlark-cli [--data DIR] COMMAND [ARGS]\n"
    "\n"
    "Works on DIR/Database.qdb (default: the folder of ledgerlark-cli) with the program's own\n"
    "rules and its stored settings.\n"
    "\n"
    "Commands:\n"
    "  check                     verify the books; each disagreement on a line\n"
    "  export customers FILE     write the customer list as CSV, after FILE's content\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder of Database.qdb\n"
    "  --help       show this text; COMMAND --help shows the command's\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad usage. Messages go to standard error.\n";

const char kCheckUsage[] =
    "Usage: ledgerlark-cli [--data DIR] check\n"
    "\n"
    "Reads every customer, job, invoice and line and prints each place where the stored\n"
    "figures disagree with the rules, one per line, \"error: \" or \"note: \" first, then a\n"
    "summary. Tax is worked out under the stored tax settings (TAX Settings of the program).\n"
    "Exit status 1 when any error is found; notes alone leave it 0.\n"
    "\n"
    "What is checked:\n";

const char kExportUsage[] =
    "Usage: ledgerlark-cli [--data DIR] export customers FILE\n"
    "\n"
    "Writes every customer, in name order, to FILE in the CSV layout of the program's\n"
    "\"Export List\" command (the same code and the same bytes). An existing FILE keeps its\n"
    "content and gets the new list after it.\n";

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

int Usage(std::ostream& err, const std::string& problem, const char* usage) {
  err << "ledgerlark-cli: " << problem << "\n\n" << usage;
  return kExitUsage;
}

int Check(TDataModule1& dm, std::ostream& out) {
  TTaxSettings tax{TaxRate(), TaxInclusive()};
  TBooksCheckResult result = CheckBooks(TDataModule1::kDatabaseName, tax);
  for (const TBooksFinding& f : result.findings) {
    out << (f.kind == TBooksFinding::Kind::Error ? "error: " : "note: ") << f.text << "\n";
  }
  out << "Checked " << result.customers << " customers, " << result.jobs << " jobs, "
      << result.invoices << " invoices and quotations and " << result.lines
      << " lines: " << result.Errors() << " errors, " << result.Notes() << " notes.\n";
  return result.Errors() ? kExitFailure : kExitOk;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const std::string& defaultFolder,
           std::ostream& out, std::ostream& err) {
  std::string folder = defaultFolder;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
    if (IsHelp(args[i])) {
      out << kUsage;
      return kExitOk;
    }
    if (args[i] == "--data") {
      if (i + 1 >= args.size()) return Usage(err, "--data needs a folder", kUsage);
      folder = args[++i];
    } else {
      return Usage(err, "unknown option " + args[i], kUsage);
    }
  }
  if (i >= args.size()) return Usage(err, "no command given", kUsage);
  std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  const char* usage = nullptr;
  std::string checkUsage = std::string(kCheckUsage) + kBooksCheckInvariants;
  if (command == "check") {
    usage = checkUsage.c_str();
    for (const std::string& a : rest) {
      if (IsHelp(a)) {
        out << usage;
        return kExitOk;
      }
    }
    if (!rest.empty()) return Usage(err, "check takes no arguments", usage);
  } else if (command == "export") {
    usage = kExportUsage;
    for (const std::string& a : rest) {
      if (IsHelp(a)) {
        out << usage;
        return kExitOk;
      }
    }
    if (rest.size() != 2 || rest[0] != "customers")
      return Usage(err, "export needs: customers FILE", usage);
  } else {
    return Usage(err, "unknown command " + command, kUsage);
  }

  try {
    TControlStore store;
    LoadTaxSettings(TAppSettings(store));
    TDataModule1 dm(nullptr, 0);
    dm.OpenBooks(folder);
    int status = kExitOk;
    if (command == "check") {
      status = Check(dm, out);
    } else {
      dm.ExportCustomers(rest[1]);
    }
    dm.CloseDatabase();
    return status;
  } catch (const std::exception& e) {
    err << "ledgerlark-cli: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace ll::cli
