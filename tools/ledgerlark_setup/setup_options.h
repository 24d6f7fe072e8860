// The command line of ledgerlark-setup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/core/date_time.h"
#include "tools/ledgerlark_setup/invoice_totals.h"

namespace ll::setup {

extern const char kSetupUsage[];

struct SetupOptions {
  std::string folder;
  bool demo = false;
  std::string version = "4.0.3";
  bool force = false;
  TaxSettings tax;
  std::optional<TDateTime> today;  // the clock's date when not given
  uint64_t seed = 20040328;
  bool help = false;
};

// Reads the arguments after the program name. False with `problem` set on bad usage.
bool ParseSetupOptions(const std::vector<std::string>& args, SetupOptions& options,
                       std::string& problem);

}  // namespace ll::setup
