// The process-wide tax values the invoice recomputation uses: the rate in percent and whether
// prices include tax. Loaded from the options when the main window is shown and changed by the
// tax dialog.
#pragma once

namespace ll {

double TaxRate();
void SetTaxRate(double percent);
bool TaxInclusive();
void SetTaxInclusive(bool inclusive);

}  // namespace ll
