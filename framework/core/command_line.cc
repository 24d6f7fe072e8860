/*
 * Implements the shared command-line conventions: a scan for help and version requests, and the
 * two error forms that write to standard error and return the exit status to use.
 */
#include "framework/core/command_line.h"

#include <cstdio>
#include <iostream>
#include <string>

#ifndef LL_VERSION
// A build without LL_VERSION reports "0.0.0".
#define LL_VERSION "0.0.0"
#endif

namespace ll::cli {

std::string_view Version() { return LL_VERSION; }

bool AnswerHelpOrVersion(int argc, const char* const* argv, std::string_view program,
                         std::string_view usage) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Arguments after "--" are not options, so a "--help" there is left to the program.
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::cout << usage;
      // An empty usage prints nothing at all, not even a line break.
      if (!usage.empty() && usage.back() != '\n') std::cout << '\n';
      std::cout.flush();
      return true;
    }
    if (a == "--version") {
      std::cout << program << " (Ledgerlark) " << Version() << std::endl;
      return true;
    }
  }
  return false;
}

int UsageError(std::string_view program, std::string_view problem) {
  // Flushing standard output first keeps earlier normal output ahead of the error when both go to
  // one terminal.
  std::cout.flush();
  std::cerr << program << ": " << problem << "\n"
            << "Try \"" << program << " --help\" for the usage." << std::endl;
  return kExitUsage;
}

int Failure(std::string_view program, std::string_view reason) {
  std::cout.flush();
  std::cerr << program << ": " << reason;
  if (reason.empty() || reason.back() != '\n') std::cerr << '\n';
  std::cerr.flush();
  return kExitFailure;
}

}  // namespace ll::cli
