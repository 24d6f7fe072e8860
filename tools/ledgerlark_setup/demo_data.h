// Demonstration data: a small electrical and maintenance business with customers and their jobs,
// a catalogue of services and products, eighteen months of invoices and quotations with their
// lines, payments and a schedule of reminders.
//
// The data is the same for the same seed apart from being placed relative to `today`: invoices
// fall in the eighteen months up to today, some reminders fall on today itself. Invoice amounts
// are those the program stores after its lines are saved (invoice_totals.h) with the given tax
// settings, and payments follow the payment entry: Paid accumulates, Balance is rounded to the
// cent and a zero balance closes the invoice.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/date_time.h"
#include "tools/ledgerlark_setup/business_tables.h"
#include "tools/ledgerlark_setup/invoice_totals.h"

namespace ll::setup {

struct DemoOptions {
  TDateTime today = 0;  // midnight of the day the data is placed around
  TaxSettings tax;
  uint64_t seed = 20040328;
};

struct DemoSummary {
  int customers = 0;
  int jobs = 0;
  int services = 0;
  int products = 0;
  int invoices = 0;  // IsQuote false
  int quotes = 0;
  int lines = 0;
  int payments = 0;  // invoices with a payment entered (counted by the bulk books)
  int scheduleEntries = 0;
  int dueToday = 0;  // schedule entries on today with Alarm set and not Done
};

// Fills the empty tables of the connected database component named `databaseName`, laid out
// as `layout`.
DemoSummary FillDemoData(const std::string& databaseName, SchemaLayout layout,
                         const DemoOptions& options);

}  // namespace ll::setup
