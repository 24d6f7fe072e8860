/*
 * Turns the ledgerlark-setup arguments into SetupOptions and holds the usage text.
 * ParseSetupOptions reads the arguments once, taking the next one as the value where an option
 * needs one. Then, unless help or version was asked, it checks the combinations, fills in a
 * missing invoice or customer count and demands exactly one folder. Each error sets `problem` and
 * returns false at once, leaving the options read so far set.
 */
#include "tools/ledgerlark_setup/setup_options.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>

namespace ll::setup {

const char kSetupUsage[] =
    "Usage: ledgerlark-setup DIR [--demo | --invoices N --customers N [--jobs N]]\n"
    "                        [--schema-version V]\n"
    "                        [--force] [OPTIONS]\n"
    "\n"
    "Writes DIR/Database.qdb, the password-protected business database, with the tables\n"
    "Customers, Jobs, Invoice, Items, Services, Products, Schedule and Setting, and the\n"
    "Setting row \"Version\". DIR is created when missing; \".\" is the current folder.\n"
    "\n"
    "  --demo               fill it with a small business: customers and their jobs, services\n"
    "                       and products, eighteen months of invoices and quotations up to\n"
    "                       today with their lines and payments, and a schedule of reminders\n"
    "                       (some due today)\n"
    "  --schema-version V   write version V and its table layout (default 4.0.3), so the\n"
    "                       upgrade at start-up can be tried: 3.5.1 has no indexes, a text\n"
    "                       Items.Description and a date-time Schedule.DateTime; 4.0.0 and\n"
    "                       4.0.1 lack Invoice.Discount, Deposit and Shipping; 4.0.2 and 4.0.3\n"
    "                       are current. Other texts get the layout of the newest of these not\n"
    "                       after them (3.0 that of 3.5.1, 5.0 the current one).\n"
    "  --invoices N         instead of the demonstration business, generated books of N\n"
    "                       invoices and quotations over two years, about three lines each,\n"
    "                       with payments on most older invoices (loaded in bulk: seconds for\n"
    "                       100,000)\n"
    "  --customers N        the number of customers of those books, each with one to three\n"
    "                       jobs (default: one for every ten invoices; --customers alone gives\n"
    "                       ten invoices per customer)\n"
    "  --jobs N             the number of jobs of those books in all, spread evenly over the\n"
    "                       customers (at least one each; default: one to three each)\n"
    "  --force              replace an existing database (it stays untouched if writing fails)\n"
    "  --tax-rate R         tax rate in percent the written invoices use (default 10)\n"
    "  --tax-exclusive      their prices exclude tax (default: they include it). Rate and\n"
    "                       mode become the program's tax settings when none are stored, so\n"
    "                       that recomputed invoices agree\n"
    "  --today YYYY-MM-DD   place the demonstration data around this day instead of today\n"
    "  --seed N             another demonstration data set (default 20040328)\n"
    "  --help, -h           show this text\n"
    "  --version            show the version\n"
    "\n"
    "Exit status 0 on success, 1 on failure (the reason goes to standard error), 2 on bad\n"
    "usage.\n";

namespace {

// Accepts only a date followed by nothing: sscanf returns 4 when any character follows the day,
// and the field widths cap the digits, though one-digit months and days also pass. TryEncodeDate
// then refuses days that do not exist.
bool ParseDate(const std::string& text, TDateTime& out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  return TryEncodeDate(y, m, d, out);
}

// True only when strtod consumes the whole text. The empty case is tested first because strtod
// would leave end on the terminator and succeed.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == 0;
}

}  // namespace

bool ParseSetupOptions(const std::vector<std::string>& args, SetupOptions& options,
                       std::string& problem) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop resumes after it and a value that starts with a dash is
    // never read as an option.
    auto value = [&](std::string& target) {
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return false;
      }
      target = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version") {
      options.showVersion = true;
    } else if (a == "--invoices" || a == "--customers" || a == "--jobs") {
      if (!value(v)) return false;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // strtol leaves end on the first character it cannot read, so trailing text fails; overflow
      // yields LONG_MAX, which the range check refuses before the cast to int.
      if (v.empty() || !end || *end != 0 || n < 1 || n > 10000000) {
        problem = a + " needs a whole number from 1 to 10000000, not \"" + v + "\"";
        return false;
      }
      (a == "--invoices" ? options.invoices : a == "--jobs" ? options.jobs : options.customers) =
          static_cast<int>(n);
    } else if (a == "--demo") {
      options.demo = true;
    } else if (a == "--force") {
      options.force = true;
    } else if (a == "--tax-exclusive") {
      options.tax.inclusive = false;
    } else if (a == "--schema-version") {
      if (!value(options.version)) return false;
      // The version lives in Setting.SettingValueStr, a Text(128).
      if (options.version.empty() || options.version.size() > 128) {
        problem = "--schema-version needs a version text of 1 to 128 characters";
        return false;
      }
    } else if (a == "--tax-rate") {
      if (!value(v)) return false;
      // The range test is negated so that a NaN, which strtod accepts from text such as "nan",
      // fails it too.
      if (!ParseNumber(v, options.tax.rate) || !(options.tax.rate >= 0 && options.tax.rate <= 100)) {
        problem = "--tax-rate needs a number from 0 to 100, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--today") {
      if (!value(v)) return false;
      TDateTime day = 0;
      if (!ParseDate(v, day)) {
        problem = "--today needs a date as YYYY-MM-DD, not \"" + v + "\"";
        return false;
      }
      options.today = day;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      options.seed = std::strtoull(v.c_str(), &end, 10);
      // strtoull accepts a leading minus and negates the result, so a dash is refused explicitly;
      // an empty value parses as 0 with end on the terminator and is caught by the emptiness test.
      if (v.empty() || v[0] == '-' || !end || *end != 0) {
        problem = "--seed needs a whole number, not \"" + v + "\"";
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  // Help and version skip every later check, so they need no folder.
  if (options.help || options.showVersion) return true;
  if (options.demo && options.Bulk()) {
    problem = "--demo and --invoices/--customers are alternatives";
    return false;
  }
  if (options.jobs > 0 && !options.Bulk()) {
    problem = "--jobs needs --invoices or --customers";
    return false;
  }
  // Fills the count not given: --invoices 25 alone gives 25 / 10 = 2 customers, --invoices 5 gives
  // 1 through the max, and --customers 3 alone gives 30 invoices.
  if (options.invoices > 0 && options.customers == 0)
    options.customers = std::max(1, options.invoices / 10);
  if (options.customers > 0 && options.invoices == 0) options.invoices = options.customers * 10;
  // Checked after the filling, so a derived count applies: --invoices 100 --jobs 5 fails because
  // customers becomes 10.
  if (options.jobs > 0 && options.jobs < options.customers) {
    problem = "--jobs must be at least the number of customers (every customer has a job)";
    return false;
  }
  if (positional.size() != 1) {
    problem = positional.empty() ? "the folder DIR is missing" : "only one folder DIR is taken";
    return false;
  }
  options.folder = positional[0];
  return true;
}

}  // namespace ll::setup
