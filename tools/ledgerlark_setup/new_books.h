// New books for a first run of the program: an empty set at the current version, or the
// demonstration books placed around today, written whole under a temporary name beside the
// target and renamed into place only when complete, so a failure leaves no file behind.
#pragma once

#include <string>

#include "tools/ledgerlark_setup/invoice_totals.h"

namespace ll::setup {

// Writes `file` (which must not exist); `tax` is what the demonstration invoices are computed
// with. Raises ll::Exception on failure, having removed what it wrote.
void WriteNewBooks(const std::string& file, bool demo, const TaxSettings& tax);

}  // namespace ll::setup
