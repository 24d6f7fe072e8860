/*
 * Keeps the tax rate and inclusive flag in two file-local variables, 0 and false until set.
 */
#include "app/tax_settings.h"

namespace ll {
namespace {
double taxRate = 0;
bool taxInclusive = false;
}  // namespace

double TaxRate() { return taxRate; }
void SetTaxRate(double percent) { taxRate = percent; }
bool TaxInclusive() { return taxInclusive; }
void SetTaxInclusive(bool inclusive) { taxInclusive = inclusive; }

}  // namespace ll
