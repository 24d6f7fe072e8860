// Finishing what an interrupted session left half done. Saving a line stores the line, then the
// invoice's recomputed amounts: two writes. A program killed between them (power cut, killed
// process) leaves an invoice whose amounts miss its last line, or lines of a new invoice whose
// header was never stored. Run when the books are opened, before anything reads them:
//   - lines whose invoice does not exist are deleted (the invoice was never saved; the editor
//     removes such lines itself when a new invoice is abandoned);
//   - an invoice whose Total and TotalDue both disagree with the sum of its lines gets the
//     amounts its lines give under `tax`, its Balance by the balance rule, and is open again when
//     it owes money. An invoice that agrees with its lines is left as it is (tax typed by hand
//     stays).
#pragma once

#include "app/invoices/invoice_arithmetic.h"

namespace ll {

class TDataModule1;

struct TRepairCounts {
  int orphanLines = 0;
  int invoices = 0;
};

TRepairCounts FinishInterruptedSaves(TDataModule1& dm, const TTaxSettings& tax);

}  // namespace ll
