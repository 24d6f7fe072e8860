/*
 * Runs one command against the books in two stages. First, the global options before the command
 * are read, then the command's own arguments. Each command answers --help before anything is
 * opened, so a usage error returns the usage status without touching the database. Once parsing
 * succeeds, the tax settings are loaded from the settings store and the data module opens the
 * chosen folder. Then check, report or export runs and the database is closed. A std::exception
 * thrown in that stage goes to the error stream as exit status 1.
 */
#include "tools/ledgerlark_cli/cli.h"

#include <exception>
#include <ostream>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/settings/app_settings.h"
#include "app/tax_settings.h"
#include "framework/store/control_store.h"
#include "reports/document_output.h"
#include "reports/report_bridge.h"

namespace ll::cli {
namespace {

// Shown for top-level --help and after any problem found before a command is known; each command
// has its own text below.
const char kUsage[] =
    "Usage: ledgerlark-cli [--data DIR] COMMAND [ARGS]\n"
    "\n"
    "Works on DIR/Database.qdb (default: the folder of ledgerlark-cli) with the program's own\n"
    "rules and its stored settings.\n"
    "\n"
    "Commands:\n"
    "  check                     verify the books; each disagreement on a line\n"
    "  export customers FILE     write the customer list as CSV, after FILE's content\n"
    "  report invoice NUMBER [--pdf FILE]\n"
    "  report quote NUMBER [--pdf FILE]\n"
    "  report customer INDEX [--pdf FILE]\n"
    "                            print a document to PDF as the program prints it\n"
    "\n"
    "Options:\n"
    "  --data DIR   the folder of Database.qdb\n"
    "  --help, -h   show this text; COMMAND --help shows the command's\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad usage. Messages go to standard error.\n";

// This ends with a heading only: RunCli appends kBooksCheckInvariants to it, so the listed checks
// come from the books-check code itself.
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

const char kReportUsage[] =
    "Usage: ledgerlark-cli [--data DIR] report invoice NUMBER [--pdf FILE]\n"
    "       ledgerlark-cli [--data DIR] report quote NUMBER [--pdf FILE]\n"
    "       ledgerlark-cli [--data DIR] report customer INDEX [--pdf FILE]\n"
    "\n"
    "Prints the invoice or quotation of that Number through INVOICE.FRF or QUOTE.FRF, or the\n"
    "customer of that Index with its jobs through CUSTREPORT.FRF, with the same templates and\n"
    "PDF export as the program. Templates are read from DIR; a missing one is first written\n"
    "there from the program's own. Without --pdf the file is DIR/INVOICE_NUMBER.PDF,\n"
    "DIR/QUOTE_NUMBER.PDF or DIR/CUSTOMER_INDEX.PDF, replacing one of that name. The file\n"
    "written is named on standard output. A template that cannot be read, or an invoice that\n"
    "is a quotation (and the other way round), is a failure and writes nothing.\n";

// The parsed arguments of `report`.
struct ReportArgs {
  TDocumentKind kind = TDocumentKind::Invoice;
  int key = 0;
  std::string pdf;
};

// Empty on success, else the usage problem.
std::string ParseReportArgs(const std::vector<std::string>& rest, ReportArgs& r) {
  std::vector<std::string> words;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--pdf") {
      // The name after --pdf is taken as it stands, even when it starts with a dash; only a
      // missing or empty one fails.
      if (i + 1 >= rest.size() || rest[i + 1].empty()) return "--pdf needs a file name";
      if (!r.pdf.empty()) return "--pdf given twice";
      r.pdf = rest[++i];
    } else if (rest[i].rfind("-", 0) == 0 && rest[i].size() > 1) {
      return "unknown option " + rest[i];
    } else {
      words.push_back(rest[i]);
    }
  }
  if (words.size() != 2) return "report needs: invoice NUMBER, quote NUMBER or customer INDEX";
  if (words[0] == "invoice") r.kind = TDocumentKind::Invoice;
  else if (words[0] == "quote") r.kind = TDocumentKind::Quote;
  else if (words[0] == "customer") r.kind = TDocumentKind::Customer;
  else return "unknown report " + words[0];
  const std::string& n = words[1];
  // At most nine digits keeps std::stoi within int range (999999999 at most), so it cannot throw.
  // Signs, spaces and an empty key are refused here, and "01001" parses to 1001.
  bool digits = !n.empty() && n.size() <= 9 && n.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return "not a number: " + n;
  r.key = std::stoi(n);
  return {};
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// Writes the problem, a blank line and the matching usage text to the error stream, and returns
// the usage status for the caller to pass straight back.
int Usage(std::ostream& err, const std::string& problem, const char* usage) {
  err << "ledgerlark-cli: " << problem << "\n\n" << usage;
  return kExitUsage;
}

// Tax comes from the settings RunCli loaded before the books opened; the check reads the database
// by its registered name. Notes never change the status: only a nonzero error count gives failure.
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
  // Only the leading words that start with a dash are global options; the first other word is the
  // command, so options after it belong to the command. --help and --version answer at once, even
  // if later arguments are wrong.
  for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
    if (IsHelp(args[i])) {
      out << kUsage;
      return kExitOk;
    }
    if (args[i] == "--version") {
      out << "ledgerlark-cli (Ledgerlark) " << Version() << "\n";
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
  ReportArgs reportArgs;
  // Built before the dispatch so that usage can point into it; the c_str() pointer stays valid
  // while checkUsage lives, to the end of RunCli.
  std::string checkUsage = std::string(kCheckUsage) + kBooksCheckInvariants;
  if (command == "check") {
    usage = checkUsage.c_str();
    // A --help anywhere after the command wins over any other argument error.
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
    // Export takes exactly "customers FILE"; this is what lets the export branch below read
    // rest[1] without a further check.
    if (rest.size() != 2 || rest[0] != "customers")
      return Usage(err, "export needs: customers FILE", usage);
  } else if (command == "report") {
    usage = kReportUsage;
    for (const std::string& a : rest) {
      if (IsHelp(a)) {
        out << usage;
        return kExitOk;
      }
    }
    std::string problem = ParseReportArgs(rest, reportArgs);
    if (!problem.empty()) return Usage(err, problem, usage);
  } else {
    return Usage(err, "unknown command " + command, kUsage);
  }

  try {
    TControlStore store;
    // Tax settings are loaded from the stored settings before the books open, so Check works out
    // tax under them.
    LoadTaxSettings(TAppSettings(store));
    TDataModule1 dm(nullptr, 0);
    dm.OpenBooks(folder);
    int status = kExitOk;
    if (command == "check") {
      status = Check(dm, out);
    } else if (command == "report") {
      TReportBridge bridge(dm);
      // The PDF path actually written, either the --pdf name or the default one, is printed on its
      // own line.
      out << ProduceDocumentPdf(bridge, reportArgs.kind, reportArgs.key, reportArgs.pdf) << "\n";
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
