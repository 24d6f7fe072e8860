// The ledgerlark program: the invoicing application.
#include "engine/sql/sql_engine.h"
#include "forms/program.h"
#include "framework/dialogs/exception_catching_application.h"

int main(int argc, char** argv) {
  ll::TExceptionCatchingApplication app(argc, argv);
  ll::sql::InstallSqlEngine();  // the data module's queries run through it
  return ll::RunLedgerlark(ll::TProgramOptions{});
}
