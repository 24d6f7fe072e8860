#include "tools/ledgerlark_setup/demo_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "engine/dataset/tarn_table.h"
#include "framework/core/format_settings.h"
#include "tools/ledgerlark_setup/demo_random.h"
#include "tools/ledgerlark_setup/demo_words.h"

namespace ll::setup {
namespace {

constexpr int kInvoiceRecords = 300;
constexpr int kFirstInvoiceNumber = 1001;
constexpr int kHistoryDays = 548;  // eighteen months
constexpr int kFirstJobNumber = 501;

struct DemoCustomer {
  const CustomerWords* words;
  int index = 0;  // the AutoInc value the engine assigned
  std::string address;
  const PlaceWords* place;
  std::vector<int> jobIndexes;
};

struct CatalogueEntry {
  const CatalogueWords* words;
  bool service;
};

struct DemoLine {
  const CatalogueEntry* entry;
  double quantity;
};

struct DemoInvoice {
  int number = 0;
  int customer = 0;  // position in the customer list
  int job = 0;       // the job's Index, 0 for none
  int day = 0;       // days before today
  bool quote = false;
  std::vector<DemoLine> lines;
};

std::string Format(const char* pattern, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

class TableWriter {
 public:
  TableWriter(const std::string& databaseName, const std::string& tableName) {
    table_.SetDatabaseName(databaseName);
    table_.SetTableName(tableName);
    table_.Open();
  }
  // A close that fails on the normal way out fails the run (the files may not hold what was
  // written); while another failure unwinds, that failure is the one reported.
  ~TableWriter() noexcept(false) {
    if (std::uncaught_exceptions() == unwinding_) {
      table_.Close();
      return;
    }
    try {
      table_.Close();
    } catch (...) {
      // Another failure is on its way out and is the one the run reports.
    }
  }
  void Append() { table_.Append(); }
  TField* operator[](const char* name) { return table_.FieldByName(name); }
  void Set(const char* name, const std::string& text) {
    if (!text.empty()) table_.FieldByName(name)->SetAsString(text);
  }
  // Posts and returns the record's Index.
  int Post() {
    table_.Post();
    return table_.FieldByName("Index")->AsInteger();
  }

 private:
  TTarnTable table_;
  int unwinding_ = std::uncaught_exceptions();
};

std::string Phone(Random& random) {
  return Format("(02) %04d ", random.Between(4000, 9899)) + Format("%04d", random.Between(0, 9999));
}

// An eleven-digit business number in its usual groups.
std::string BusinessNumber(Random& random) {
  return Format("%02d ", random.Between(10, 99)) + Format("%03d ", random.Between(0, 999)) +
         Format("%03d ", random.Between(0, 999)) + Format("%03d", random.Between(0, 999));
}

std::string StreetAddress(Random& random) {
  return Format("%d ", random.Between(1, 240)) + random.Pick(DemoStreets());
}

std::vector<DemoCustomer> WriteCustomersAndJobs(const std::string& db, Random& random,
                                                DemoSummary& summary) {
  std::vector<DemoCustomer> customers;
  TableWriter t(db, "Customers");
  for (const CustomerWords& w : DemoCustomers()) {
    const bool business = *w.contact != 0;
    const PlaceWords& place = random.Pick(DemoPlaces());
    const std::string address = StreetAddress(random);
    t.Append();
    t.Set("Name", w.name);
    t.Set("Address", address);
    t.Set("Suburb", place.suburb);
    t.Set("State", place.state);
    t.Set("Post", place.post);
    t.Set("Contact", business ? w.contact : w.name);
    t.Set("Phone", Phone(random));
    if (business && random.Chance(0.5)) t.Set("Fax", Phone(random));
    t.Set("Email", std::string(business ? random.Pick(DemoMailboxes()) : "home") + "@" + w.domain);
    // Some businesses are billed at a post office box of their accounts office; everyone else
    // at their street address.
    if (business && random.Chance(0.25)) {
      const PlaceWords& billPlace = random.Chance(0.5) ? place : random.Pick(DemoPlaces());
      t.Set("BillTo", std::string(w.name) + " - Accounts");
      t.Set("BillAddress", Format("PO Box %d", random.Between(100, 9999)));
      t.Set("BillSuburb", billPlace.suburb);
      t.Set("BillState", billPlace.state);
      t.Set("BillPost", billPlace.post);
    } else {
      t.Set("BillTo", w.name);
      t.Set("BillAddress", address);
      t.Set("BillSuburb", place.suburb);
      t.Set("BillState", place.state);
      t.Set("BillPost", place.post);
    }
    if (business) t.Set("ABN", BusinessNumber(random));
    customers.push_back({&w, t.Post(), address, &place, {}});
  }
  summary.customers = static_cast<int>(customers.size());

  TableWriter jobs(db, "Jobs");
  int jobNumber = kFirstJobNumber;
  for (DemoCustomer& c : customers) {
    int count = random.Between(1, 3);
    for (int i = 0; i < count; ++i) {
      // Most work is at the customer's own address; the rest at sites they look after.
      const bool atHome = random.Chance(0.6);
      const PlaceWords& place = atHome ? *c.place : random.Pick(DemoPlaces());
      jobs.Append();
      jobs["JobNumber"]->SetAsFloat(jobNumber++);
      jobs["Customer"]->SetAsInteger(c.index);
      jobs.Set("Detail", random.Pick(DemoJobDetails()));
      jobs.Set("Address", atHome ? c.address : StreetAddress(random));
      jobs.Set("Suburb", place.suburb);
      jobs.Set("State", place.state);
      jobs.Set("Post", place.post);
      c.jobIndexes.push_back(jobs.Post());
    }
    summary.jobs += count;
  }
  return customers;
}

std::vector<CatalogueEntry> WriteCatalogue(const std::string& db, DemoSummary& summary) {
  std::vector<CatalogueEntry> entries;
  {
    TableWriter t(db, "Services");
    for (const CatalogueWords& w : DemoServices()) {
      t.Append();
      t.Set("Number", w.code);
      t.Set("Description", w.description);
      t["Price"]->SetAsCurrency(Currency::Parse(w.price));
      t["Tax"]->SetAsBoolean(w.taxable);
      t.Post();
      entries.push_back({&w, true});
    }
    summary.services = static_cast<int>(DemoServices().size());
  }
  TableWriter t(db, "Products");
  for (const CatalogueWords& w : DemoProducts()) {
    t.Append();
    t.Set("Number", w.code);
    t.Set("Description", w.description);
    t["Price"]->SetAsCurrency(Currency::Parse(w.price));
    t["Tax"]->SetAsBoolean(w.taxable);
    t["InStock"]->SetAsFloat(w.stock);
    t.Post();
    entries.push_back({&w, false});
  }
  summary.products = static_cast<int>(DemoProducts().size());
  return entries;
}

std::vector<DemoInvoice> PlanInvoices(const std::vector<DemoCustomer>& customers,
                                      const std::vector<CatalogueEntry>& catalogue,
                                      Random& random) {
  std::vector<int> days;
  for (int i = 0; i < kInvoiceRecords; ++i) days.push_back(random.Between(0, kHistoryDays));
  std::sort(days.rbegin(), days.rend());  // oldest first, so numbers rise with the date
  std::vector<DemoInvoice> invoices;
  for (int i = 0; i < kInvoiceRecords; ++i) {
    DemoInvoice inv;
    inv.number = kFirstInvoiceNumber + i;
    inv.day = days[i];
    inv.quote = random.Chance(0.15);
    inv.customer = random.Between(0, static_cast<int>(customers.size()) - 1);
    const DemoCustomer& c = customers[inv.customer];
    if (random.Chance(0.8)) inv.job = c.jobIndexes[random.Next() % c.jobIndexes.size()];
    int lineCount = random.Between(1, 6);
    for (int l = 0; l < lineCount; ++l) {
      // Free items (the site measure for a quotation) only go on quotations, and never alone.
      const CatalogueEntry* pick = nullptr;
      do {
        pick = &catalogue[random.Next() % catalogue.size()];
      } while (Currency::Parse(pick->words->price) == Currency() && (!inv.quote || l == 0));
      const CatalogueEntry& e = *pick;
      // Services go by the hour in half hours, products and per-item services by the piece.
      // Half an hour is only charged where it comes to whole cents, so every line amount is in
      // cents and no tax is worked out on a fraction of a cent.
      const int64_t cents = Currency::Parse(e.words->price).Raw() / 100;
      double quantity = e.service && cents % 2 == 0 ? random.Between(1, 16) * 0.5
                                                    : random.Between(1, 12);
      inv.lines.push_back({&e, quantity});
    }
    invoices.push_back(std::move(inv));
  }
  return invoices;
}

struct Payment {
  Currency paid;
  int daysAfter = 0;
};

// Whether and how much of an invoice has been paid, by its age.
std::optional<Payment> PlanPayment(const DemoInvoice& inv, Currency totalDue, Random& random) {
  double r = random.Unit();
  double full = inv.day > 60 ? 0.88 : inv.day > 14 ? 0.5 : 0.15;
  double partial = inv.day > 60 ? 0.07 : inv.day > 14 ? 0.2 : 0.1;
  if (r >= full + partial) return std::nullopt;
  Payment p;
  p.daysAfter = std::min(inv.day, random.Between(1, 35));
  p.paid = totalDue;
  if (r >= full) {
    // A part payment in whole dollars.
    double share = 0.3 + 0.4 * random.Unit();
    int dollars = static_cast<int>(std::floor(totalDue.ToDouble() * share));
    if (dollars >= 1 && Currency(dollars) < totalDue) p.paid = Currency(dollars);
  }
  return p;
}

void WriteInvoices(const std::string& db, const DemoOptions& options,
                   const std::vector<DemoCustomer>& customers,
                   const std::vector<DemoInvoice>& invoices, Random& random,
                   DemoSummary& summary) {
  TableWriter t(db, "Invoice");
  for (const DemoInvoice& inv : invoices) {
    std::vector<InvoiceLine> lines;
    for (const DemoLine& l : inv.lines)
      lines.push_back({Currency::Parse(l.entry->words->price), l.quantity, l.entry->words->taxable});
    InvoiceAmounts amounts = ComputeInvoiceAmounts(lines, options.tax, Currency());
    TDateTime date = options.today - inv.day;

    t.Append();
    t["Number"]->SetAsInteger(inv.number);
    t["Customer"]->SetAsInteger(customers[inv.customer].index);
    if (inv.job != 0) t["Job"]->SetAsInteger(inv.job);
    t["InvoiceDate"]->SetAsDateTime(date);
    t.Set("Month", FormatDateTime("mmmm", date));
    t["Total"]->SetAsCurrency(amounts.total);
    t["Tax"]->SetAsCurrency(amounts.tax);
    t["TotalDue"]->SetAsCurrency(amounts.totalDue);
    t["DueDate"]->SetAsDateTime(date + 30);
    t["IsQuote"]->SetAsBoolean(inv.quote);
    if (random.Chance(0.3)) t.Set("OrderNumber", Format("PO-%05d", random.Between(1000, 99999)));
    if (random.Chance(0.4)) t.Set("Note", random.Pick(DemoNotes()));
    bool open = true;
    Currency balance = amounts.balance;
    if (!inv.quote) {
      if (std::optional<Payment> p = PlanPayment(inv, amounts.totalDue, random)) {
        const PaymentWords& how = random.Pick(DemoPaymentTypes());
        t["Paid"]->SetAsCurrency(p->paid);
        t["PayDate"]->SetAsDateTime(date + p->daysAfter);
        t.Set("PayType", how.type);
        t.Set("PayInfo", Format(how.infoPattern, random.Between(1000, 999999)));
        balance = PaymentBalance(amounts.totalDue, p->paid);
        open = balance != Currency();
      }
    }
    t["Balance"]->SetAsCurrency(balance);
    t["Open"]->SetAsBoolean(open);
    // A few recent unpaid invoices wait in the print queue.
    t["PrintBatch"]->SetAsBoolean(!inv.quote && open && inv.day < 10 && random.Chance(0.5));
    t.Post();
    ++(inv.quote ? summary.quotes : summary.invoices);
  }
  // Discount, Deposit and Shipping stay empty: no calculation uses them.

  TableWriter items(db, "Items");
  for (const DemoInvoice& inv : invoices) {
    for (const DemoLine& l : inv.lines) {
      items.Append();
      items["Invoice"]->SetAsInteger(inv.number);
      items.Set("Item", l.entry->words->code);
      items.Set("Description", l.entry->words->description);
      items["Quantity"]->SetAsFloat(l.quantity);
      items["Price"]->SetAsCurrency(Currency::Parse(l.entry->words->price));
      items["Tax"]->SetAsBoolean(l.entry->words->taxable);
      items.Post();
      ++summary.lines;
    }
  }
}

void WriteSchedule(const std::string& db, SchemaLayout layout, const DemoOptions& options,
                   DemoSummary& summary) {
  TableWriter t(db, "Schedule");
  // Older databases keep a date and time of day where the day alone is kept now.
  const bool dateOnly = layout != SchemaLayout::kVersion351;
  for (const ScheduleWords& w : DemoSchedule()) {
    t.Append();
    TDateTime when = options.today + w.dayOffset;
    if (dateOnly) {
      t["SchedDate"]->SetAsDateTime(when);
    } else {
      t["DateTime"]->SetAsDateTime(when + w.hour / 24.0);
    }
    t.Set("Description", w.description);
    t["Alarm"]->SetAsBoolean(w.alarm);
    t["Done"]->SetAsBoolean(w.done);
    t.Post();
    ++summary.scheduleEntries;
    if (w.dayOffset == 0 && w.alarm && !w.done) ++summary.dueToday;
  }
}

}  // namespace

DemoSummary FillDemoData(const std::string& databaseName, SchemaLayout layout,
                         const DemoOptions& options) {
  DemoSummary summary;
  Random random(options.seed);
  std::vector<DemoCustomer> customers = WriteCustomersAndJobs(databaseName, random, summary);
  std::vector<CatalogueEntry> catalogue = WriteCatalogue(databaseName, summary);
  std::vector<DemoInvoice> invoices = PlanInvoices(customers, catalogue, random);
  WriteInvoices(databaseName, options, customers, invoices, random, summary);
  WriteSchedule(databaseName, layout, options, summary);
  return summary;
}

}  // namespace ll::setup
