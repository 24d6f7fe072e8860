/*
 * Fills a new demonstration database with generated catalogue entries, customers, jobs, invoices
 * and invoice lines, writing every table through bulk appends. FillBulkData writes the catalogue,
 * then customers with their jobs, then invoices with their items. Invoices come last because they
 * take customer ids, job ids and prices from the vectors the earlier steps return. Every random
 * choice comes from one Random seeded from the options and passed down by reference. Each
 * BulkTable appends raw record images and sorts its indexes once in Finish, and DemoSummary
 * collects the counts of what was posted.
 */
#include "tools/ledgerlark_setup/bulk_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/dataset/field_values.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_table.h"
#include "engine/index/data_manager.h"
#include "framework/core/format_settings.h"
#include "framework/core/exceptions.h"
#include "framework/core/field_type.h"
#include "tools/ledgerlark_setup/demo_random.h"
#include "tools/ledgerlark_setup/demo_words.h"

namespace ll::setup {
namespace {

// Invoice numbers are this plus the position in date order, so 200 invoices are numbered 1001 to
// 1200.
constexpr int kFirstInvoiceNumber = 1001;
// Job numbers run on consecutively across all customers, starting here.
constexpr int kFirstJobNumber = 501;
constexpr int kHistoryDays = 730;  // two years

// Formats a single int into a 64-byte buffer; snprintf truncates anything longer instead of
// overrunning it.
std::string Format(const char* pattern, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// One table opened for bulk appends: every record is an image filled field by field and
// appended without index maintenance; the indexes are sorted once when the loader closes.
class BulkTable {
 public:
  // Opens the table, keeps its data manager and reserves room for the expected record count before
  // bulk mode begins.
  BulkTable(const std::string& databaseName, const std::string& tableName, int expected) {
    table_.SetDatabaseName(databaseName);
    table_.SetTableName(tableName);
    table_.Open();
    dm_ = table_.Cursor().dm;
    dm_->ReserveRecords(expected);
    dm_->BeginBulkLoad();
  }
  ~BulkTable() {
    // Only reached without Finish after a failure, which abandons the whole database anyway.
    if (dm_ != nullptr) {
      try {
        dm_->EndBulkLoad();
        table_.Close();
      } catch (...) {
        // The database file is deleted by the caller; nothing of it is kept.
      }
    }
  }
  BulkTable(const BulkTable&) = delete;
  BulkTable& operator=(const BulkTable&) = delete;

  // Starts a record; returns its id, which is the AutoInc "Index" of the tables that have one.
  int32_t Begin() {
    // Each Begin replaces the previous image and drops its pending blobs, so a record left without
    // Post is never appended.
    image_ = dm_->NewRecord();
    blobs_.clear();
    blobTexts_.clear();
    return dm_->Layout().Id(image_.data());
  }
  void Set(const char* field, const TVariant& value) {
    int f = FieldNo(field);
    TFieldType type = dm_->Layout().Field(f).type;
    if (IsBlobStoredType(type)) {
      // A blob write refers to its bytes: they are kept until the record is appended.
      blobTexts_.push_back(value.AsString());
      blobs_.push_back(TBlobWrite{f, blobTexts_.back()});
    } else {
      // Other values are converted to the engine form of the field's own type and written straight
      // into the record image.
      dm_->Layout().SetValue(image_.data(), f, VariantToEngine(value, type));
    }
  }
  void SetText(const char* field, const std::string& text) {
    // An empty text is not written at all; the field keeps whatever NewRecord gave it.
    if (!text.empty()) Set(field, TVariant(text));
  }
  void SetDate(const char* field, TDateTime date) { Set(field, TVariant::FromDateTime(date)); }
  void SetMoney(const char* field, Currency amount) { Set(field, TVariant(amount)); }
  void Post() {
    dm_->AppendRecord(image_.data(), blobs_);
    ++count_;
  }
  int Count() const { return count_; }
  void Finish() {
    // dm_ is cleared before ending the bulk load, so if EndBulkLoad or Close throws, the
    // destructor does not try them again.
    TTarnDataManager* dm = dm_;
    dm_ = nullptr;
    dm->EndBulkLoad();
    table_.Close();
  }

 private:
  // The cache compares pointers, not text: it hits when the same literal is passed again. A
  // different pointer to the same name just adds another entry with the same number. An unknown
  // field throws with its name.
  int FieldNo(const char* name) {
    for (auto& [known, number] : fields_)
      if (known == name) return number;
    int number = dm_->FieldNo(name);
    if (number < 0) throw Exception(std::string("The table has no field ") + name + ".");
    fields_.emplace_back(name, number);
    return number;
  }

  TTarnTable table_;
  TTarnDataManager* dm_ = nullptr;
  std::vector<uint8_t> image_;
  std::vector<TBlobWrite> blobs_;
  std::deque<std::string> blobTexts_;  // stable addresses for blobs_
  std::vector<std::pair<const char*, int>> fields_;
  int count_ = 0;
};

// place indexes DemoPlaces(); jobs holds the ids of this customer's jobs, in the order they were
// written.
struct Customer {
  int32_t index;
  int place;
  std::vector<int32_t> jobs;
};

// price is parsed once from words->price; service tells which table the entry went to.
struct CatalogueEntry {
  const CatalogueWords* words;
  Currency price;
  bool service;
};

std::vector<Customer> WriteCustomersAndJobs(const std::string& db, const BulkOptions& options,
                                            Random& random, DemoSummary& summary) {
  const auto& places = DemoPlaces();
  const auto& names = DemoCustomers();
  std::vector<Customer> customers;
  customers.reserve(options.customers);
  BulkTable t(db, "Customers", options.customers);
  for (int k = 0; k < options.customers; ++k) {
    // With a list of 50 names, customer k = 120 takes names[20] and gets the suffix " 3" (120 / 50
    // + 1).
    const CustomerWords& w = names[static_cast<size_t>(k) % names.size()];
    // Names repeat after the word list; the number keeps every customer apart.
    std::string name = k < static_cast<int>(names.size())
                           ? std::string(w.name)
                           : std::string(w.name) + Format(" %d", k / static_cast<int>(names.size()) + 1);
    int place = static_cast<int>(random.Next() % places.size());
    std::string address = Format("%d ", random.Between(1, 240)) + random.Pick(DemoStreets());
    int32_t index = t.Begin();
    t.SetText("Name", name);
    t.SetText("Address", address);
    t.SetText("Suburb", places[place].suburb);
    t.SetText("State", places[place].state);
    t.SetText("Post", places[place].post);
    // A customer whose words give an empty contact uses its own name as the contact.
    t.SetText("Contact", *w.contact ? w.contact : name);
    t.SetText("Phone", Format("(02) %04d ", random.Between(4000, 9899)) +
                           Format("%04d", random.Between(0, 9999)));
    t.SetText("Email", Format("c%d@", k + 1) + w.domain);
    t.SetText("BillTo", name);
    t.SetText("BillAddress", address);
    t.SetText("BillSuburb", places[place].suburb);
    t.SetText("BillState", places[place].state);
    t.SetText("BillPost", places[place].post);
    t.Post();
    customers.push_back({index, place, {}});
  }
  t.Finish();
  summary.customers = t.Count();

  const int customerCount = static_cast<int>(customers.size());
  // The expected job count is only a reservation: the fixed total when given, else two per
  // customer to match the 1-to-3 average.
  BulkTable jobs(db, "Jobs", options.jobs > 0 ? options.jobs : options.customers * 2);
  int jobNumber = kFirstJobNumber;
  for (int k = 0; k < customerCount; ++k) {
    Customer& c = customers[static_cast<size_t>(k)];
    // A fixed total is spread evenly, and the first total % customers customers get one extra: 7
    // jobs over 3 customers gives 3, 2 and 2.
    int count = options.jobs > 0
                    ? options.jobs / customerCount + (k < options.jobs % customerCount ? 1 : 0)
                    : random.Between(1, 3);  // two on average
    for (int i = 0; i < count; ++i) {
      // About 60% of jobs are at the customer's own place, the rest anywhere.
      const size_t at = random.Chance(0.6) ? static_cast<size_t>(c.place) : random.Next() % places.size();
      const PlaceWords& place = places[at];
      // The job id is kept on the customer so that an invoice can later refer only to a job of its
      // own customer.
      c.jobs.push_back(jobs.Begin());
      jobs.Set("JobNumber", TVariant(static_cast<double>(jobNumber++)));
      jobs.Set("Customer", TVariant(static_cast<int>(c.index)));
      jobs.SetText("Detail", random.Pick(DemoJobDetails()));
      jobs.SetText("Address", Format("%d ", random.Between(1, 240)) + random.Pick(DemoStreets()));
      jobs.SetText("Suburb", place.suburb);
      jobs.SetText("State", place.state);
      jobs.SetText("Post", place.post);
      jobs.Post();
    }
  }
  jobs.Finish();
  summary.jobs = jobs.Count();
  return customers;
}

std::vector<CatalogueEntry> WriteCatalogue(const std::string& db, DemoSummary& summary) {
  std::vector<CatalogueEntry> entries;
  // Pass 0 writes Services and pass 1 writes Products, each through its own BulkTable. Only
  // products get InStock, and each entry keeps a pointer to its words for the invoice lines.
  for (int pass = 0; pass < 2; ++pass) {
    const bool service = pass == 0;
    const auto& words = service ? DemoServices() : DemoProducts();
    BulkTable t(db, service ? "Services" : "Products", static_cast<int>(words.size()));
    for (const CatalogueWords& w : words) {
      t.Begin();
      t.SetText("Number", w.code);
      t.SetText("Description", w.description);
      t.SetMoney("Price", Currency::Parse(w.price));
      t.Set("Tax", TVariant(w.taxable));
      if (!service) t.Set("InStock", TVariant(w.stock));
      t.Post();
      entries.push_back({&w, Currency::Parse(w.price), service});
    }
    t.Finish();
    (service ? summary.services : summary.products) = t.Count();
  }
  return entries;
}

void WriteInvoices(const std::string& db, const BulkOptions& options,
                   const std::vector<Customer>& customers,
                   const std::vector<CatalogueEntry>& catalogue, Random& random,
                   DemoSummary& summary) {
  std::vector<int> days(options.invoices);
  for (int& d : days) d = random.Between(0, kHistoryDays);
  // For example, days 5, 400 and 30 sort to 400, 30, 5, so invoice 1001 is 400 days old and 1003
  // is 5 days old.
  std::sort(days.rbegin(), days.rend());  // oldest first, so numbers rise with the date

  // Entries with a zero price are never put on an invoice line.
  std::vector<const CatalogueEntry*> charged;  // what an invoice line may hold
  for (const CatalogueEntry& e : catalogue)
    if (e.price != Currency()) charged.push_back(&e);
  const auto& payTypes = DemoPaymentTypes();
  const auto& notes = DemoNotes();

  BulkTable inv(db, "Invoice", options.invoices);
  // The reservation of three lines per invoice matches the 1-to-5 average below.
  BulkTable items(db, "Items", options.invoices * 3);
  std::vector<InvoiceLine> lines;
  for (int i = 0; i < options.invoices; ++i) {
    const int number = kFirstInvoiceNumber + i;
    const int day = days[i];
    // Dates are counted back from options.today, so no invoice is dated after it.
    const TDateTime date = options.today - day;
    const bool quote = random.Chance(0.15);
    const Customer& c = customers[random.Next() % customers.size()];

    lines.clear();
    const int lineCount = random.Between(1, 5);  // three on average
    for (int l = 0; l < lineCount; ++l) {
      const CatalogueEntry& e = *charged[random.Next() % charged.size()];
      // Half hours only where they come to whole cents, as the demonstration books do.
      const int64_t cents = e.price.Raw() / 100;
      // For example, an even cent amount such as 8500 allows 0.5 to 8 in halves, while an odd one
      // gives a whole quantity from 1 to 12.
      double quantity = e.service && cents % 2 == 0 ? random.Between(1, 16) * 0.5
                                                    : random.Between(1, 12);
      lines.push_back({e.price, quantity, e.words->taxable});
      items.Begin();
      items.Set("Invoice", TVariant(number));
      items.SetText("Item", e.words->code);
      items.SetText("Description", e.words->description);
      items.Set("Quantity", TVariant(quantity));
      items.SetMoney("Price", e.price);
      items.Set("Tax", TVariant(e.words->taxable));
      items.Post();
    }
    // The totals are worked out from the same lines just written to Items, so each invoice's
    // stored amounts agree with its lines.
    InvoiceAmounts amounts = ComputeInvoiceAmounts(lines, options.tax, Currency());

    inv.Begin();
    inv.Set("Number", TVariant(number));
    inv.Set("Customer", TVariant(static_cast<int>(c.index)));
    // About 80% of invoices name a job, and only when the customer has one.
    if (random.Chance(0.8) && !c.jobs.empty()) inv.Set("Job", TVariant(static_cast<int>(c.jobs[random.Next() % c.jobs.size()])));
    inv.SetDate("InvoiceDate", date);
    inv.SetText("Month", FormatDateTime("mmmm", date));
    inv.SetMoney("Total", amounts.total);
    inv.SetMoney("Tax", amounts.tax);
    inv.SetMoney("TotalDue", amounts.totalDue);
    inv.SetDate("DueDate", date + 30);
    inv.Set("IsQuote", TVariant(quote));
    if (random.Chance(0.4)) inv.SetText("Note", random.Pick(notes));
    Currency balance = amounts.balance;
    bool open = true;
    if (!quote) {
      // Older invoices are mostly paid, recent ones mostly not; some payments are partial.
      double r = random.Unit();
      // At 100 days old, r < 0.88 is fully paid, 0.88 <= r < 0.95 is part paid and the rest stays
      // open. At 10 days old, the bands end at 0.15 and 0.25.
      double full = day > 60 ? 0.88 : day > 14 ? 0.5 : 0.15;
      double partial = day > 60 ? 0.07 : day > 14 ? 0.2 : 0.1;
      if (r < full + partial) {
        Currency paid = amounts.totalDue;
        if (r >= full) {
          // A part payment is half the amount due, rounded down to whole dollars: 45.30 due gives
          // 22 paid. When that rounds to 0, or is not below the amount due, the payment stays in
          // full.
          int dollars = static_cast<int>(std::floor(amounts.totalDue.ToDouble() * 0.5));
          if (dollars >= 1 && Currency(dollars) < amounts.totalDue) paid = Currency(dollars);
        }
        const PaymentWords& how = random.Pick(payTypes);
        inv.SetMoney("Paid", paid);
        // The payment is at most day days after the invoice date, so it never falls after today.
        inv.SetDate("PayDate", date + std::min(day, random.Between(1, 35)));
        inv.SetText("PayType", how.type);
        inv.SetText("PayInfo", Format(how.infoPattern, random.Between(1000, 999999)));
        balance = PaymentBalance(amounts.totalDue, paid);
        // The invoice stays open only while some balance remains.
        open = balance != Currency();
        ++summary.payments;
      }
    }
    inv.SetMoney("Balance", balance);
    inv.Set("Open", TVariant(open));
    inv.Set("PrintBatch", TVariant(false));
    inv.Post();
    // Quotes are never paid and are counted apart from invoices.
    ++(quote ? summary.quotes : summary.invoices);
  }
  inv.Finish();
  items.Finish();
  summary.lines = items.Count();
}

}  // namespace

// At least one customer is kept, because jobs are divided among customers and every invoice draws
// its customer by modulo of their count. A negative invoice count becomes zero.
DemoSummary FillBulkData(const std::string& databaseName, SchemaLayout layout,
                         const BulkOptions& options) {
  (void)layout;  // every field written here exists in every layout
  DemoSummary summary;
  Random random(options.seed);
  BulkOptions o = options;
  o.customers = std::max(1, o.customers);
  o.invoices = std::max(0, o.invoices);
  std::vector<CatalogueEntry> catalogue = WriteCatalogue(databaseName, summary);
  std::vector<Customer> customers = WriteCustomersAndJobs(databaseName, o, random, summary);
  WriteInvoices(databaseName, o, customers, catalogue, random, summary);
  return summary;
}

}  // namespace ll::setup
