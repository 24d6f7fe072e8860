// The ledgerlark program: the invoicing application.
#include "engine/sql/sql_engine.h"
#include "forms/program.h"
#include "framework/core/command_line.h"
#include "framework/dialogs/exception_catching_application.h"

namespace {

const char kUsage[] =
    "Usage: ledgerlark [--help | -h | --version]\n"
    "\n"
    "Starts the Ledgerlark invoicing program. It keeps its database \"Database.qdb\", its\n"
    "report templates and the PDF files it writes in the folder of the executable, and its\n"
    "options in ~/.config/Corvalen/Ledgerlark.conf. It reads no other arguments than these\n"
    "and the usual ones of Qt (-platform and the like).\n"
    "\n"
    "  --help, -h   show this text and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window or database exists, so they work without a display.
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "ledgerlark", kUsage)) return ll::cli::kExitOk;
  ll::TExceptionCatchingApplication app(argc, argv);
  ll::sql::InstallSqlEngine();  // the data module's queries run through it
  return ll::RunLedgerlark(ll::TProgramOptions{});
}
