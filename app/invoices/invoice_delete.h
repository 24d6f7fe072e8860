// Deleting an invoice or quotation from the view window, with all its lines.
#pragma once

namespace ll {

class TDataModule1;

inline constexpr const char* kDeleteInvoiceQuestion =
    "ARE YOU SURE YOU WANT TO DELETE THE SELECTED INVOICE?\nONCE DELETED, ALL SELECTED INVOICE "
    "DATA IS CLEARED.";
// Asked after kDeleteInvoiceQuestion when payments are recorded against the invoice.
inline constexpr const char* kDeletePaidInvoiceQuestion =
    "Payments have been recorded against this invoice. Delete it and its payments anyway?";

// True when the current invoice has something paid (a paid or part-paid invoice).
bool HasPayments(TDataModule1& dm);

// Deletes every line of the current invoice (each deletion recomputes it), then the invoice. The
// lines are taken from the first each time, so no line is skipped wherever the lines cursor
// stands after a recomputation. A refused deletion stops with its exception; lines already
// deleted stay deleted and the invoice remains. Returns the number of lines deleted.
int DeleteInvoiceWithLines(TDataModule1& dm);

}  // namespace ll
