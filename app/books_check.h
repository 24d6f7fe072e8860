// The books check: reads every customer, job, invoice and line of the connected database and
// reports each place where the stored figures disagree with the rules that made them.
//
// Errors (the books cannot be trusted there):
//   1. every line belongs to an existing invoice (its Invoice is an invoice's Number);
//   2. every invoice belongs to an existing customer;
//   3. every job belongs to an existing customer, and an invoice's job is one of its customer's;
//   4. Balance = TotalDue - Paid (a payment leaves it rounded to the cent);
//   5. an invoice closed by payment (not open, something paid) has a zero balance;
//   6. invoice numbers, product codes and service codes are unique;
//   7. the invoice's amount is its lines' amount: Total is the sum of the lines (prices without
//      tax) or TotalDue is (prices with tax).
// Notes (a difference the rules allow):
//   8. Total and Tax are those the lines give under the stored tax settings; they differ when
//      the tax was typed by hand or the rate or mode changed since the last line was saved;
//   9. TotalDue = Total + Tax; it differs after tax typed by hand.
// Invoices and quotations are checked alike, but 5 concerns invoices only.
#pragma once

#include <string>
#include <vector>

#include "app/invoices/invoice_arithmetic.h"

namespace ll {

struct TBooksFinding {
  enum class Kind { Error, Note };
  Kind kind = Kind::Error;
  std::string text;
};

struct TBooksCheckResult {
  std::vector<TBooksFinding> findings;
  int customers = 0, jobs = 0, invoices = 0, lines = 0;
  int Errors() const;
  int Notes() const;
};

// The invariants above as a text for --help, one per line.
extern const char kBooksCheckInvariants[];

// Checks the tables of the database component named `databaseName` (connected) under `tax`.
// Raises the engine's exception when a table cannot be read.
TBooksCheckResult CheckBooks(const std::string& databaseName, const TTaxSettings& tax);

}  // namespace ll
