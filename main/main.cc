// The ledgerlark program: the invoicing application.
#include "engine/sql/sql_engine.h"
#include "forms/startup/program.h"
#include "framework/core/command_line.h"
#include "framework/dialogs/exception_catching_application.h"
#include "main/automation.h"

#include <cstring>

namespace {

const char kUsage[] =
    "Usage: ledgerlark [--help | -h | --version | --automation FILE]\n"
    "\n"
    "Starts the Ledgerlark invoicing program. It keeps its database \"Database.qdb\", its\n"
    "report templates and the PDF files it writes in the folder of the executable, and its\n"
    "options in ~/.config/Corvalen/Ledgerlark.conf. It reads no other arguments than these\n"
    "and the usual ones of Qt (-platform and the like).\n"
    "\n"
    "  --help, -h   show this text and exit\n"
    "  --version    show the version and exit\n"
    "  --automation FILE\n"
    "               for tests only: after start-up, enter invoices with lines and payments\n"
    "               through the windows in a loop, appending each finished invoice's number\n"
    "               to FILE, until the program is ended\n";

}  // namespace

#ifdef LL_HAVE_NEW_BOOKS
#include "app/settings/app_settings.h"
#include "framework/store/control_store.h"
#include "tools/ledgerlark_setup/new_books.h"

namespace {

// A first run's books. The demonstration invoices are computed with the stored tax settings;
// when none are stored, with the demonstration's own, which are then stored so the program
// and its books agree.
void MakeNewBooks(const std::string& file, bool demo) {
  ll::TControlStore store;
  ll::TAppSettings settings(store);
  ll::setup::TaxSettings tax;
  bool stored = settings.HasTax();
  if (stored) {
    ll::TTaxSettings current = settings.Tax();
    tax = ll::setup::TaxSettings{current.rate, current.inclusive};
  }
  ll::setup::WriteNewBooks(file, demo, tax);
  if (demo && !stored) settings.SetTax(ll::TTaxSettings{tax.rate, tax.inclusive});
}

}  // namespace
#endif

int main(int argc, char** argv) {
  // Answered before any window or database exists, so they work without a display.
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "ledgerlark", kUsage)) return ll::cli::kExitOk;
  const char* automationLog = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--automation") == 0) {
      if (i + 1 >= argc) return ll::cli::UsageError("ledgerlark", "--automation needs a file");
      automationLog = argv[i + 1];
    }
  }
  ll::TExceptionCatchingApplication app(argc, argv);
  ll::sql::InstallSqlEngine();  // the data module's queries run through it
  ll::TProgramOptions options;
#ifdef LL_HAVE_NEW_BOOKS
  options.newBooksMaker = MakeNewBooks;
#endif
  if (automationLog) ll::PrepareAutomation(options, QString::fromLocal8Bit(automationLog));
  return ll::RunLedgerlark(options);
}
