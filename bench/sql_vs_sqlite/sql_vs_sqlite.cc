// sql_vs_sqlite [--invoices N] [--customers C] [--divisor D] [--keep DIR] [--only TEXT]
//               [--no-hold] [--cold]
//
// --only TEXT runs only the workloads whose name contains TEXT (or one of several texts
// separated by commas). By default one table component
// per table stays open while the workloads run, as the application's data module keeps all of
// its tables open; --no-hold leaves them closed, so each statement opens and closes the files.
// Held tables are read through once before the workloads, as SQLite's cache holds every page
// after the load; --cold skips that.
//
// --posts N (ours only) then appends N invoice lines record by record through a table component
// over Items (the way a window posts them) and prints the cost of one post, which should not
// depend on how many lines the table holds.
//
// --divisor D divides the repetition counts (10,000 lookups, 100 date ranges, 2,000 updates and
// deletes, 20,000 inserts) for a quicker run; the ratios compare the same work on both sides.
//
// Loads the same invoices, customers, jobs and invoice lines into a folder database of our
// engine and into an SQLite file, then runs the same SQL text with the same parameters on both
// and prints each workload's time, the ratio ours/SQLite and the geometric mean of the ratios.
// Our engine runs all the chosen workloads first, then SQLite runs them, so neither starts a
// workload on processor caches the other engine's previous workload has just filled.
// SQLite runs as the table benchmark drives it: journal off, synchronous off, exclusive
// locking, a cache larger than the file. Result rows are read on both sides and their count and
// a checksum compared, so a fast wrong answer does not pass unnoticed.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/command_line.h"
#include "engine/dataset/field_values.h"
#include "engine/dataset/tarn_cursor.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/index/data_manager.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/currency.h"
#include "framework/db/field.h"

namespace {

using Clock = std::chrono::steady_clock;

// Day numbers: invoices span two years before kToday.
constexpr double kFirstDay = 45000;  // a day in 2023
constexpr int kDaySpan = 730;
constexpr double kToday = kFirstDay + kDaySpan;
constexpr int kLinesPerInvoice = 2;
constexpr int kJobsPerCustomer = 2;

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

// One parameter value, as both engines take it.
struct Param {
  enum Kind { kInt, kDate, kFloat, kText, kBool } kind;
  std::string name;
  int i = 0;
  double d = 0;
  std::string s;
};
Param Int(const std::string& n, int v) { return {Param::kInt, n, v, 0, {}}; }
Param Date(const std::string& n, double v) { return {Param::kDate, n, 0, v, {}}; }
Param Float(const std::string& n, double v) { return {Param::kFloat, n, 0, v, {}}; }
Param Text(const std::string& n, std::string v) { return {Param::kText, n, 0, 0, std::move(v)}; }
Param Bool(const std::string& n, bool v) { return {Param::kBool, n, v ? 1 : 0, 0, {}}; }

using ParamSet = std::vector<Param>;

// One statement run with each of its parameter sets.
struct Step {
  std::string sql;
  std::vector<ParamSet> runs;
};

struct Workload {
  std::string name;
  std::vector<Step> steps;  // run in turn for each index of their runs (interleaved)
  bool cursor = true;       // yields rows
  std::string sumColumn;    // checksum column, empty for none
  double target = 0;        // ratio target, 0 for none
};

struct Outcome {
  bool ok = true;
  std::string error;
  double seconds = 0;
  long long rows = 0;
  double checksum = 0;
};

// ---------------------------------------------------------------------------------------------
// Data

struct Invoice {
  int number, customer, job;  // job 0 = none
  double date, total, tax, totalDue, paid, balance;
  bool open, isQuote;
  std::string month, note, order;
};

Invoice MakeInvoice(int i, int customers) {
  Invoice v;
  v.number = i;
  v.customer = 1 + static_cast<int>((static_cast<long long>(i) * 7919) % customers);
  v.job = (i % 5 == 0) ? 0 : (v.customer - 1) * kJobsPerCustomer + 1 + i % kJobsPerCustomer;
  v.date = kFirstDay + (static_cast<long long>(i) * 37) % (kDaySpan + 30);  // some in the future
  v.total = 10 + (i % 1000) * 1.25;
  v.tax = (i % 4) * 0.5;
  v.totalDue = v.total + v.tax;
  v.paid = (i % 3 == 0) ? v.totalDue : (i % 3 == 1 ? 0 : 5.25);
  v.balance = v.totalDue - v.paid;
  v.open = v.balance > 0;
  v.isQuote = i % 10 == 0;
  v.month = kMonths[i % 12];
  v.note = "Note " + std::to_string(i % 50);
  v.order = "PO" + std::to_string(i * 3);
  return v;
}

std::string CustomerName(int c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Customer %06d", (c * 4099) % 1000003);
  return buf;
}

// ---------------------------------------------------------------------------------------------
// SQLite side

void SqliteExec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n  in %s\n", err ? err : "?", sql.c_str());
    std::exit(1);
  }
}

sqlite3_stmt* SqlitePrepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n  in %s\n", sqlite3_errmsg(db), sql.c_str());
    std::exit(1);
  }
  return st;
}

void SqliteBind(sqlite3_stmt* st, const ParamSet& ps) {
  for (const auto& p : ps) {
    int k = sqlite3_bind_parameter_index(st, (":" + p.name).c_str());
    if (k == 0) continue;
    switch (p.kind) {
      case Param::kInt:
      case Param::kBool:
        sqlite3_bind_int(st, k, p.i);
        break;
      case Param::kDate:
      case Param::kFloat:
        sqlite3_bind_double(st, k, p.d);
        break;
      case Param::kText:
        sqlite3_bind_text(st, k, p.s.c_str(), -1, SQLITE_TRANSIENT);
        break;
    }
  }
}

const char* const kSqliteSchema =
    "CREATE TABLE Customers (\"Index\" INTEGER PRIMARY KEY, Name TEXT, Address TEXT, Suburb TEXT, "
    "State TEXT, Post TEXT, Contact TEXT, Phone TEXT, Fax TEXT, Email TEXT, BillTo TEXT, "
    "BillAddress TEXT, BillSuburb TEXT, BillState TEXT, BillPost TEXT, ABN TEXT);"
    "CREATE TABLE Jobs (JobNumber REAL, Customer INTEGER NOT NULL, Detail TEXT, Address TEXT, "
    "Suburb TEXT, State TEXT, Post TEXT, \"Index\" INTEGER PRIMARY KEY);"
    "CREATE TABLE Invoice (Number INTEGER NOT NULL, Customer INTEGER NOT NULL, Job INTEGER, "
    "InvoiceDate REAL, Month TEXT, JobType TEXT, Total REAL, Tax REAL, TotalDue REAL, Paid REAL, "
    "PayDate REAL, PayType TEXT, PayInfo TEXT, Balance REAL, PrintBatch INTEGER, Note TEXT, "
    "\"Open\" INTEGER, OrderNumber TEXT, DueDate REAL, IsQuote INTEGER, "
    "\"Index\" INTEGER PRIMARY KEY, Discount REAL, Deposit REAL, Shipping REAL);"
    "CREATE TABLE Items (\"Index\" INTEGER PRIMARY KEY, Invoice INTEGER NOT NULL, Item TEXT, "
    "Description TEXT, Quantity REAL, Price REAL, Tax INTEGER);";

const char* const kIndexes[] = {
    "CREATE INDEX CustomerIndex ON Customers (Name)",
    "CREATE INDEX Job2Customer ON Jobs (Customer, JobNumber)",
    "CREATE UNIQUE INDEX InvoiceIndex ON Invoice (Number)",
    "CREATE INDEX InvoiceDateIndex ON Invoice (InvoiceDate)",
    "CREATE INDEX Item2Invoice ON Items (Invoice, \"Index\")",
};

void LoadSqlite(sqlite3* db, int invoices, int customers) {
  SqliteExec(db, kSqliteSchema);
  SqliteExec(db, "BEGIN");
  sqlite3_stmt* c = SqlitePrepare(
      db,
      "INSERT INTO Customers (Name, Address, Suburb, State, Post, Contact, Phone, Email, BillTo) "
      "VALUES (?,?,?,?,?,?,?,?,?)");
  for (int k = 1; k <= customers; ++k) {
    std::string name = CustomerName(k);
    std::string v[] = {name,
                       std::to_string(k) + " High Street",
                       "Suburb " + std::to_string(k % 90),
                       "NSW",
                       std::to_string(2000 + k % 800),
                       "Contact " + std::to_string(k),
                       "02 " + std::to_string(90000000 + k),
                       "c" + std::to_string(k) + "@example.com",
                       name};
    for (int j = 0; j < 9; ++j) sqlite3_bind_text(c, j + 1, v[j].c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(c) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(c);
  }
  sqlite3_finalize(c);
  sqlite3_stmt* j =
      SqlitePrepare(db, "INSERT INTO Jobs (JobNumber, Customer, Detail, Suburb) VALUES (?,?,?,?)");
  for (int k = 1; k <= customers * kJobsPerCustomer; ++k) {
    sqlite3_bind_double(j, 1, 100 + k);
    sqlite3_bind_int(j, 2, (k - 1) / kJobsPerCustomer + 1);
    std::string d = "Job " + std::to_string(k), s = "Site " + std::to_string(k % 70);
    sqlite3_bind_text(j, 3, d.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(j, 4, s.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(j) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(j);
  }
  sqlite3_finalize(j);
  sqlite3_stmt* in = SqlitePrepare(
      db,
      "INSERT INTO Invoice (Number, Customer, Job, InvoiceDate, Month, Total, Tax, TotalDue, "
      "Paid, Balance, PrintBatch, Note, \"Open\", OrderNumber, DueDate, IsQuote) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  sqlite3_stmt* it = SqlitePrepare(
      db,
      "INSERT INTO Items (Invoice, Item, Description, Quantity, Price, Tax) VALUES (?,?,?,?,?,?)");
  for (int i = 1; i <= invoices; ++i) {
    Invoice v = MakeInvoice(i, customers);
    sqlite3_bind_int(in, 1, v.number);
    sqlite3_bind_int(in, 2, v.customer);
    if (v.job)
      sqlite3_bind_int(in, 3, v.job);
    else
      sqlite3_bind_null(in, 3);
    sqlite3_bind_double(in, 4, v.date);
    sqlite3_bind_text(in, 5, v.month.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(in, 6, v.total);
    sqlite3_bind_double(in, 7, v.tax);
    sqlite3_bind_double(in, 8, v.totalDue);
    sqlite3_bind_double(in, 9, v.paid);
    sqlite3_bind_double(in, 10, v.balance);
    sqlite3_bind_int(in, 11, 0);
    sqlite3_bind_text(in, 12, v.note.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(in, 13, v.open);
    sqlite3_bind_text(in, 14, v.order.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(in, 15, v.date + 30);
    sqlite3_bind_int(in, 16, v.isQuote);
    if (sqlite3_step(in) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(in);
    for (int l = 0; l < kLinesPerInvoice; ++l) {
      sqlite3_bind_int(it, 1, v.number);
      sqlite3_bind_text(it, 2, l ? "P02" : "S01", -1, SQLITE_STATIC);
      std::string d = "Line " + std::to_string(l) + " of invoice " + std::to_string(i);
      sqlite3_bind_text(it, 3, d.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(it, 4, 1 + l);
      sqlite3_bind_double(it, 5, 2.5 + (i % 40));
      sqlite3_bind_int(it, 6, l == 0);
      if (sqlite3_step(it) != SQLITE_DONE) std::exit(1);
      sqlite3_reset(it);
    }
  }
  sqlite3_finalize(in);
  sqlite3_finalize(it);
  SqliteExec(db, "COMMIT");
  for (const char* ix : kIndexes) SqliteExec(db, ix);
  SqliteExec(db, "ANALYZE");
}

Outcome RunSqlite(sqlite3* db, const Workload& w) {
  Outcome o;
  std::vector<sqlite3_stmt*> stmts;
  auto start = Clock::now();
  for (const auto& s : w.steps) stmts.push_back(SqlitePrepare(db, s.sql));
  size_t runs = w.steps.front().runs.size();
  for (size_t r = 0; r < runs; ++r) {
    for (size_t k = 0; k < w.steps.size(); ++k) {
      sqlite3_stmt* st = stmts[k];
      SqliteBind(st, w.steps[k].runs[r]);
      int col = -1;
      if (!w.sumColumn.empty())
        for (int c = 0; c < sqlite3_column_count(st); ++c)
          if (sqlite3_stricmp(sqlite3_column_name(st, c), w.sumColumn.c_str()) == 0) {
            col = c;
            break;
          }
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++o.rows;
        if (col >= 0) o.checksum += sqlite3_column_double(st, col);
      }
      if (rc != SQLITE_DONE) {
        o.ok = false;
        o.error = sqlite3_errmsg(db);
      }
      if (!w.cursor) o.rows += sqlite3_changes(db);
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
  for (auto* st : stmts) sqlite3_finalize(st);
  o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return o;
}

// ---------------------------------------------------------------------------------------------
// Our side

void OursExec(const std::string& folder, const std::string& sql) {
  ll::TTarnQuery q;
  q.SetDatabaseName(folder);
  q.SQL().SetText(sql);
  q.ExecSQL();
}

// Binds the parameters the statement names (a query knows only the markers of its own text).
void OursBind(ll::TTarnQuery& q, const std::string& sql, const ParamSet& ps) {
  for (const auto& p : ps) {
    if (sql.find(":" + p.name) == std::string::npos) continue;
    ll::TParam& t = q.ParamByName(p.name);
    switch (p.kind) {
      case Param::kInt:
        t.SetAsInteger(p.i);
        break;
      case Param::kBool:
        t.SetAsBoolean(p.i != 0);
        break;
      case Param::kDate:
        t.SetAsDate(p.d);
        break;
      case Param::kFloat:
        t.SetAsFloat(p.d);
        break;
      case Param::kText:
        t.SetAsString(p.s);
        break;
    }
  }
}

// One record being bulk-loaded: values set by field name as a table component would store them.
struct Row {
  ll::TTarnDataManager* dm;
  std::vector<uint8_t> image;
  std::vector<ll::TBlobWrite> blobs;
  std::deque<std::string> blobTexts;  // a blob write only refers to its bytes
  void Set(const std::string& field, const ll::TVariant& v) {
    int f = dm->FieldNo(field);
    ll::TFieldType type = dm->Layout().Field(f).type;
    if (ll::IsBlobStoredType(type)) {
      blobTexts.push_back(v.AsString());
      blobs.push_back(ll::TBlobWrite{f, blobTexts.back()});
      return;
    }
    dm->Layout().SetValue(image.data(), f, ll::VariantToEngine(v, type));
  }
};

// Appends records 1..count to `table` through its data manager's bulk load.
void BulkLoad(const std::string& folder, const std::string& table, int count,
              const std::function<void(int, Row&)>& fill) {
  ll::TTarnTable t;
  t.SetDatabaseName(folder);
  t.SetTableName(table);
  t.Open();
  ll::TTarnDataManager* dm = t.Cursor().dm;
  dm->BeginBulkLoad();
  for (int k = 1; k <= count; ++k) {
    Row r{dm, dm->NewRecord(), {}};
    fill(k, r);
    dm->AppendRecord(r.image.data(), r.blobs);
  }
  dm->EndBulkLoad();
  t.Close();
}

void LoadOurs(const std::string& folder, int invoices, int customers) {
  OursExec(
      folder,
      "CREATE TABLE Customers (Name STRING(64), Address STRING(32), Suburb STRING(32), "
      "State STRING(5), Post STRING(12), Contact STRING(64), Phone STRING(32), Fax STRING(32), "
      "Email STRING(64), \"Index\" AUTOINC, BillTo STRING(64), BillAddress STRING(32), "
      "BillSuburb STRING(32), BillState STRING(5), BillPost STRING(12), ABN STRING(32), PRIMARY "
      "KEY (\"Index\"))");
  OursExec(folder,
           "CREATE TABLE Jobs (JobNumber FLOAT, Customer INTEGER NOT NULL, Detail STRING(64), "
           "Address STRING(32), Suburb STRING(32), State STRING(5), Post STRING(12), "
           "\"Index\" AUTOINC, PRIMARY KEY (\"Index\"))");
  OursExec(
      folder,
      "CREATE TABLE Invoice (Number INTEGER NOT NULL, Customer INTEGER NOT NULL, Job INTEGER, "
      "InvoiceDate DATE, \"Month\" STRING(10), JobType STRING(10), Total CURRENCY, Tax CURRENCY, "
      "TotalDue CURRENCY, Paid CURRENCY, PayDate DATE, PayType STRING(10), PayInfo STRING(20), "
      "Balance CURRENCY, PrintBatch LOGICAL, Note STRING(64), \"Open\" LOGICAL, "
      "OrderNumber STRING(16), DueDate DATE, IsQuote LOGICAL, \"Index\" AUTOINC, "
      "Discount CURRENCY, Deposit CURRENCY, Shipping CURRENCY, PRIMARY KEY (\"Index\"))");
  OursExec(
      folder,
      "CREATE TABLE Items (\"Index\" AUTOINC, Invoice INTEGER NOT NULL, Item STRING(5), "
      "Description MEMO, Quantity FLOAT, Price CURRENCY, Tax LOGICAL, PRIMARY KEY (\"Index\"))");

  // The load is not measured: records go straight into the data managers in bulk (indexes
  // sorted once at the end), with the values the table components would store.
  BulkLoad(folder, "Customers", customers, [](int k, Row& r) {
    std::string name = CustomerName(k);
    r.Set("Name", ll::TVariant(name));
    r.Set("Address", ll::TVariant(std::to_string(k) + " High Street"));
    r.Set("Suburb", ll::TVariant("Suburb " + std::to_string(k % 90)));
    r.Set("State", ll::TVariant(std::string("NSW")));
    r.Set("Post", ll::TVariant(std::to_string(2000 + k % 800)));
    r.Set("Contact", ll::TVariant("Contact " + std::to_string(k)));
    r.Set("Phone", ll::TVariant("02 " + std::to_string(90000000 + k)));
    r.Set("Email", ll::TVariant("c" + std::to_string(k) + "@example.com"));
    r.Set("BillTo", ll::TVariant(name));
  });
  BulkLoad(folder, "Jobs", customers * kJobsPerCustomer, [](int k, Row& r) {
    r.Set("JobNumber", ll::TVariant(100.0 + k));
    r.Set("Customer", ll::TVariant((k - 1) / kJobsPerCustomer + 1));
    r.Set("Detail", ll::TVariant("Job " + std::to_string(k)));
    r.Set("Suburb", ll::TVariant("Site " + std::to_string(k % 70)));
  });
  BulkLoad(folder, "Invoice", invoices, [customers](int i, Row& r) {
    Invoice v = MakeInvoice(i, customers);
    r.Set("Number", ll::TVariant(v.number));
    r.Set("Customer", ll::TVariant(v.customer));
    if (v.job) r.Set("Job", ll::TVariant(v.job));
    r.Set("InvoiceDate", ll::TVariant::FromDateTime(v.date));
    r.Set("Month", ll::TVariant(v.month));
    r.Set("Total", ll::TVariant(ll::Currency::FromDouble(v.total)));
    r.Set("Tax", ll::TVariant(ll::Currency::FromDouble(v.tax)));
    r.Set("TotalDue", ll::TVariant(ll::Currency::FromDouble(v.totalDue)));
    r.Set("Paid", ll::TVariant(ll::Currency::FromDouble(v.paid)));
    r.Set("Balance", ll::TVariant(ll::Currency::FromDouble(v.balance)));
    r.Set("PrintBatch", ll::TVariant(false));
    r.Set("Note", ll::TVariant(v.note));
    r.Set("Open", ll::TVariant(v.open));
    r.Set("OrderNumber", ll::TVariant(v.order));
    r.Set("DueDate", ll::TVariant::FromDateTime(v.date + 30));
    r.Set("IsQuote", ll::TVariant(v.isQuote));
  });
  BulkLoad(folder, "Items", invoices * kLinesPerInvoice, [](int k, Row& r) {
    int i = (k - 1) / kLinesPerInvoice + 1, l = (k - 1) % kLinesPerInvoice;
    r.Set("Invoice", ll::TVariant(i));
    r.Set("Item", ll::TVariant(std::string(l ? "P02" : "S01")));
    r.Set("Description", ll::TVariant("Line " + std::to_string(l) + " of invoice " + std::to_string(i)));
    r.Set("Quantity", ll::TVariant(1.0 + l));
    r.Set("Price", ll::TVariant(ll::Currency::FromDouble(2.5 + (i % 40))));
    r.Set("Tax", ll::TVariant(l == 0));
  });
  for (const char* ix : kIndexes) OursExec(folder, ix);
}

Outcome RunOurs(const std::string& folder, const Workload& w) {
  Outcome o;
  auto start = Clock::now();
  try {
    std::vector<std::unique_ptr<ll::TTarnQuery>> qs;
    for (const auto& s : w.steps) {
      qs.push_back(std::make_unique<ll::TTarnQuery>());
      qs.back()->SetDatabaseName(folder);
      qs.back()->SQL().SetText(s.sql);
    }
    size_t runs = w.steps.front().runs.size();
    for (size_t r = 0; r < runs; ++r) {
      for (size_t k = 0; k < w.steps.size(); ++k) {
        ll::TTarnQuery& q = *qs[k];
        OursBind(q, w.steps[k].sql, w.steps[k].runs[r]);
        if (!w.cursor) {
          q.ExecSQL();
          o.rows += q.RowsAffected();
          continue;
        }
        q.Open();
        ll::TField* f = nullptr;
        if (!w.sumColumn.empty()) f = q.FieldByName(w.sumColumn);
        for (q.First(); !q.Eof(); q.Next()) {
          ++o.rows;
          if (f && !f->IsNull()) o.checksum += f->AsFloat();
        }
        q.Close();
      }
    }
  } catch (const std::exception& e) {
    o.ok = false;
    o.error = e.what();
  }
  o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return o;
}

// ---------------------------------------------------------------------------------------------
// Workloads

// `divisor` divides the repetition counts of the repeated workloads.
std::vector<Workload> MakeWorkloads(int invoices, int customers, int divisor) {
  const int lookups = 10000 / divisor, ranges = std::max(1, 100 / divisor);
  const int changes = 2000 / divisor, inserts = 20000 / divisor;
  const std::string x = " x";
  std::vector<Workload> ws;
  auto key = [&](int r) {
    return 1 + static_cast<int>((static_cast<long long>(r) * 48271) % invoices);
  };

  Workload point{"point lookup by Number" + x + std::to_string(lookups), {}, true, "TotalDue", 1.0};
  Step ps{"SELECT * FROM INVOICE WHERE Number = :ID", {}};
  for (int r = 0; r < lookups; ++r) ps.runs.push_back({Int("ID", key(r))});
  point.steps.push_back(ps);
  ws.push_back(point);

  // The statement of every customer: the five aged sums and the statement rows.
  Workload st{
      "statements, every customer (" + std::to_string(customers) + ")", {}, true, "TotalDue", 1.0};
  const std::string base =
      "SELECT SUM(TotalDue) AS TotalDue FROM INVOICE WHERE (IsQuote=False) AND (Balance > 0) AND "
      "(Customer=:CUSTOMER)";
  const char* tails[] = {" AND (InvoiceDate <= :NINETY)",
                         " AND (InvoiceDate BETWEEN :NINETY AND :SIXTY)",
                         " AND (InvoiceDate BETWEEN :SIXTY AND :THIRTY)",
                         " AND (InvoiceDate BETWEEN :THIRTY AND :ZERO)", ""};
  for (const char* t : tails) st.steps.push_back({base + t, {}});
  st.steps.push_back(
      {"SELECT * FROM INVOICE WHERE (IsQuote=False) AND (Balance > 0) AND "
       "(Customer=:CUSTOMER)",
       {}});
  for (int c = 1; c <= customers; ++c) {
    ParamSet p = {Int("CUSTOMER", c), Date("NINETY", kToday - 90), Date("SIXTY", kToday - 60),
                  Date("THIRTY", kToday - 30), Date("ZERO", kToday)};
    for (auto& s : st.steps) s.runs.push_back(p);
  }
  ws.push_back(st);

  Workload review{"invoice list join (open invoices)", {}, true, "Number", 1.0};
  review.steps.push_back(
      {"SELECT * FROM INVOICE\nINNER JOIN CUSTOMERS\n"
       "ON (CUSTOMERS.\"INDEX\" = INVOICE.CUSTOMER) \nLEFT JOIN JOBS\n"
       "ON (JOBS.\"INDEX\" = INVOICE.JOB)\nWHERE (INVOICE.\"Open\" = True)\n"
       "ORDER BY INVOICE.NUMBER",
       {ParamSet{}}});
  ws.push_back(review);

  Workload list{"invoice list (open invoices, all quotes)", {}, true, "Number", 1.0};
  list.steps.push_back(
      {"SELECT * FROM INVOICE WHERE (INVOICE.\"Open\" = True AND "
       "INVOICE.\"IsQuote\" = False) ORDER BY INVOICE.NUMBER",
       {ParamSet{}}});
  list.steps.push_back(
      {"SELECT * FROM INVOICE WHERE (INVOICE.\"IsQuote\" = True) ORDER BY "
       "INVOICE.NUMBER",
       {ParamSet{}}});
  ws.push_back(list);

  Workload between{
      "BETWEEN indexed date + ORDER BY" + x + std::to_string(ranges), {}, true, "TotalDue", 0};
  Step bs{
      "SELECT Number, InvoiceDate, TotalDue FROM INVOICE WHERE InvoiceDate BETWEEN :D1 AND "
      ":D2 ORDER BY InvoiceDate",
      {}};
  for (int r = 0; r < ranges; ++r) {
    double d = kFirstDay + (r * 53) % (kDaySpan - 7);
    bs.runs.push_back({Date("D1", d), Date("D2", d + 6)});
  }
  between.steps.push_back(bs);
  ws.push_back(between);

  Workload group{"GROUP BY Customer, whole table", {}, true, "S", 0};
  group.steps.push_back(
      {"SELECT Customer, COUNT(*) AS N, SUM(TotalDue) AS S FROM INVOICE "
       "GROUP BY Customer",
       {ParamSet{}}});
  ws.push_back(group);

  Workload order{"ORDER BY unindexed column", {}, true, "Balance", 0};
  order.steps.push_back(
      {"SELECT Number, Balance FROM INVOICE ORDER BY Balance DESC, Number", {ParamSet{}}});
  ws.push_back(order);

  Workload update{"UPDATE by key" + x + std::to_string(changes), {}, false, "", 0};
  Step us{"UPDATE INVOICE SET Paid = Paid + 1, Balance = Balance - 1 WHERE Number = :ID", {}};
  for (int r = 0; r < changes; ++r) us.runs.push_back({Int("ID", key(r + 20000))});
  update.steps.push_back(us);
  ws.push_back(update);

  Workload del{"DELETE by key" + x + std::to_string(changes), {}, false, "", 0};
  Step ds{"DELETE FROM INVOICE WHERE Number = :ID", {}};
  for (int r = 0; r < changes; ++r) ds.runs.push_back({Int("ID", invoices - r)});
  del.steps.push_back(ds);
  ws.push_back(del);

  Workload insert{"INSERT single rows" + x + std::to_string(inserts), {}, false, "", 0};
  Step is{
      "INSERT INTO ITEMS (Invoice, Item, Description, Quantity, Price, Tax) VALUES "
      "(:INV, :ITEM, :DESCR, :QTY, :PRICE, :TAX)",
      {}};
  for (int r = 0; r < inserts; ++r)
    is.runs.push_back({Int("INV", key(r)), Text("ITEM", "S0" + std::to_string(r % 10)),
                       Text("DESCR", "Added line " + std::to_string(r)), Float("QTY", 1 + r % 7),
                       Float("PRICE", 3.25 + r % 30), Bool("TAX", r % 2 == 0)});
  insert.steps.push_back(is);
  ws.push_back(insert);
  return ws;
}

}  // namespace

const char kUsage[] =
    "Usage: sql_vs_sqlite [--invoices N] [--customers C] [--divisor D] [--keep DIR]\n"
    "                     [--only TEXT] [--no-hold] [--cold] [--posts N]\n"
    "Loads the same invoices, customers, jobs and lines into our engine and into SQLite and\n"
    "times the program's statements on both. --keep DIR keeps the databases in DIR (a new or\n"
    "empty folder, or one an earlier run kept); --only runs the workloads whose name holds\n"
    "TEXT. --posts N also times N record-by-record posts of invoice lines through a table\n"
    "component (ours only).\n"
    "\n"
    "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";

int main(int argc, char** argv) {
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "sql_vs_sqlite", kUsage)) return ll::cli::kExitOk;
  int invoices = 100000;
  int customers = 0;
  int divisor = 1;
  std::string keep, only;
  bool hold = true, cold = false;
  int posts = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--invoices" && i + 1 < argc)
      invoices = std::atoi(argv[++i]);
    else if (a == "--customers" && i + 1 < argc)
      customers = std::atoi(argv[++i]);
    else if (a == "--divisor" && i + 1 < argc)
      divisor = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--only" && i + 1 < argc)
      only = argv[++i];
    else if (a == "--posts" && i + 1 < argc)
      posts = std::max(0, std::atoi(argv[++i]));
    else if (a == "--no-hold")
      hold = false;
    else if (a == "--cold")
      cold = true;
    else
      return ll::cli::UsageError("sql_vs_sqlite", "unknown argument " + a);
  }
  if (!keep.empty()) {
    // The folder is emptied first: only one that holds nothing but an earlier run's databases.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(keep, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (name != "tarn" && name != "invoices.sqlite")
        return ll::cli::Failure("sql_vs_sqlite", "--keep " + keep +
                                                     " holds other files; give a new or empty folder");
    }
  }
  if (invoices < 2100) invoices = 2100;
  if (customers <= 0) customers = std::max(10, invoices / 500);

  std::string root = keep.empty() ? (std::filesystem::temp_directory_path() /
                                     ("sql_vs_sqlite_" + std::to_string(::getpid())))
                                        .string()
                                  : keep;
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/tarn");
  std::string folder = std::filesystem::absolute(root + "/tarn").string();
  std::string sqliteFile = root + "/invoices.sqlite";

  ll::sql::InstallSqlEngine();
  // Connected components for the folder and for the memory database that holds result tables,
  // as the application keeps its database component connected.
  ll::TTarnDatabase database, memory;
  database.SetDatabaseName(folder);
  database.Open();
  memory.SetDatabaseName("MEMORY");
  memory.Open();

  std::printf("%d invoices, %d customers, %d jobs, %d invoice lines\n", invoices, customers,
              customers * kJobsPerCustomer, invoices * kLinesPerInvoice);
  auto t0 = Clock::now();
  try {
    LoadOurs(folder, invoices, customers);
  } catch (const std::exception& e) {
    return ll::cli::Failure("sql_vs_sqlite", std::string("loading our database failed: ") + e.what());
  }
  double loadOurs = std::chrono::duration<double>(Clock::now() - t0).count();
  sqlite3* db = nullptr;
  if (sqlite3_open(sqliteFile.c_str(), &db) != SQLITE_OK) return 1;
  SqliteExec(db,
             "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
             "PRAGMA cache_size=-1000000;");
  t0 = Clock::now();
  LoadSqlite(db, invoices, customers);
  double loadSqlite = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf(
      "load (not in the mean): ours %.2f s (bulk load), SQLite %.2f s (one transaction)\n\n",
      loadOurs, loadSqlite);

  // The application keeps every table open on its data module while it runs, so statements
  // find the tables' data managers loaded; --no-hold measures statements that open and close
  // the table files themselves.
  std::vector<std::unique_ptr<ll::TTarnTable>> held;
  if (hold) {
    for (const char* name : {"Customers", "Jobs", "Invoice", "Items"}) {
      held.push_back(std::make_unique<ll::TTarnTable>());
      held.back()->SetDatabaseName(folder);
      held.back()->SetTableName(name);
      held.back()->Open();
      // SQLite starts the workloads with every page in its cache (it loaded them in this
      // connection, with a cache larger than the file); ours starts equally warm: each record
      // and index list read once. --cold leaves our caches empty, so the first workloads also
      // pay for reading the tables.
      if (!cold) {
        ll::TTarnDataManager* dm = held.back()->Cursor().dm;
        for (int r = 0; r < dm->RecordCount(); ++r) dm->Record(r);
        for (int i = 0; i < dm->IndexCount(); ++i) dm->IndexList(i);
      }
    }
  }
  std::printf("tables %s during the workloads%s\n\n", hold ? "held open" : "not held open",
              hold && !cold ? ", their records and index lists read once before" : "");

  std::printf("%-44s %10s %10s %8s %8s  %s\n", "workload", "ours ms", "SQLite ms", "ratio",
              "target", "rows / check");
  double logSum = 0;
  int counted = 0;
  // Each engine runs the chosen workloads in sequence, ours first and then SQLite, so each
  // workload follows that engine's own previous workload, as in a program using it alone.
  // Interleaved, a workload of ours would start on processor caches that SQLite's previous
  // workload (minutes of scanning at 300,000 invoices) had just filled, while SQLite's would
  // start on its own.
  std::vector<Workload> chosen;
  for (const auto& w : MakeWorkloads(invoices, customers, divisor)) {
    if (!only.empty()) {
      bool wanted = false;
      size_t start = 0;
      while (start <= only.size()) {
        size_t end = std::min(only.find(',', start), only.size());
        std::string part = only.substr(start, end - start);
        if (!part.empty() && w.name.find(part) != std::string::npos) wanted = true;
        start = end + 1;
      }
      if (!wanted) continue;
    }
    chosen.push_back(w);
  }
  std::vector<Outcome> oursDone, liteDone;
  for (const auto& w : chosen) oursDone.push_back(RunOurs(folder, w));
  for (const auto& w : chosen) liteDone.push_back(RunSqlite(db, w));
  for (size_t k = 0; k < chosen.size(); ++k) {
    const Workload& w = chosen[k];
    const Outcome& ours = oursDone[k];
    const Outcome& lite = liteDone[k];
    if (!lite.ok) {
      std::printf("%-44s SQLite failed: %s\n", w.name.c_str(), lite.error.c_str());
      continue;
    }
    if (!ours.ok) {
      std::printf("%-44s left out: our engine failed: %s\n", w.name.c_str(), ours.error.c_str());
      continue;
    }
    double ratio = ours.seconds / lite.seconds;
    logSum += std::log(ratio);
    ++counted;
    char target[16] = "";
    if (w.target > 0)
      std::snprintf(target, sizeof target, "%s%.1f", ratio <= w.target ? "ok<=" : "MISS>",
                    w.target);
    bool same = ours.rows == lite.rows &&
                std::fabs(ours.checksum - lite.checksum) <= 1e-6 * (1 + std::fabs(lite.checksum));
    char check[96];
    if (same)
      std::snprintf(check, sizeof check, "%lld rows, same", lite.rows);
    else
      std::snprintf(check, sizeof check,
                    "DIFFER: ours %lld rows sum %.2f, SQLite %lld rows sum %.2f", ours.rows,
                    ours.checksum, lite.rows, lite.checksum);
    std::printf("%-44s %10.1f %10.1f %8.2f %8s  %s\n", w.name.c_str(), ours.seconds * 1e3,
                lite.seconds * 1e3, ratio, target, check);
    std::fflush(stdout);
  }
  if (counted) {
    double geo = std::exp(logSum / counted);
    std::printf("\ngeometric mean of %d ratios: %.2f  (target <= 2.0: %s)\n", counted, geo,
                geo <= 2.0 ? "ok" : "MISSED");
  }
  if (posts > 0) {
    ll::TTarnTable lines;
    lines.SetDatabaseName(folder);
    lines.SetTableName("Items");
    lines.SetIndexName("Item2Invoice");
    lines.Open();
    lines.First();
    int before = lines.RecordCount();
    auto start = Clock::now();
    for (int k = 0; k < posts; ++k) {
      lines.Append();
      lines.FieldByName("Invoice")->SetAsInteger(1 + (k * 7919) % invoices);
      lines.FieldByName("Item")->SetAsString("P0" + std::to_string(k % 10));
      lines.FieldByName("Description")->SetAsString("Posted line " + std::to_string(k));
      lines.FieldByName("Quantity")->SetAsFloat(1 + k % 3);
      lines.FieldByName("Price")->SetAsFloat(4.5);
      lines.Post();
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("\ndataset posts into Items (%d lines before): %d posts, %.1f us per post\n",
                before, posts, s * 1e6 / posts);
    lines.Close();
  }
  sqlite3_close(db);
  for (auto& t : held) t->Close();
  memory.Close();
  database.Close();
  if (keep.empty()) std::filesystem::remove_all(root);
  return 0;
}
