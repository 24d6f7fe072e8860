// The ledgerlark program: the invoicing application.
#include "forms/program.h"
#include "framework/dialogs/exception_catching_application.h"

int main(int argc, char** argv) {
  ll::TExceptionCatchingApplication app(argc, argv);
  return ll::RunLedgerlark(ll::TProgramOptions{});
}
