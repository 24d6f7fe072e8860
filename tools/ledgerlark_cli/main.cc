// ledgerlark-cli: see tools/ledgerlark_cli/cli.h.
#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "engine/sql/sql_engine.h"
#include "tools/ledgerlark_cli/cli.h"

// Names the Qt application as the program does, so its stored settings are shared, then installs
// the SQL engine. It runs RunCli on the arguments after the program name, with the executable's
// folder as the default data folder.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The settings store is the program's own.
  QCoreApplication::setOrganizationName(QStringLiteral("Corvalen"));
  QCoreApplication::setApplicationName(QStringLiteral("Ledgerlark"));
  ll::sql::InstallSqlEngine();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string folder = QCoreApplication::applicationDirPath().toStdString();
  return ll::cli::RunCli(args, folder, std::cout, std::cerr);
}
