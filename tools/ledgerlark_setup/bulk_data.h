// Large generated books for measuring the program and its engine: a given number of customers
// and invoices, with about two jobs per customer, about three lines per invoice, a catalogue
// of services and products, and payments on most invoices as their age suggests.
//
// The records go straight into the tables' data managers in bulk (each index sorted once at
// the end), not through a table component or SQL per row, so 100,000 invoices take seconds.
// Invoice amounts are those the program stores after its lines are saved (invoice_totals.h)
// with the given tax settings; payments follow the payment entry (Paid, PayDate, a Balance
// rounded to the cent, Open cleared at a zero balance). The same seed gives the same books.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/date_time.h"
#include "tools/ledgerlark_setup/business_tables.h"
#include "tools/ledgerlark_setup/demo_data.h"
#include "tools/ledgerlark_setup/invoice_totals.h"

namespace ll::setup {

struct BulkOptions {
  int customers = 1;  // at least 1
  int invoices = 0;   // invoices and quotations together
  int jobs = 0;       // in all, spread evenly (at least `customers`); 0: one to three each
  TDateTime today = 0;
  TaxSettings tax;
  uint64_t seed = 20040328;
};

// Fills the empty tables of the connected database component named `databaseName`, laid out as
// `layout`. Counts what it wrote into the summary (no schedule entries).
DemoSummary FillBulkData(const std::string& databaseName, SchemaLayout layout,
                         const BulkOptions& options);

}  // namespace ll::setup
