// report_bench [--dir FOLDER] [--runs N] [--no-long]: an invoice of 20 lines and one of 500
// lines from the shipped INVOICE.FRF template to a PDF file, timed per document, against
// wkhtmltopdf turning an equivalent HTML invoice (written here) into PDF in the same run; then
// (unless --no-long) a 1,000-page report prepared and exported in a child process, with its peak
// memory beside a 100-page one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "delivery/pdf_export/pdf_export_filter.h"
#include "framework/core/command_line.h"
#include "framework/core/date_time.h"
#include "framework/report/report.h"

namespace {

using namespace ll;
using namespace ll::report;
using Clock = std::chrono::steady_clock;

// Data and Html both take kDescriptions[i % 6], so the bound dataset and the HTML invoice list the
// same descriptions in the same order.
const char* const kDescriptions[] = {
    "Supply and install LED batten 1200mm, 40W, including removal and disposal of the old fittings",
    "Labour - licensed electrician (per hour)",
    "Emergency exit light, maintained, wall mounted",
    "Cable TPS 2.5mm twin and earth (per metre)",
    "Call-out fee, business hours",
    "Test and tag portable appliances"};

// Holds the four in-memory datasets that Bind hands to a report, plus the running total of the
// line subtotals. It is filled once per line count in the constructor and reused for the warm-up
// and every timed run.
struct Data {
  TfrUserDataset customers{"DB_Customers", {"Name", "Address", "Suburb", "State", "Post", "Contact", "Phone",
                                            "Email", "Index", "BillTo", "BillAddress", "BillSuburb",
                                            "BillState", "BillPost", "ABN"}};
  TfrUserDataset jobs{"DB_Jobs", {"JobNumber", "Customer", "Detail", "Address", "Suburb", "State", "Post", "Index"}};
  TfrUserDataset invoice{"DB_Invoice", {"Number", "Customer", "Job", "InvoiceDate", "Total", "Tax", "TotalDue",
                                        "Paid", "Balance", "Note", "OrderNumber", "DueDate", "IsQuote",
                                        "Discount", "Deposit", "Shipping"}};
  TfrUserDataset items{"DB_Items", {"Index", "Invoice", "Item", "Description", "Quantity", "Price", "Tax", "SubTotal"}};
  // Sum of the line subtotals before tax. Html prints it as both the subtotal and the amount due.
  Currency total;

  // Adds one customer row, one job row, `lines` item rows and one invoice row whose Total, Tax and
  // TotalDue come from the item rows.
  explicit Data(int lines) {
    customers.AddRow({"Harbourview Body Corporate", "22 Esplanade", "Portside", "QLD", "4000", "Margaret Lin",
                      "(07) 5550 8800", "manager@harbourview.example", 3, "Harbourview BC Management",
                      "PO Box 118", "Portside", "QLD", "4001", "88 123 456 789"});
    jobs.AddRow({1204.0, 3, "Common area lighting upgrade", "22 Esplanade", "Portside", "QLD", "4000", 7});
    for (int i = 0; i < lines; ++i) {
      // Price and quantity repeat every six lines. The subtotals are 15, 104, 267, 126, 326 and
      // 600, so for example i = 4 gives a price of 163 and a quantity of 2, for a subtotal of 326.
      Currency price(15 + 37 * (i % 6));
      double qty = (i % 3) + 1;
      Currency sub = price * Currency::FromDouble(qty);
      total += sub;
      // Every item row names invoice 1042, the Number of the single invoice row. Item codes run
      // from S100 to S105, following the same i % 6 as the descriptions.
      items.AddRow({i + 1, 1042, "S" + std::to_string(100 + i % 6), kDescriptions[i % 6], qty, TVariant(price),
                    true, TVariant(sub)});
    }
    // Tax is 10% of the total, rounded to two places. For 20 lines the total is three full cycles
    // (3 × 1438 = 4314) plus 15 and 104, which makes 4433, so the tax is 443.3.
    Currency tax = (total * Currency::FromDouble(0.1)).RoundTo(2);
    // Values are positional, in the field order of `invoice`. The due date is 14 days after the
    // invoice date. With Paid at 0, Balance equals TotalDue.
    invoice.AddRow({1042, 3, 7, TVariant::FromDateTime(46000), TVariant(total), TVariant(tax),
                    TVariant(total + tax), TVariant(Currency(0)), TVariant(total + tax), "", "PO-55812",
                    TVariant::FromDateTime(46014), false, TVariant(Currency(0)), TVariant(Currency(0)),
                    TVariant(Currency(0))});
  }

  // Called on each new TfrReport before LoadFromFile, both in OurDocument and in the long-report
  // children.
  void Bind(TfrReport& r) {
    // The casts give the braced list a single element type, TfrDataset*, so the range-for can
    // iterate it.
    for (TfrDataset* d : {static_cast<TfrDataset*>(&customers), static_cast<TfrDataset*>(&jobs),
                          static_cast<TfrDataset*>(&invoice), static_cast<TfrDataset*>(&items)})
      r.AddDataSet(d);
    r.SetMainDataSet("DB_Items");
  }
};

// The template is read from the source tree named by LL_SOURCE_DIR, so the benchmark needs that
// tree present at run time.
std::string TemplatePath() { return std::string(LL_SOURCE_DIR) + "/reports/templates/INVOICE.FRF"; }

// Builds a fresh report on every call, so each timed run pays for binding, loading the template,
// preparing and exporting. Returns the prepared page count, which main prints.
int OurDocument(Data& data, const std::string& pdf) {
  TfrReport r;
  data.Bind(r);
  r.LoadFromFile(TemplatePath());
  r.PrepareReport();
  r.ExportTo(PdfExportFilterClass(), pdf);
  return static_cast<int>(r.Prepared().Pages.size());
}

// Writes the invoice as HTML for wkhtmltopdf. Line prices and quantities are recomputed with the
// same formulas Data uses, and the dates are fixed text.
std::string Html(const Data& data, int lines) {
  std::string h =
      "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
      "body{font-family:Helvetica,Arial,sans-serif;font-size:9pt;margin:0}"
      "h1{color:#1F3A5F;text-align:right;margin:0}.biz{font-size:15pt;font-weight:bold;color:#1F3A5F}"
      "table{width:100%;border-collapse:collapse}th{background:#1F3A5F;color:#fff;text-align:left;padding:3px}"
      "td{border-bottom:1px solid #D5DBE3;padding:3px;vertical-align:top}.r{text-align:right}"
      ".due{background:#1F3A5F;color:#fff;font-weight:bold;font-size:11pt}thead{display:table-header-group}"
      "tr{page-break-inside:avoid}</style></head><body>"
      "<div class='biz'>Northside Electrical &amp; Maintenance</div>"
      "<div>14 Harbour Street, Portside QLD 4000<br>Phone (07) 5550 1234<br>ABN 12 345 678 901</div>"
      "<h1>TAX INVOICE</h1><table><tr><td>Invoice No.</td><td class='r'>1042</td></tr>"
      "<tr><td>Invoice Date</td><td class='r'>12/09/2025</td></tr><tr><td>Due Date</td><td class='r'>12/23/2025</td></tr>"
      "<tr><td>Order No.</td><td class='r'>PO-55812</td></tr></table>"
      "<h3>BILL TO</h3><p>Harbourview BC Management<br>PO Box 118<br>Portside QLD 4001<br>Ref # 88 123 456 789</p>"
      "<h3>JOB SITE</h3><p>Common area lighting upgrade<br>22 Esplanade<br>Portside QLD 4000</p>"
      "<table><thead><tr><th>ITEM</th><th>DESCRIPTION</th><th class='r'>QTY</th><th class='r'>UNIT PRICE</th>"
      "<th class='r'>AMOUNT</th></tr></thead><tbody>";
  for (int i = 0; i < lines; ++i) {
    Currency price(15 + 37 * (i % 6));
    double qty = (i % 3) + 1;
    h += "<tr><td>S" + std::to_string(100 + i % 6) + "</td><td>" + kDescriptions[i % 6] + "</td><td class='r'>" +
         std::to_string(static_cast<int>(qty)) + "</td><td class='r'>" + price.ToFixed(2) + "</td><td class='r'>" +
         (price * Currency::FromDouble(qty)).ToFixed(2) + "</td></tr>";
  }
  h += "</tbody></table><table><tr><td>Subtotal</td><td class='r'>" + data.total.ToFixed(2) +
       "</td></tr><tr class='due'><td>AMOUNT DUE</td><td class='r'>" + data.total.ToFixed(2) +
       "</td></tr></table><p>Payment is due by 12/23/2025.</p></body></html>";
  return h;
}

// Elapsed time from a to b, in fractional seconds.
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Processor time (user and system) of this process or of its finished children: the machine the
// benchmark runs on may be shared, so both sides are compared by what they consumed.
double CpuSeconds(int who) {
  struct rusage u {};
  getrusage(who, &u);
  // Seconds and microseconds are summed separately. For example, user 1 s 700000 µs plus system 0
  // s 400000 µs gives 1 + 1.1 = 2.1 s.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs fn in a child process; returns its peak resident memory in KiB (0 on failure).
template <typename F>
long PeakKb(F fn) {
  // Flushing before fork keeps the child from inheriting a copy of unwritten output and printing
  // it a second time.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    int rc = fn();
    // _exit skips stdio flushing in the child, so fn must flush whatever it prints itself.
    _exit(rc);
  }
  int status = 0;
  struct rusage usage {};
  // A child that fails to wait for, exits nonzero or dies by a signal yields 0. On Linux,
  // ru_maxrss is reported in KiB.
  if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "Usage: report_bench [--dir FOLDER] [--runs N] [--no-long]\n"
      "Times an invoice of 20 lines and one of 500 lines from the shipped INVOICE.FRF to a PDF\n"
      "file, N documents each (default 10), against wkhtmltopdf turning the same invoice as\n"
      "HTML into PDF (skipped when it is missing or REPORT_BENCH_NO_WK is set). Unless\n"
      "--no-long, then prepares and exports a 100-page and a 1,000-page report in child\n"
      "processes and shows their peak memory. Files go to FOLDER (default the temporary\n"
      "folder).\n"
      "\n"
      "Exit status 0 on success, 1 on failure, 2 on bad usage.\n";
  if (ll::cli::AnswerHelpOrVersion(argc, argv, "report_bench", kUsage)) return ll::cli::kExitOk;
  std::string dir = std::filesystem::temp_directory_path() / "report_bench";
  int runs = 10;
  bool longReports = true;
  // Options in any order: "--no-long" takes no value, so the others are not read in pairs.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-long") == 0) {
      longReports = false;
    } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      // atoi returns 0 for text that is not a number, so "--runs x" becomes one run.
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      // Also reached when --dir or --runs is the last argument and has no value.
      return ll::cli::UsageError("report_bench", std::string("unknown option ") + argv[i]);
    }
  }
  std::filesystem::create_directories(dir);
  // Setting REPORT_BENCH_NO_WK to any value skips wkhtmltopdf. Otherwise the shell's command -v
  // looks it up on PATH.
  bool haveWk = std::getenv("REPORT_BENCH_NO_WK") == nullptr &&
                std::system("command -v wkhtmltopdf > /dev/null 2>&1") == 0;
  std::printf("%-22s %6s %22s %22s %8s\n", "document", "pages", "ours ms/doc cpu (wall)",
              "wkhtmltopdf cpu (wall)", "cpu ratio");
  for (int lines : {20, 500}) {
    Data data(lines);
    std::string pdf = dir + "/ours_" + std::to_string(lines) + ".pdf";
    // The untimed first run warms caches and supplies the page count printed for this size.
    int pages = OurDocument(data, pdf);  // warm-up
    auto t0 = Clock::now();
    double c0 = CpuSeconds(RUSAGE_SELF);
    for (int r = 0; r < runs; ++r) OurDocument(data, pdf);
    double ours = Seconds(t0, Clock::now()) / runs * 1000;
    // CPU time of the whole process, divided by runs and converted to milliseconds per document.
    double oursCpu = (CpuSeconds(RUSAGE_SELF) - c0) / runs * 1000;
    double wk = 0, wkCpu = 0;
    if (haveWk) {
      std::string html = dir + "/wk_" + std::to_string(lines) + ".html";
      // The temporary stream closes at the end of this statement, so the HTML is complete on disk
      // before wkhtmltopdf reads it.
      std::ofstream(html) << Html(data, lines);
      std::string cmd = "wkhtmltopdf -q -s A4 '" + html + "' '" + dir + "/wk_" + std::to_string(lines) +
                        ".pdf' > /dev/null 2>&1";
      // wkhtmltopdf runs a fifth as often, with at least one run: the default 10 runs gives 2.
      int wkRuns = std::max(1, runs / 5);
      auto w0 = Clock::now();
      // RUSAGE_CHILDREN counts only children that have been waited for, which std::system does.
      // This captures the shell and wkhtmltopdf of each run.
      double k0 = CpuSeconds(RUSAGE_CHILDREN);
      for (int r = 0; r < wkRuns; ++r)
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "wkhtmltopdf failed\n");
      wk = Seconds(w0, Clock::now()) / wkRuns * 1000;
      wkCpu = (CpuSeconds(RUSAGE_CHILDREN) - k0) / wkRuns * 1000;
    }
    char label[32];
    std::snprintf(label, sizeof label, "invoice, %d lines", lines);
    if (haveWk)
      std::printf("%-22s %6d %12.2f (%7.2f) %12.1f (%7.1f) %8.0fx\n", label, pages, oursCpu, ours, wkCpu, wk,
                  wkCpu / oursCpu);
    else
      std::printf("%-22s %6d %12.2f (%7.2f) %22s %8s\n", label, pages, oursCpu, ours, "(absent)", "-");
  }
  if (!longReports) return 0;
  std::fflush(stdout);
  // About 45 lines of one line each fit a page: 100 and 1,000 pages.
  for (int pages : {100, 1000}) {
    // 100 pages takes 4,500 lines and 1,000 pages takes 45,000.
    int lines = pages * 45;
    auto t0 = Clock::now();
    int made = 0;
    // Everything is built inside the child, so the peak reflects this report alone and not what
    // the parent already holds. The wall time also includes fork and the wait.
    long kb = PeakKb([&] {
      Data data(lines);
      TfrReport r;
      data.Bind(r);
      r.LoadFromFile(TemplatePath());
      // One-line descriptions keep the page count predictable.
      r.Template().Bands[3].Objects[1].WordWrap = false;
      r.PrepareReport();
      r.ExportTo(PdfExportFilterClass(), dir + "/long_" + std::to_string(pages) + ".pdf");
      // No newline here: the parent completes this line after the child has exited and PeakKb has
      // returned.
      std::printf("report of %zu pages", r.Prepared().Pages.size());
      std::fflush(stdout);
      return 0;
    });
    (void)made;
    // A failed child shows 0.0 MiB.
    std::printf(": peak memory %.1f MiB, %.2f s\n", kb / 1024.0, Seconds(t0, Clock::now()));
    // The same report prepared only: what the prepared pages themselves take.
    long preparedKb = PeakKb([&] {
      Data data(lines);
      TfrReport r;
      data.Bind(r);
      r.LoadFromFile(TemplatePath());
      r.Template().Bands[3].Objects[1].WordWrap = false;
      r.PrepareReport();
      return 0;
    });
    std::printf("  prepared only: peak memory %.1f MiB\n", preparedKb / 1024.0);
  }
  return 0;
}
