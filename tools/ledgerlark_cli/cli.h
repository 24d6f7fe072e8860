// ledgerlark-cli: a command-line door to the books, through the same data module, rules and
// settings store as the program.
//
//   ledgerlark-cli [--data DIR] COMMAND [ARGS]
// Options of the whole tool come before the command. DIR holds Database.qdb (default: the
// folder of the executable). Messages go to standard error; the exit status is 0 on success,
// 1 on failure (or when `check` finds an error) and 2 on bad usage.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "framework/core/command_line.h"

namespace ll::cli {

// Runs the tool on the arguments after the program name; `defaultFolder` is used without
// --data. Output goes to `out`, messages to `err`.
int RunCli(const std::vector<std::string>& args, const std::string& defaultFolder,
           std::ostream& out, std::ostream& err);

}  // namespace ll::cli
