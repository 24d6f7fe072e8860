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
  bool showVersion = false;  // --version
  // Generated books of this size instead of the demonstration business (0 when not asked).
  int invoices = 0;
  int customers = 0;
  int jobs = 0;  // jobs of those books in all (0: one to three per customer)
  bool Bulk() const { return invoices > 0 || customers > 0; }
};

// Reads the arguments after the program name. False with `problem` set on bad usage.
// --invoices and --customers each imply the other when alone (ten invoices per customer);
// --jobs needs one of them.
bool ParseSetupOptions(const std::vector<std::string>& args, SetupOptions& options,
                       std::string& problem);

}  // namespace ll::setup
