// The program's automation run, for tests that drive the real program from outside (the kill
// test of the invoice windows). Started by the hidden option `--automation FILE`; a normal run
// never reaches it.
#pragma once

#include <QString>

namespace ll {

struct TProgramOptions;

// Prepares `options` for an automation run that writes its log to `logFile`: a dialog service
// that answers as the script says, no splash waits, and the run itself started once the main
// window is up. The run loops until the process ends:
//   Invoices page, "Add New" (the proposed number accepted), a customer chosen in the editor,
//   two products and one service taken through the pickers' add button (quantities 2.5, 1, 3),
//   "Save && Close"; then the Invoice Payments page, the new invoice's row chosen and 10 paid
//   with "Enter Payment". After each round "<number>\n" is appended to the log and synced.
// "ready" is written to standard error when the first round starts. A message box, or a window
// that does not do what its button promised, ends the program with exit code 3 and the reason on
// standard error.
void PrepareAutomation(TProgramOptions& options, const QString& logFile);

}  // namespace ll
