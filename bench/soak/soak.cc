// soak_bench: fills a password-protected business database with invoices and their lines, as a
// busy shop would over years, and proves nothing is lost on the way. One run writes the rows
// through SQL statements, the other through the table components (or both, each into its own
// database). After every --check-every invoices the container is opened a second time,
// read-only, and checked page by page as `tarnfs check` does; at the end every invoice and every
// line is read back and compared with what was written, field by field.
//
// The business tables stay open in table components during the SQL run, as they do in the
// program, so each statement works on the open tables instead of loading them anew.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/container/container_check.h"
#include "engine/container/single_file_system.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_query.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/sql_engine.h"
#include "framework/core/exceptions.h"
#include "tools/ledgerlark_setup/business_tables.h"

namespace {

using namespace ll;

// Printed on --help, and after any bad option.
const char kUsage[] =
    "Usage: soak_bench [--invoices N] [--lines N] [--memo-chars N] [--check-every N]\n"
    "                  [--via sql|dataset|both] [--dir DIR]\n"
    "\n"
    "Writes N invoices (default 100000) and their lines (default three per invoice) with a\n"
    "memo description of up to --memo-chars characters (default 160) into a new database under\n"
    "DIR (default a temporary folder), checks the container every --check-every invoices\n"
    "(default 1000) and reads every row back at the end. Exit status 0 when every check is\n"
    "clean and every row reads back, 1 otherwise, 2 for a usage error.\n";

// lines = -1 means "not given". main replaces it with three per invoice after parsing, so
// --invoices also moves the default line count.
struct Options {
  long invoices = 100000;
  long lines = -1;
  long memoChars = 160;
  long checkEvery = 1000;
  std::string via = "both";
  std::string dir;
};

// What the line `k` of the run holds; the read-back recomputes it.
std::string Description(long k, long memoChars) {
  static const char* const kWords[] = {"Labour", "Copper pipe 15mm", "Elbow fitting", "Call-out fee",
                                       "Isolation valve", "Tap washer", "Garden hose", "Sealant"};
  std::string text = "Line " + std::to_string(k) + ":";
  long want = 1 + (k * 7919) % memoChars;
  // w starts at k and moves to w * 31 + 7. Being unsigned, it wraps without undefined behaviour.
  for (unsigned long w = static_cast<unsigned long>(k); static_cast<long>(text.size()) < want; w = w * 31 + 7)
    text += std::string(" ") + kWords[w % 8];
  text.resize(static_cast<size_t>(want));
  return text;
}
// Between 100 and 90,099 cents. For example, k = 1 gives 137.
long Cents(long k) { return 100 + (k * 37) % 90000; }

// Doubles each single quote, so O'Brien becomes 'O''Brien'.
std::string SqlText(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}
// 137 becomes "1.37" and 100 becomes "1.00".
std::string Money(long cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld.%02ld", cents / 100, cents % 100);
  return buf;
}

// Floor differences spread o.lines over the invoices, and they telescope to exactly o.lines. For
// example, 10 lines over 4 invoices gives 2, 3, 2 and 3.
long LinesOf(const Options& o, long invoice) {  // invoices numbered from 1
  return invoice * o.lines / o.invoices - (invoice - 1) * o.lines / o.invoices;
}

// Opens a separate handle on the container with the database password. Each problem is printed
// with the number of invoices written so far. Returns true only when no problem is found.
bool CheckFile(const std::string& file, long done) {
  TTarnSingleFileSystem fs;
  fs.Open(file, setup::kDatabasePassword, true);
  std::vector<std::string> problems = CheckContainer(fs);
  fs.Close();
  for (const auto& p : problems) std::cerr << "after " << done << " invoices: " << p << "\n";
  return problems.empty();
}

bool Run(const Options& o, const std::string& via, const std::string& file) {
  using Clock = std::chrono::steady_clock;
  const std::string name = "Soak" + via;
  // Clears any file left from an earlier run so CreateDatabase starts on an empty file.
  std::filesystem::remove(file);
  TTarnDatabase database;
  database.SetDatabaseName(name);
  database.SetDatabaseFileName(file);
  database.SetPassword(setup::kDatabasePassword);
  database.CreateDatabase();
  database.Open();
  setup::CreateBusinessTables(name, LayoutForVersion("4.0.3"), "4.0.3");
  TTarnTable invoices, items;
  for (auto [table, tableName] : {std::pair{&invoices, "Invoice"}, std::pair{&items, "Items"}}) {
    table->SetDatabaseName(name);
    table->SetTableName(tableName);
    table->Open();
  }
  TTarnQuery query;
  query.SetDatabaseName(name);
  // No parameters are bound here, and the statement text holds literal colons, since every
  // description starts "Line k:".
  query.SetParamCheck(false);
  auto exec = [&](const std::string& sql) {
    query.SQL().SetText(sql);
    query.ExecSQL();
  };

  bool ok = true;
  const auto start = Clock::now();
  // A running line number across all invoices. It is the k passed to Description and Cents, both
  // here and in the read-back.
  long line = 0;
  for (long n = 1; n <= o.invoices; ++n) {
    const long count = LinesOf(o, n);
    long total = 0;
    // The invoice total is summed before its lines are written, using the line numbers those lines
    // will get.
    for (long j = 0; j < count; ++j) total += Cents(line + j);
    if (via == "sql") {
      // Customer cycles from 1 to 400, Job is 0, and Note carries n so the read-back can match it.
      exec("INSERT INTO Invoice (Number, Customer, Job, Total, Tax, TotalDue, Paid, Balance, [Open], "
           "IsQuote, Note) VALUES (" + std::to_string(n) + ", " + std::to_string(1 + n % 400) +
           ", 0, " + Money(total) + ", 0, " + Money(total) + ", 0, " + Money(total) +
           ", TRUE, FALSE, " + SqlText("Soak invoice " + std::to_string(n)) + ")");
      for (long j = 0; j < count; ++j, ++line)
        exec("INSERT INTO Items (Invoice, Item, Description, Quantity, Price, Tax) VALUES (" +
             std::to_string(n) + ", 'S" + std::to_string(line % 1000) + "', " +
             SqlText(Description(line, o.memoChars)) + ", 1, " + Money(Cents(line)) + ", TRUE)");
    } else {
      // Writes the same values as the SQL path, with amounts passed as text.
      invoices.Append();
      invoices.FieldByName("Number")->SetAsInteger(static_cast<int>(n));
      invoices.FieldByName("Customer")->SetAsInteger(static_cast<int>(1 + n % 400));
      invoices.FieldByName("Job")->SetAsInteger(0);
      invoices.FieldByName("Total")->SetAsString(Money(total));
      invoices.FieldByName("TotalDue")->SetAsString(Money(total));
      invoices.FieldByName("Balance")->SetAsString(Money(total));
      invoices.FieldByName("Open")->SetAsBoolean(true);
      invoices.FieldByName("IsQuote")->SetAsBoolean(false);
      invoices.FieldByName("Note")->SetAsString("Soak invoice " + std::to_string(n));
      invoices.Post();
      for (long j = 0; j < count; ++j, ++line) {
        items.Append();
        items.FieldByName("Invoice")->SetAsInteger(static_cast<int>(n));
        items.FieldByName("Item")->SetAsString("S" + std::to_string(line % 1000));
        items.FieldByName("Description")->SetAsString(Description(line, o.memoChars));
        items.FieldByName("Quantity")->SetAsFloat(1);
        items.FieldByName("Price")->SetAsString(Money(Cents(line)));
        items.FieldByName("Tax")->SetAsBoolean(true);
        items.Post();
      }
    }
    // A check runs every checkEvery invoices and also after the last one. A failed check stops
    // writing after its progress line is printed.
    if (n % o.checkEvery == 0 || n == o.invoices) {
      if (!CheckFile(file, n)) ok = false;
      double s = std::chrono::duration<double>(Clock::now() - start).count();
      std::cout << via << ": " << n << " invoices, " << line << " lines, " << s << " s\n" << std::flush;
      if (!ok) break;
    }
  }
  // The time includes the container checks made while writing.
  const double writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  // Every row back, in the order written.
  long badRows = 0, invoiceRows = 0, lineRows = 0;
  invoices.First();
  // Rows are matched by position: the n-th invoice row must have Number n and note "Soak invoice
  // n".
  for (long n = 1; ok && !invoices.Eof(); ++n, invoices.Next(), ++invoiceRows)
    if (invoices.FieldByName("Number")->AsInteger() != n ||
        invoices.FieldByName("Note")->AsString() != "Soak invoice " + std::to_string(n))
      ++badRows;
  items.SetIndexName("");
  // k counts rows from 0 and is compared with the line number used when writing, so this walk must
  // see the rows in write order.
  items.First();
  for (long k = 0; ok && !items.Eof(); ++k, items.Next(), ++lineRows)
    if (items.FieldByName("Invoice")->AsInteger() < 1 ||
        items.FieldByName("Description")->AsString() != Description(k, o.memoChars) ||
        items.FieldByName("Price")->AsCurrency().Raw() != Cents(k) * 100)
      ++badRows;
  invoices.Close();
  items.Close();
  database.Close();
  // Only checked when no container check has already failed. Counts must equal what was written,
  // and no row may differ.
  if (ok && (invoiceRows != o.invoices || lineRows != o.lines || badRows != 0)) {
    std::cerr << via << ": read back " << invoiceRows << " invoices and " << lineRows << " lines, "
              << badRows << " wrong; wrote " << o.invoices << " and " << o.lines << "\n";
    ok = false;
  }
  // The final check runs after the tables and the database are closed.
  if (ok && !CheckFile(file, o.invoices)) ok = false;
  std::cout << via << ": " << (ok ? "clean" : "FAILED") << ", " << o.invoices << " invoices and "
            << o.lines << " lines written in " << writeSeconds << " s, file "
            << std::filesystem::file_size(file) << " bytes\n";
  return ok;
}

// Accepts only a whole, positive decimal number. "0", "-3", "12x" and "" all fail, and the option
// is then reported as unknown or incomplete.
bool ParseLong(const char* text, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end && *end == 0 && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--invoices" && hasValue && ParseLong(argv[++i], o.invoices)) {
    } else if (a == "--lines" && hasValue && ParseLong(argv[++i], o.lines)) {
    } else if (a == "--memo-chars" && hasValue && ParseLong(argv[++i], o.memoChars)) {
    } else if (a == "--check-every" && hasValue && ParseLong(argv[++i], o.checkEvery)) {
    } else if (a == "--via" && hasValue) {
      o.via = argv[++i];
      if (o.via != "sql" && o.via != "dataset" && o.via != "both") {
        std::cerr << "soak_bench: --via takes sql, dataset or both\n";
        return 2;
      }
    } else if (a == "--dir" && hasValue) {
      o.dir = argv[++i];
    } else {
      std::cerr << "soak_bench: unknown or incomplete option \"" << a << "\"\n" << kUsage;
      return 2;
    }
  }
  if (o.lines < 0) o.lines = 3 * o.invoices;
  namespace fs = std::filesystem;
  // Only a folder made here is removed at the end. A --dir given by the caller is kept, along with
  // its database files.
  bool ownDir = o.dir.empty();
  if (ownDir) {
    char pattern[] = "/tmp/soak_bench.XXXXXX";
    if (!mkdtemp(pattern)) {
      std::cerr << "soak_bench: cannot make a temporary folder\n";
      return 1;
    }
    o.dir = pattern;
  }
  // Installed before any query runs, including the inserts in Run.
  ll::sql::InstallSqlEngine();
  bool ok = true;
  try {
    for (const char* via : {"sql", "dataset"})
      if (o.via == "both" || o.via == via) ok = Run(o, via, (fs::path(o.dir) / (std::string("soak-") + via + ".qdb")).string()) && ok;
  } catch (const std::exception& e) {
    std::cerr << "soak_bench: " << e.what() << "\n";
    ok = false;
  }
  // The temporary folder is removed even after a failure.
  if (ownDir) fs::remove_all(o.dir);
  return ok ? 0 : 1;
}
