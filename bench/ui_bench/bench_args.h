// The window benchmarks' command line: whole-number options ("--runs 21") and --help.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace ll::bench {

struct TCountOption {
  const char* name;  // "--runs"
  int* value;
};

// Reads the options into their values. Returns an exit code when the program should stop: 0
// after --help (the usage printed), 2 after an unknown argument (said on standard error).
inline std::optional<int> ReadCountOptions(int argc, char** argv, const char* program,
                                           std::initializer_list<TCountOption> options) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::string usage = std::string("usage: ") + program;
      for (const TCountOption& o : options) usage += std::string(" [") + o.name + " N]";
      std::printf("%s\n", usage.c_str());
      return 0;
    }
    const TCountOption* found = nullptr;
    for (const TCountOption& o : options)
      if (!std::strcmp(argv[i], o.name) && i + 1 < argc) found = &o;
    if (!found) {
      std::fprintf(stderr, "%s: unknown argument %s\n", program, argv[i]);
      return 2;
    }
    *found->value = std::atoi(argv[++i]);
  }
  return std::nullopt;
}

}  // namespace ll::bench
