/*
 * Reads the Customers, Jobs, Invoice, Items, Products and Services tables once each, in stored
 * order, and turns every broken rule into an error or note finding. Customers and jobs are
 * collected first into lookups, so later passes can test references against them. Invoices go into
 * a vector with a number-to-position multimap, and lines are attached to invoices through that
 * multimap by their Invoice field. Duplicate numbers and codes are counted after loading, and then
 * each invoice is checked for references, balance, closure and totals. Each table is opened and
 * closed by a scoped Reader, so an engine exception still closes what was open.
 */
#include "app/books_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"

namespace ll {

// This text is printed for --help and mirrors the checks in CheckBooks, so a new check needs its
// line here as well.
const char kBooksCheckInvariants[] =
    "  errors:\n"
    "    every line belongs to an existing invoice\n"
    "    every invoice belongs to an existing customer\n"
    "    every job belongs to an existing customer; an invoice's job is one of its customer's\n"
    "    Balance = TotalDue - Paid (a payment leaves it rounded to the cent)\n"
    "    an invoice closed by payment has a zero balance\n"
    "    invoice numbers, product codes and service codes are unique\n"
    "    Total (prices without tax) or TotalDue (prices with tax) is the sum of the lines\n"
    "  notes (differences the rules allow):\n"
    "    Total and Tax are what the lines give under the stored tax settings (they differ\n"
    "    when tax was typed by hand or the rate changed since the last line was saved)\n"
    "    TotalDue = Total + Tax (it differs after tax typed by hand)\n";

namespace {

// One Invoice row as the checks need it: `number` is the Number that lines refer to, and `job`
// stays empty when the stored Job is null or 0.
struct Invoice {
  int index = 0;
  int number = 0;
  int customer = 0;
  std::optional<int> job;
  Currency total, tax, totalDue, paid, balance;
  bool open = false;
  bool isQuote = false;
  std::vector<TLineAmount> lines;
};

// A table of the database, read from its first record to its last in stored order.
class Reader {
 public:
  Reader(const std::string& databaseName, const std::string& tableName) {
    table_.SetDatabaseName(databaseName);
    table_.SetSessionName("Default");
    table_.SetTableName(tableName);
    table_.Open();
  }
  ~Reader() {
    try {
      table_.Close();
    } catch (...) {
      // The check only reads: closing writes nothing, so nothing is lost.
    }
  }
  TTarnTable& operator*() { return table_; }
  TTarnTable* operator->() { return &table_; }

 private:
  TTarnTable table_;
};

// Null fields read as zero, 0 and false, so a missing value is checked like an empty one rather
// than raising.
Currency Money(TField* f) { return f->IsNull() ? Currency() : f->AsCurrency(); }
int Int(TField* f) { return f->IsNull() ? 0 : f->AsInteger(); }
bool Flag(TField* f) { return !f->IsNull() && f->AsBoolean(); }
// Prints four decimals only when the value is not whole cents: 12.5 gives 12.50 and 12.345 gives
// 12.3450, so a sub-cent difference stays visible in a message.
std::string Text(Currency c) { return c.ToFixed(4 - 2 * (c.RoundTo(2) == c)); }

std::string TaxText(const TTaxSettings& tax) {
  return FloatToStr(tax.rate) + " % " + (tax.inclusive ? "inclusive" : "exclusive");
}

}  // namespace

int TBooksCheckResult::Errors() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const auto& f) {
    return f.kind == TBooksFinding::Kind::Error;
  }));
}
// Kind has only Error and Note, so every finding that is not an error is a note.
int TBooksCheckResult::Notes() const {
  return static_cast<int>(findings.size()) - Errors();
}

TBooksCheckResult CheckBooks(const std::string& databaseName, const TTaxSettings& tax) {
  TBooksCheckResult result;
  // Findings are appended in the order the passes run: job errors, then line errors, then
  // duplicate numbers and codes, then per-invoice findings.
  auto error = [&](std::string text) {
    result.findings.push_back({TBooksFinding::Kind::Error, std::move(text)});
  };
  auto note = [&](std::string text) {
    result.findings.push_back({TBooksFinding::Kind::Note, std::move(text)});
  };

  std::set<int> customers;
  {
    Reader t(databaseName, "Customers");
    TField* index = t->FieldByName("Index");
    // A set, so a customer Index stored twice counts once in result.customers.
    for (t->First(); !t->Eof(); t->Next()) customers.insert(Int(index));
  }
  result.customers = static_cast<int>(customers.size());

  std::map<int, int> jobCustomer;  // job Index -> customer
  {
    Reader t(databaseName, "Jobs");
    TField* index = t->FieldByName("Index");
    TField* customer = t->FieldByName("Customer");
    for (t->First(); !t->Eof(); t->Next()) {
      ++result.jobs;
      // A job Index seen twice keeps the customer of the later row.
      jobCustomer[Int(index)] = Int(customer);
      if (!customers.count(Int(customer))) {
        error("Job " + std::to_string(Int(index)) + " belongs to customer " +
              std::to_string(Int(customer)) + ", which does not exist.");
      }
    }
  }

  std::vector<Invoice> invoices;
  std::multimap<int, size_t> byNumber;
  {
    Reader t(databaseName, "Invoice");
    TField* f[] = {t->FieldByName("Index"),    t->FieldByName("Number"),
                   t->FieldByName("Customer"), t->FieldByName("Job"),
                   t->FieldByName("Total"),    t->FieldByName("Tax"),
                   t->FieldByName("TotalDue"), t->FieldByName("Paid"),
                   t->FieldByName("Balance"),  t->FieldByName("Open"),
                   t->FieldByName("IsQuote")};
    for (t->First(); !t->Eof(); t->Next()) {
      Invoice inv;
      inv.index = Int(f[0]);
      inv.number = Int(f[1]);
      inv.customer = Int(f[2]);
      // Both null and 0 mean the invoice has no job; only another value is checked against Jobs.
      if (!f[3]->IsNull() && f[3]->AsInteger() != 0) inv.job = f[3]->AsInteger();
      inv.total = Money(f[4]);
      inv.tax = Money(f[5]);
      inv.totalDue = Money(f[6]);
      inv.paid = Money(f[7]);
      inv.balance = Money(f[8]);
      inv.open = Flag(f[9]);
      inv.isQuote = Flag(f[10]);
      // The position is taken before push_back, so it is the index the invoice then gets in the
      // vector.
      byNumber.emplace(inv.number, invoices.size());
      invoices.push_back(inv);
    }
  }
  result.invoices = static_cast<int>(invoices.size());

  {
    Reader t(databaseName, "Items");
    TField* index = t->FieldByName("Index");
    TField* invoice = t->FieldByName("Invoice");
    TField* quantity = t->FieldByName("Quantity");
    TField* price = t->FieldByName("Price");
    TField* taxable = t->FieldByName("Tax");
    for (t->First(); !t->Eof(); t->Next()) {
      ++result.lines;
      // Lines refer to an invoice's Number, not its Index. A line with an unknown number is still
      // counted in result.lines, but it adds to no invoice's sum.
      auto owner = byNumber.find(Int(invoice));
      if (owner == byNumber.end()) {
        error("Line " + std::to_string(Int(index)) + " belongs to invoice " +
              std::to_string(Int(invoice)) + ", which does not exist.");
        continue;
      }
      // A null quantity or price stays empty, and LineSubTotal decides what that line comes to.
      std::optional<double> q;
      if (!quantity->IsNull()) q = quantity->AsFloat();
      std::optional<Currency> p;
      if (!price->IsNull()) p = price->AsCurrency();
      // With two invoices under one number (reported below) the lines go to the first.
      invoices[owner->second].lines.push_back({LineSubTotal(p, q), Flag(taxable)});
    }
  }

  // Walks one key group at a time: count gives the size of the group, and upper_bound jumps past
  // it. For example, numbers 5, 5, 7 report "used by 2" once for 5 and nothing for 7.
  for (auto it = byNumber.begin(); it != byNumber.end();) {
    size_t count = byNumber.count(it->first);
    if (count > 1) {
      error("Invoice number " + std::to_string(it->first) + " is used by " +
            std::to_string(count) + " invoices.");
    }
    it = byNumber.upper_bound(it->first);
  }
  // Codes are counted by their exact text, so codes that differ only in case or trailing spaces
  // are not duplicates here.
  for (const char* tableName : {"Products", "Services"}) {
    std::map<std::string, int> codes;
    Reader t(databaseName, tableName);
    TField* number = t->FieldByName("Number");
    for (t->First(); !t->Eof(); t->Next()) ++codes[number->AsString()];
    for (const auto& [code, count] : codes) {
      if (count > 1) {
        error(std::string(tableName == std::string("Products") ? "Product" : "Service") +
              " code \"" + code + "\" is used by " + std::to_string(count) + " entries.");
      }
    }
  }

  for (const Invoice& inv : invoices) {
    std::string name = (inv.isQuote ? "Quotation " : "Invoice ") + std::to_string(inv.number);
    if (!customers.count(inv.customer)) {
      error(name + " belongs to customer " + std::to_string(inv.customer) +
            ", which does not exist.");
    }
    if (inv.job) {
      auto job = jobCustomer.find(*inv.job);
      if (job == jobCustomer.end()) {
        error(name + " names job " + std::to_string(*inv.job) + ", which does not exist.");
      } else if (job->second != inv.customer) {
        error(name + " names job " + std::to_string(*inv.job) + " of customer " +
              std::to_string(job->second) + ", not of its customer " +
              std::to_string(inv.customer) + ".");
      }
    }
    // Either the exact difference or its rounding to the cent passes. For example, TotalDue
    // 10.0049 and Paid 0 pass with Balance 10.0049 or with 10.00.
    Currency expectedBalance = inv.totalDue - inv.paid;
    if (inv.balance != expectedBalance && inv.balance != expectedBalance.RoundTo(2)) {
      error(name + ": Balance " + Text(inv.balance) + " is not TotalDue " + Text(inv.totalDue) +
            " - Paid " + Text(inv.paid) + ".");
    }
    // Quotations are skipped. An invoice with nothing paid may be closed with a balance, because
    // only a payment makes closure demand zero.
    if (!inv.isQuote && !inv.open && inv.paid != Currency() && inv.balance != Currency()) {
      error(name + " is closed by payment but has a balance of " + Text(inv.balance) + ".");
    }
    Currency linesSum;
    for (const TLineAmount& l : inv.lines) linesSum += l.subTotal.value_or(Currency());
    // Lines may be priced with or without tax, so either figure matching is enough: lines summing
    // to 110 pass with Total 110 or with TotalDue 110. When neither matches, the notes are
    // skipped, since they would only restate the same gap.
    if (inv.total != linesSum && inv.totalDue != linesSum) {
      error(name + ": Total " + Text(inv.total) + " and TotalDue " + Text(inv.totalDue) +
            " do not agree with its lines, which come to " + Text(linesSum) + ".");
      continue;
    }
    // Recomputed under the settings passed in, so a rate changed after the lines were saved shows
    // up as a note, not as an error.
    TInvoiceTotals expected = ComputeInvoiceTotals(inv.lines, tax);
    if (inv.total != expected.total || inv.tax != expected.tax) {
      note(name + ": Total " + Text(inv.total) + " and Tax " + Text(inv.tax) +
           " where its lines give " + Text(expected.total) + " and " + Text(expected.tax) +
           " at " + TaxText(tax) + " (tax typed by hand, or the tax settings changed since its "
           "last line was saved).");
    }
    if (inv.totalDue != inv.total + inv.tax) {
      note(name + ": TotalDue " + Text(inv.totalDue) + " is not Total + Tax " +
           Text(inv.total + inv.tax) + " (tax typed by hand).");
    }
  }
  return result;
}

}  // namespace ll
