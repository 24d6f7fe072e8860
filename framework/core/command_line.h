// What every command-line program of Ledgerlark shares: the exit status, --help, -h and
// --version, and the form of its messages.
//
// Exit status: 0 when the work was done, 1 when it failed (the reason on standard error), 2
// when the command line itself was wrong (unknown option, missing or extra argument). --help
// and -h print the usage on standard output, --version "<program> (Ledgerlark) <version>"; both
// exit 0 without doing anything else.
#pragma once

#include <string_view>

namespace ll::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The version of the program and its tools ("4.0.3").
std::string_view Version();

// Looks for --help, -h or --version among the arguments before a "--". When one is there it
// prints the usage or the version on standard output and returns true: the caller then exits
// with kExitOk.
bool AnswerHelpOrVersion(int argc, const char* const* argv, std::string_view program,
                         std::string_view usage);

// "<program>: <problem>" and a hint at --help on standard error; returns kExitUsage.
int UsageError(std::string_view program, std::string_view problem);

// "<program>: <reason>" on standard error, always ending with one line break; returns
// kExitFailure.
int Failure(std::string_view program, std::string_view reason);

}  // namespace ll::cli
