// table_bench: the same work through the table engine and through SQLite, with the ratio of the
// times (engine / SQLite) per workload.
//
//   append     100,000 Invoice-shaped records, one operation each (unique check included)
//   lookup     100,000 lookups on the unique Number key, reading Total
//   detail     the lines of 10,000 invoices through an index range on the invoice number
//   open       cold open of the 100,000-record table and one lookup
//   restruct   rebuilding the table with three more currency fields
//   memo       appends to an Items table with a memo field: cost per record as it grows
//
// Both sides work on files in one scratch folder (the engine through its folder file system;
// SQLite with journal_mode=OFF, synchronous=OFF, exclusive locking and a cache larger than the
// file). Usage: table_bench [--records N] [--memo-full] [--dir DIR] (see --help)
#include <unistd.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/command_line.h"
#include "engine/container/disk_file_system.h"
#include "engine/index/data_manager.h"
#include "engine/index/restructure.h"

using namespace ll;
using Clock = std::chrono::steady_clock;

namespace {

// Runs f once and returns the elapsed time in seconds from the steady clock, which only moves
// forward, so wall-clock adjustments during a run cannot distort a measurement.
double Seconds(const std::function<void()>& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Any failing statement prints SQLite's message and the SQL text, then ends the process with
// status 1, so every later step can assume the schema and data it needs exist.
void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", err, sql);
    std::exit(1);
  }
}

sqlite3* OpenSqlite(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::exit(1);
  Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
           "PRAGMA cache_size=-400000;");
  return db;
}

// A length of -1 makes SQLite read the SQL up to its terminating NUL; a statement that fails to
// compile ends the process.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  return st;
}

// The order here fixes the field positions FillInvoice writes to (Number 0, Total 6, Note 15 and
// so on), and the autoinc Index sits last, so the restructure step can append its three new fields
// after it without moving any of these positions.
std::vector<TFieldDef> InvoiceFields() {
  using T = TFieldType;
  return {{"Number", T::ftInteger, 0, true}, {"Customer", T::ftInteger, 0, true},
          {"Job", T::ftInteger},              {"InvoiceDate", T::ftDate},
          {"Month", T::ftString, 10},         {"JobType", T::ftString, 10},
          {"Total", T::ftCurrency},           {"Tax", T::ftCurrency},
          {"TotalDue", T::ftCurrency},        {"Paid", T::ftCurrency},
          {"PayDate", T::ftDate},             {"PayType", T::ftString, 10},
          {"PayInfo", T::ftString, 20},       {"Balance", T::ftCurrency},
          {"PrintBatch", T::ftBoolean},       {"Note", T::ftString, 64},
          {"Open", T::ftBoolean},             {"OrderNumber", T::ftString, 16},
          {"DueDate", T::ftDate},             {"IsQuote", T::ftBoolean},
          {"Index", T::ftAutoInc}};
}

// Idx is SQLite's rowid alias, standing in for the engine's autoinc Index, and the unique index on
// Number mirrors InvoiceIndex, so both sides check uniqueness on every append; the restructure
// step's SELECT * depends on this column order.
const char* kSqliteInvoice =
    "CREATE TABLE Invoice(Idx INTEGER PRIMARY KEY, Number INTEGER NOT NULL, Customer INTEGER NOT "
    "NULL, Job INTEGER, InvoiceDate INTEGER, Month TEXT, JobType TEXT, Total REAL, Tax REAL, "
    "TotalDue REAL, Paid REAL, PayDate INTEGER, PayType TEXT, PayInfo TEXT, Balance REAL, "
    "PrintBatch INTEGER, Note TEXT, Open INTEGER, OrderNumber TEXT, DueDate INTEGER, IsQuote "
    "INTEGER); CREATE UNIQUE INDEX InvoiceIndex ON Invoice(Number);";

// A deterministic permutation of the invoice numbers, so lookups jump around.
int NumberAt(int i, int n) { return int((int64_t(i) * 7919) % n) + 1; }

// target is the largest engine/SQLite time ratio the workload may have before the report marks it
// OVER.
struct Result {
  const char* name;
  double engine, sqlite, target;
};

// Every value is derived from number so the SQLite binds can reproduce the same row; for number
// 1000: Customer 0 (1000 % 500), Job 100, InvoiceDate 738000 + 200, Total 1250, Tax 125, TotalDue
// 1375.
void FillInvoice(const TRecordLayout& l, uint8_t* rec, int number) {
  l.SetValue(rec, 0, int64_t(number));
  l.SetValue(rec, 1, int64_t(number % 500));
  l.SetValue(rec, 2, int64_t(number % 900));
  l.SetValue(rec, 3, TDateValue{738000 + number % 400});
  l.SetValue(rec, 4, std::string("March"));
  // Positions 5, 10, 11, 12 and 20 are not set and keep whatever NewRecord put there.
  l.SetValue(rec, 6, number * 1.25);
  l.SetValue(rec, 7, number * 0.125);
  l.SetValue(rec, 8, number * 1.375);
  l.SetValue(rec, 9, 0.0);
  l.SetValue(rec, 13, number * 1.375);
  l.SetValue(rec, 14, false);
  l.SetValue(rec, 15, std::string("Thank you for your business"));
  l.SetValue(rec, 16, true);
  l.SetValue(rec, 17, "PO-" + std::to_string(number));
  l.SetValue(rec, 18, TDateValue{738030 + number % 400});
  l.SetValue(rec, 19, false);
}

}  // namespace

// The workloads run in a fixed order; the cold-open, restructure and memo steps read or rebuild
// tables that the earlier steps created and filled.
int main(int argc, char** argv) {
  static const char kUsage[] =
      "Usage: table_bench [--records N] [--memo-full] [--dir DIR]\n"
      "Appends, reads, updates and deletes N records (default 100000) of an invoice-like table\n"
      "through the table layer and through SQLite, and compares them. The work files go to a\n"
      "folder of their own inside DIR (default the temporary folder), removed afterwards.\n"
      "\n"
      "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";
  // When this reports that it answered --help or --version, the program exits with success before
  // touching the file system.
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "table_bench", kUsage)) return ll::cli::kExitOk;
  int records = 100000;
  bool memoFull = false;
  std::string base = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A flag that needs a value but comes last on the line falls through to the unknown-argument
    // error.
    if (a == "--records" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      // *end != 0 rejects trailing text such as "100k"; an empty argument parses as 0 and fails
      // the n < 1 test.
      if (*end != 0 || n < 1 || n > 100000000)
        return ll::cli::UsageError("table_bench", "--records needs a number from 1 to 100000000");
      records = static_cast<int>(n);
    } else if (a == "--memo-full") {
      memoFull = true;
    } else if (a == "--dir" && i + 1 < argc) {
      base = argv[++i];
    } else {
      return ll::cli::UsageError("table_bench", "unknown argument " + a);
    }
  }
  // A folder of our own: what DIR already holds is never touched.
  std::string dir =
      (std::filesystem::path(base) / ("ll_table_bench_" + std::to_string(::getpid()))).string();
  {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    std::filesystem::create_directories(dir, ec);
    if (ec) return ll::cli::Failure("table_bench", "cannot create " + dir + ": " + ec.message());
  }
  // The engine's table files resolve inside dir, next to bench.sqlite.
  TDiskPlainFileSystem fs(dir);
  std::string sqliteFile = dir + "/bench.sqlite";
  std::vector<Result> results;

  // ---- append ----
  TCreateTableParams invoice;
  invoice.fields = InvoiceFields();
  // The unique flag makes every InsertRecord check Number against the index, matching SQLite's
  // unique index.
  invoice.indexes = {{"InvoiceIndex", "Number", "", "", kIxUnique}};
  TTarnDataManager::CreateTable(fs, "Invoice", invoice);
  auto dm = std::make_unique<TTarnDataManager>(fs, "Invoice");
  if (!dm->OpenTable({}).Ok()) return 1;
  // One InsertRecord per record with no batching; the SQLite side below likewise uses no explicit
  // transaction, so each step commits on its own.
  double eAppend = Seconds([&] {
    for (int i = 1; i <= records; ++i) {
      std::vector<uint8_t> rec = dm->NewRecord();
      FillInvoice(dm->Layout(), rec.data(), i);
      dm->InsertRecord(rec);
    }
  });
  sqlite3* db = OpenSqlite(sqliteFile);
  Exec(db, kSqliteInvoice);
  double sAppend = Seconds([&] {
    sqlite3_stmt* st = Prepare(db,
        "INSERT INTO Invoice(Number,Customer,Job,InvoiceDate,Month,Total,Tax,TotalDue,Paid,"
        "Balance,PrintBatch,Note,Open,OrderNumber,DueDate,IsQuote) "
        "VALUES(?,?,?,?,'March',?,?,?,0,?,0,'Thank you for your business',1,?,?,0)");
    for (int i = 1; i <= records; ++i) {
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_int(st, 2, i % 500);
      sqlite3_bind_int(st, 3, i % 900);
      sqlite3_bind_int(st, 4, 738000 + i % 400);
      sqlite3_bind_double(st, 5, i * 1.25);
      sqlite3_bind_double(st, 6, i * 0.125);
      sqlite3_bind_double(st, 7, i * 1.375);
      sqlite3_bind_double(st, 8, i * 1.375);
      std::string po = "PO-" + std::to_string(i);
      // SQLITE_TRANSIENT makes SQLite copy the text, since po is destroyed at the end of each
      // iteration.
      sqlite3_bind_text(st, 9, po.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 10, 738030 + i % 400);
      if (sqlite3_step(st) != SQLITE_DONE) std::exit(1);
      // Reset lets the statement run again; every placeholder is rebound in the next iteration.
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  });
  results.push_back({"append", eAppend, sAppend, 2.0});

  // ---- lookups ----
  double checkE = 0, checkS = 0;
  // The index number from FindIndex is what KeySearch, RecordAt and the other index calls take.
  int byNumber = dm->FindIndex("InvoiceIndex");
  double eLookup = Seconds([&] {
    // One key buffer is reused; only field 0 is set, and the key-field count of 1 makes the search
    // compare Number alone.
    std::vector<uint8_t> key = dm->NewRecord();
    for (int i = 0; i < records; ++i) {
      dm->Layout().SetValue(key.data(), 0, int64_t(NumberAt(i, records)));
      int pos = dm->KeySearch(byNumber, key.data(), 1, TSearchMode::smExact);
      // KeySearch yields a position in index order, and RecordAt turns that position into the
      // record handed to Record.
      const uint8_t* rec = dm->Record(dm->RecordAt(byNumber, pos));
      checkE += std::get<double>(dm->Layout().GetValue(rec, 6));
    }
  });
  double sLookup = Seconds([&] {
    sqlite3_stmt* st = Prepare(db, "SELECT Total FROM Invoice WHERE Number=?");
    for (int i = 0; i < records; ++i) {
      sqlite3_bind_int(st, 1, NumberAt(i, records));
      // Both loops add the same Totals in the same NumberAt order, so equal row sets give exactly
      // equal sums and the != test below can compare doubles directly.
      if (sqlite3_step(st) == SQLITE_ROW) checkS += sqlite3_column_double(st, 0);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  });
  // A mismatch is only reported; the timings are still recorded and the exit status is unaffected.
  if (checkE != checkS) std::fprintf(stderr, "lookup results differ: %f %f\n", checkE, checkS);
  results.push_back({"lookup", eLookup, sLookup, 1.0});

  // ---- master-detail ----
  const int invoices = 10000, linesPer = 5;
  TCreateTableParams items;
  // In the SetValue calls below, position 0 is Invoice, 2 Quantity and 3 Price, so the positions
  // used skip the leading autoinc Index.
  items.fields = {{"Index", TFieldType::ftAutoInc}, {"Invoice", TFieldType::ftInteger, 0, true},
                  {"Item", TFieldType::ftString, 5}, {"Quantity", TFieldType::ftFloat},
                  {"Price", TFieldType::ftCurrency}, {"Tax", TFieldType::ftBoolean}};
  // The compound key Invoice then Index, with flag 0 for non-unique, matches SQLite's (Invoice,
  // Idx) index, which can also serve the ORDER BY Idx in the query below.
  items.indexes = {{"Item2Invoice", "Invoice;Index", "", "", 0}};
  TTarnDataManager::CreateTable(fs, "Lines", items);
  TTarnDataManager lines(fs, "Lines");
  if (!lines.OpenTable({}).Ok()) return 1;
  Exec(db, "CREATE TABLE Lines(Idx INTEGER PRIMARY KEY, Invoice INTEGER NOT NULL, Item TEXT, "
           "Quantity REAL, Price REAL, Tax INTEGER); CREATE INDEX Item2Invoice ON Lines(Invoice, Idx);");
  {
    // Lines arrive interleaved across invoices, as they do when invoices are edited over time.
    Exec(db, "BEGIN");
    // This untimed load runs inside one transaction on the SQLite side and appends each line to
    // both stores from the same loop.
    sqlite3_stmt* st = Prepare(db, "INSERT INTO Lines(Invoice,Item,Quantity,Price,Tax) VALUES(?,'SVC1',?,?,1)");
    // With k outside and inv inside, the five lines of one invoice lie 10,000 records apart in
    // insertion order.
    for (int k = 0; k < linesPer; ++k) {
      for (int inv = 1; inv <= invoices; ++inv) {
        std::vector<uint8_t> rec = lines.NewRecord();
        lines.Layout().SetValue(rec.data(), 0, int64_t(inv));
        lines.Layout().SetValue(rec.data(), 1, std::string("SVC1"));
        lines.Layout().SetValue(rec.data(), 2, double(k + 1));
        lines.Layout().SetValue(rec.data(), 3, inv * 0.5);
        lines.Layout().SetValue(rec.data(), 4, true);
        lines.AppendRecord(rec.data());
        sqlite3_bind_int(st, 1, inv);
        sqlite3_bind_double(st, 2, k + 1);
        sqlite3_bind_double(st, 3, inv * 0.5);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
  }
  double sumE = 0, sumS = 0;
  int item2 = lines.FindIndex("Item2Invoice");
  double eDetail = Seconds([&] {
    std::vector<uint8_t> key = lines.NewRecord();
    // The entry list is taken once; positions from LowerBound and UpperBound index straight into
    // it.
    const auto& list = lines.IndexList(item2);
    for (int i = 0; i < invoices; ++i) {
      lines.Layout().SetValue(key.data(), 0, int64_t(NumberAt(i, invoices)));
      // [from, to) covers the entries whose Invoice equals the key, five per invoice here.
      int from = lines.LowerBound(item2, key.data(), 1), to = lines.UpperBound(item2, key.data(), 1);
      for (int p = from; p < to; ++p) {
        const uint8_t* rec = lines.Record(list[size_t(p)]);
        // For invoice 3: Price is 1.5 and Quantities are 1 to 5, so it adds 15 × 1.5 = 22.5.
        sumE += std::get<double>(lines.Layout().GetValue(rec, 2)) *
                std::get<double>(lines.Layout().GetValue(rec, 3));
      }
    }
  });
  double sDetail = Seconds([&] {
    // ORDER BY Idx returns lines in the same order as the Invoice;Index key, so both sums add in
    // the same order and can match exactly.
    sqlite3_stmt* st = Prepare(db, "SELECT Quantity, Price FROM Lines WHERE Invoice=? ORDER BY Idx");
    for (int i = 0; i < invoices; ++i) {
      sqlite3_bind_int(st, 1, NumberAt(i, invoices));
      while (sqlite3_step(st) == SQLITE_ROW)
        sumS += sqlite3_column_double(st, 0) * sqlite3_column_double(st, 1);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  });
  if (sumE != sumS) std::fprintf(stderr, "detail results differ: %f %f\n", sumE, sumS);
  results.push_back({"detail", eDetail, sDetail, 1.0});
  lines.CloseTable();

  // ---- cold open ----
  dm->CloseTable();
  // Destroying the manager leaves no engine object holding the Invoice table, so every timed open
  // starts from the files.
  dm.reset();
  // Closing drops this connection's page cache, so each timed SQLite open also starts from the
  // file.
  sqlite3_close(db);
  // Each open side is repeated 20 times and the total divided by 20, giving the average cost of
  // one open.
  const int opens = 20;
  double eOpen = Seconds([&] {
    for (int i = 0; i < opens; ++i) {
      // A new manager per iteration, destroyed at the end of the loop body.
      TTarnDataManager t(fs, "Invoice");
      if (!t.OpenTable({}).Ok()) std::exit(1);
      std::vector<uint8_t> key = t.NewRecord();
      // With the default 100,000 records this looks up Number 50,000.
      t.Layout().SetValue(key.data(), 0, int64_t(records / 2));
      checkE = t.KeySearch(t.FindIndex("InvoiceIndex"), key.data(), 1, TSearchMode::smExact);
    }
  }) / opens;
  double sOpen = Seconds([&] {
    for (int i = 0; i < opens; ++i) {
      sqlite3* d = OpenSqlite(sqliteFile);
      sqlite3_stmt* st = Prepare(d, "SELECT Total FROM Invoice WHERE Number=?");
      sqlite3_bind_int(st, 1, records / 2);
      sqlite3_step(st);
      sqlite3_finalize(st);
      sqlite3_close(d);
    }
  }) / opens;
  results.push_back({"open", eOpen, sOpen, 2.0});

  // ---- restructure: three more currency fields ----
  TRestructureParams rp;
  // The new field list is the original one plus three currency fields at the end; the index
  // definition is reused unchanged.
  rp.fields = InvoiceFields();
  for (const char* f : {"Discount", "Deposit", "Shipping"}) rp.fields.push_back({f, TFieldType::ftCurrency});
  rp.indexes = invoice.indexes;
  double eRestructure = Seconds([&] { RestructureTable(fs, "Invoice", rp); });
  // Reopened because the connection was closed before the cold-open step.
  db = OpenSqlite(sqliteFile);
  double sRestructure = Seconds([&] {
    // The three new columns are filled with NULL; SELECT * works only because Invoice2 lists the
    // old columns in Invoice's order, and the unique index is rebuilt after the copy, all inside
    // one transaction.
    Exec(db, "BEGIN;"
             "CREATE TABLE Invoice2(Idx INTEGER PRIMARY KEY, Number INTEGER NOT NULL, Customer "
             "INTEGER NOT NULL, Job INTEGER, InvoiceDate INTEGER, Month TEXT, JobType TEXT, Total "
             "REAL, Tax REAL, TotalDue REAL, Paid REAL, PayDate INTEGER, PayType TEXT, PayInfo "
             "TEXT, Balance REAL, PrintBatch INTEGER, Note TEXT, Open INTEGER, OrderNumber TEXT, "
             "DueDate INTEGER, IsQuote INTEGER, Discount REAL, Deposit REAL, Shipping REAL);"
             "INSERT INTO Invoice2 SELECT *, NULL, NULL, NULL FROM Invoice;"
             "DROP TABLE Invoice; ALTER TABLE Invoice2 RENAME TO Invoice;"
             "CREATE UNIQUE INDEX InvoiceIndex ON Invoice(Number); COMMIT;");
  });
  sqlite3_close(db);
  results.push_back({"restruct", eRestructure, sRestructure, 2.0});

  // The ratio is engine time over SQLite time, marked ok when it is at or below the workload's
  // target.
  std::printf("%-10s %12s %12s %8s %8s\n", "workload", "engine s", "sqlite s", "ratio", "target");
  for (const auto& r : results)
    std::printf("%-10s %12.4f %12.4f %8.2f %8.1f %s\n", r.name, r.engine, r.sqlite,
                r.engine / r.sqlite, r.target, r.engine / r.sqlite <= r.target ? "ok" : "OVER");

  // ---- memo appends: cost per record as the table grows ----
  TCreateTableParams memo;
  // Description is the memo field; it is not set through SetValue but passed to AppendRecord as a
  // position and text pair.
  memo.fields = {{"Index", TFieldType::ftAutoInc}, {"Invoice", TFieldType::ftInteger, 0, true},
                 {"Item", TFieldType::ftString, 5}, {"Description", TFieldType::ftMemo},
                 {"Quantity", TFieldType::ftFloat}, {"Price", TFieldType::ftCurrency},
                 {"Tax", TFieldType::ftBoolean}};
  memo.indexes = {{"Item2Invoice", "Invoice;Index", "", "", 0}};
  // i / 4 + 1 gives four lines per invoice: i 0 to 3 go to invoice 1, i 4 to invoice 2.
  auto appendLines = [&](TTarnDataManager& t, int count) {
    for (int i = 0; i < count; ++i) {
      std::vector<uint8_t> rec = t.NewRecord();
      t.Layout().SetValue(rec.data(), 0, int64_t(i / 4 + 1));
      t.Layout().SetValue(rec.data(), 1, std::string("SVC1"));
      t.Layout().SetValue(rec.data(), 3, 1.0);
      t.Layout().SetValue(rec.data(), 4, 99.5);
      std::string text = "Labour on site, line " + std::to_string(i);
      t.AppendRecord(rec.data(), {{2, text}});
    }
  };
  std::printf("\nmemo appends (Items with Description memo), microseconds per record:\n");
  std::printf("%-34s %12s\n", "table size when appending", "us/record");
  // The sizes ascend, so the first size above --records ends the loop; the default of 100,000 runs
  // all five.
  for (int size : {0, 1000, 10000, 30000, 100000}) {
    if (size > records) break;
    TTarnDataManager::CreateTable(fs, "Items", memo);
    TTarnDataManager t(fs, "Items");
    if (!t.OpenTable({}).Ok()) return 1;
    if (size > 0) {
      // Filled in bulk: the blob index is written once at the end.
      t.Storage().SetBulkLoad(true);
      appendLines(t, size);
      t.Storage().SetBulkLoad(false);
      // Flushed after bulk mode ends, so the timed window starts from the pre-filled table written
      // out.
      t.Flush();
    }
    const int window = 500;
    // Only the 500-record window is timed; at 0.01 s this prints 20.0 us per record.
    double s = Seconds([&] { appendLines(t, window); });
    std::printf("%-34d %12.1f\n", size, s / window * 1e6);
  }
  for (int total : {10000, 100000}) {
    // The 100,000-line run happens only with --memo-full.
    if (total > 10000 && !memoFull) {
      std::printf("appending %d lines one operation each: skipped (takes minutes; --memo-full)\n", total);
      continue;
    }
    TTarnDataManager::CreateTable(fs, "Items", memo);
    TTarnDataManager t(fs, "Items");
    if (!t.OpenTable({}).Ok()) return 1;
    double s = Seconds([&] { appendLines(t, total); });
    std::printf("appending %d lines one operation each: %.2f s (%.1f us/record)\n", total, s,
                s / total * 1e6);
  }
  // Removes the scratch folder with every table and the SQLite file the run wrote.
  std::filesystem::remove_all(dir);
  return 0;
}
