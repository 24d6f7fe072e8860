// ledgerlark-cli as a user runs it: usage, the check on the demonstration books and on copies
// with each kind of broken invariant planted, damaged files, and the customer export.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/data_module.h"
#include "engine/dataset/tarn_database.h"
#include "engine/dataset/tarn_table.h"
#include "engine/sql/sql_engine.h"

namespace ll {
namespace {

// Exit status of the child, or -2 when it did not exit normally; the -1 default remains only for a
// Result never filled in. Both output streams are kept.
struct Result {
  int status = -1;
  QString out, err;
};

// Runs the program with XDG_CONFIG_HOME pointed at configHome, so any settings it reads or records
// stay in that folder. Waits up to two minutes, recording a failure if it times out.
Result RunProgram(const QString& program, const QStringList& args, const QString& configHome) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", configHome);
  p.setProcessEnvironment(env);
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(120000));
  Result r;
  // -2 cannot be confused with an exit code the program returns, so a crash never passes as status
  // 0, 1 or 2.
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;  // -2: crashed
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// One demonstration database for the whole suite; each test works on a copy.
class CliTest : public ::testing::Test {
 protected:
  // The set-up program runs once for the whole suite. The folders are heap-allocated because they
  // must outlive every test, and its output is kept for the test that checks the recorded tax
  // settings.
  static void SetUpTestSuite() {
    demo_ = new QTemporaryDir;
    demoConfig_ = new QTemporaryDir;
    Result setup = RunProgram(LL_SETUP_PROGRAM, {demo_->path(), "--demo", "--today", "2026-03-16"},
                       demoConfig_->path());
    ASSERT_EQ(setup.status, 0) << setup.err.toStdString();
    setupOutput_ = new QString(setup.out);
  }
  // Deleting the QTemporaryDir objects removes the demo folders and everything in them.
  static void TearDownTestSuite() {
    delete demo_;
    delete demoConfig_;
    delete setupOutput_;
  }
  void SetUp() override {
    // dir_ and config_ are fresh per test, so each test damages or changes only its own copy of
    // the books.
    ASSERT_TRUE(QFile::copy(demo_->filePath("Database.qdb"), Books()));
    // The settings the set-up recorded, as the program would find them.
    QDir().mkpath(config_.filePath("Corvalen"));
    // Gives this test's config home the settings file the set-up recorded, so the tax settings it
    // stored apply to the copy.
    QFile::copy(demoConfig_->filePath("Corvalen/Ledgerlark.conf"),
                config_.filePath("Corvalen/Ledgerlark.conf"));
  }
  QString Books() const { return dir_.filePath("Database.qdb"); }
  // Each CLI run is pointed at this test's copy through --data, ahead of the caller's arguments.
  Result Cli(QStringList args) {
    return RunProgram(LL_CLI_PROGRAM, QStringList{"--data", dir_.path()} + args, config_.path());
  }
  // Changes one table of the copy directly, as damage from outside the program would.
  void Plant(const std::string& table, const std::function<void(TTarnTable&)>& change) {
    TTarnDatabase db;
    db.SetDatabaseName("CliPlant");
    db.SetDatabaseFileName(Books().toStdString());
    db.SetPassword(TDataModule1::kDatabasePassword);
    db.Open();
    {
      TTarnTable t;
      t.SetDatabaseName("CliPlant");
      t.SetTableName(table);
      t.Open();
      change(t);
      // The table closes in its own scope before the database closes.
      if (t.Active()) t.Close();
    }
    db.Close();
  }

  static QTemporaryDir* demo_;
  static QTemporaryDir* demoConfig_;
  static QString* setupOutput_;
  QTemporaryDir dir_;
  QTemporaryDir config_;
};
QTemporaryDir* CliTest::demo_ = nullptr;
QTemporaryDir* CliTest::demoConfig_ = nullptr;
QString* CliTest::setupOutput_ = nullptr;

// The CLI reports the demo books with 0 errors and 0 notes, exits with 0 and writes nothing to
// stderr. It does so only under the 10 % inclusive settings the set-up recorded.
TEST_F(CliTest, TheDemonstrationBooksCheckCleanUnderTheTaxSettingsTheSetUpRecorded) {
  EXPECT_TRUE(setupOutput_->contains("Recorded the tax settings 10 % inclusive in ")) << setupOutput_->toStdString();
  Result r = Cli({"check"});
  EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.endsWith(": 0 errors, 0 notes.\n")) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty());
}

// Books generated in bulk for measuring are checked as the program sees them too.
TEST(CliBulkBooks, CheckCleanUnderTheTaxSettingsTheSetUpRecorded) {
  QTemporaryDir dir, config;
  Result setup = RunProgram(LL_SETUP_PROGRAM,
                            {dir.path(), "--invoices", "300", "--customers", "20", "--tax-rate",
                             "12.5", "--today", "2026-03-16"},
                            config.path());
  ASSERT_EQ(setup.status, 0) << setup.err.toStdString();
  EXPECT_TRUE(setup.out.contains("Recorded the tax settings 12.5 % inclusive in "))
      << setup.out.toStdString();
  Result r = RunProgram(LL_CLI_PROGRAM, {"--data", dir.path(), "check"}, config.path());
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.endsWith(": 0 errors, 0 notes.\n")) << r.out.toStdString();
}

// A forced second set-up into the test's folder writes new books at 15 % but keeps the 10 %
// already recorded in config_. The resulting mismatch is reported as notes with status 0 and no
// errors.
TEST_F(CliTest, ASecondSetUpLeavesStoredTaxSettingsAlone) {
  Result again = RunProgram(LL_SETUP_PROGRAM,
                     {dir_.path(), "--force", "--demo", "--tax-rate", "15", "--today", "2026-03-16"},
                     config_.path());
  ASSERT_EQ(again.status, 0);
  EXPECT_TRUE(again.out.contains("The stored tax settings (10 % inclusive) were left as they are"))
      << again.out.toStdString();
  // Its invoices were made at 15 %: the stored 10 % gives notes, not errors.
  Result r = Cli({"check"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.contains("note: ")) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains("error: "));
}

// One planted damage: the table changed, the change itself, the start of the finding it must
// produce and the exit status expected (1 when errors are reported, 0 for notes only).
struct PlantCase {
  const char* name;
  const char* table;
  std::function<void(TTarnTable&)> change;
  const char* expected;  // a finding's beginning
  int status;
};

// The first invoice that is not a quotation.
void ToFirstInvoice(TTarnTable& t) {
  // The loop body is empty: the loop stops on the first row that is not a quotation. If every row
  // is a quotation it stops at Eof.
  for (t.First(); !t.Eof() && t.FieldByName("IsQuote")->AsBoolean(); t.Next()) {
  }
}

// Adds whole currency units to the field in place; the caller must already have the row in Edit.
void AddToCurrency(TTarnTable& t, const char* field, int units) {
  t.FieldByName(field)->SetAsCurrency(t.FieldByName(field)->AsCurrency() + Currency(units));
}

// Every case but TaxTypedByHand plants an error. A tax one unit off is only a note, so that case
// expects status 0.
const PlantCase kPlants[] = {
    {"LineWithoutInvoice", "Items",
     [](TTarnTable& t) { t.First(); t.Edit(); t.FieldByName("Invoice")->SetAsInteger(999999); t.Post(); },
     "error: Line ", 1},
    {"InvoiceWithoutCustomer", "Invoice",
     [](TTarnTable& t) { ToFirstInvoice(t); t.Edit(); t.FieldByName("Customer")->SetAsInteger(99999); t.Post(); },
     "error: Invoice ", 1},
    {"JobWithoutCustomer", "Jobs",
     [](TTarnTable& t) { t.First(); t.Edit(); t.FieldByName("Customer")->SetAsInteger(99999); t.Post(); },
     "error: Job ", 1},
    {"BalanceOff", "Invoice",
     [](TTarnTable& t) { ToFirstInvoice(t); t.Edit(); AddToCurrency(t, "Balance", 1); t.Post(); },
     "error: Invoice ", 1},
    {"ClosedWithBalance", "Invoice",
     [](TTarnTable& t) {
       ToFirstInvoice(t);
       t.Edit();
       Currency due = t.FieldByName("TotalDue")->AsCurrency();
       t.FieldByName("Paid")->SetAsCurrency(due - Currency(5));
       t.FieldByName("Balance")->SetAsCurrency(Currency(5));
       t.FieldByName("Open")->SetAsBoolean(false);
       t.Post();
     },
     "error: Invoice ", 1},
    {"SharedNumber", "Invoice",
     [](TTarnTable& t) {
       // The number index no longer refuses, as in books upgraded with shared numbers.
       TIndexDefs& defs = t.RestructureIndexDefs();
       // Clearing the index options lets the Number index accept a duplicate. The restructure
       // needs the table closed, then it is reopened for the append.
       defs[defs.IndexOf("InvoiceIndex")].Options = 0;
       t.Close();
       t.RestructureTable();
       t.Open();
       ToFirstInvoice(t);
       int number = t.FieldByName("Number")->AsInteger();
       int customer = t.FieldByName("Customer")->AsInteger();
       // A second invoice row with the same number and customer as the first invoice.
       t.Append();
       t.FieldByName("Number")->SetAsInteger(number);
       t.FieldByName("Customer")->SetAsInteger(customer);
       t.Post();
     },
     "error: Invoice number ", 1},
    {"TotalNotTheLines", "Invoice",
     [](TTarnTable& t) {
       ToFirstInvoice(t);
       t.Edit();
       for (const char* f : {"Total", "TotalDue", "Balance"}) AddToCurrency(t, f, 5);
       t.Post();
     },
     "error: Invoice ", 1},
    {"TaxTypedByHand", "Invoice",
     [](TTarnTable& t) { ToFirstInvoice(t); t.Edit(); AddToCurrency(t, "Tax", -1); t.Post(); },
     "note: Invoice ", 0},
};

class PlantTest : public CliTest, public ::testing::WithParamInterface<PlantCase> {};

// The last output line is the summary and is dropped. Every other line must be a finding, and
// notes are allowed alongside errors. When status 0 is expected, every line must be a note. At
// least one line must start with the expected text.
TEST_P(PlantTest, IsFoundAndReportedOnALineOfItsOwn) {
  Plant(GetParam().table, GetParam().change);
  Result r = Cli({"check"});
  EXPECT_EQ(r.status, GetParam().status) << r.out.toStdString() << r.err.toStdString();
  QStringList findings = r.out.split('\n', Qt::SkipEmptyParts);
  findings.removeLast();  // the summary
  bool found = false;
  for (const QString& line : findings) {
    EXPECT_TRUE(line.startsWith(GetParam().status ? "error: " : "note: ") ||
                line.startsWith("note: ")) << line.toStdString();
    found = found || line.startsWith(GetParam().expected);
  }
  EXPECT_TRUE(found) << r.out.toStdString();
}

// Each case's name becomes its test name, such as Invariants/PlantTest.BalanceOff/0.
INSTANTIATE_TEST_SUITE_P(Invariants, PlantTest, ::testing::ValuesIn(kPlants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, ADamagedDatabaseEndsWithTheEnginesMessageAndStatusOne) {
  QFile f(Books());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // Corrupts the copy by flipping bits in every 97th byte, starting at byte 0, and writes the
  // bytes back over the file.
  for (qsizetype i = 0; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  f.seek(0);
  f.write(bytes);
  f.close();
  Result r = Cli({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.startsWith("ledgerlark-cli: ")) << r.err.toStdString();
  // The engine's message must follow the program-name prefix, not just the prefix alone.
  EXPECT_GT(r.err.size(), 20);
  // Cut short: the same.
  ASSERT_TRUE(QFile::resize(Books(), 5000));
  r = Cli({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.startsWith("ledgerlark-cli: "));
}

// With the books removed, the check fails naming Database.qdb and must not create an empty
// database in their place.
TEST_F(CliTest, AMissingDatabaseIsAFailureAndLeavesNoFile) {
  QFile::remove(Books());
  Result r = Cli({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("Database.qdb")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(Books()));
}

// Running the export twice appends rather than replaces: the file then holds the first run's bytes
// twice. The bytes must also equal what the data module's own export writes in this process.
TEST_F(CliTest, TheExportWritesWhatTheProgramsExportWritesAndAppends) {
  QString file = dir_.filePath("customers.csv");
  ASSERT_EQ(Cli({"export", "customers", file}).status, 0);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray once = f.readAll();
  f.close();
  // The file opens with a quoted version line ending in CRLF.
  EXPECT_TRUE(once.startsWith("\"@@FILE VERSION@@\",\"251\"\r\n"));
  ASSERT_EQ(Cli({"export", "customers", file}).status, 0);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), once + once);
  f.close();

  // The same bytes as the data module's export in this process.
  int argc = 1;
  char name[] = "cli_test";
  char* argv[] = {name, nullptr};
  // The in-process application is created only here, after the child runs above, for the data
  // module to run in this test process.
  QCoreApplication app(argc, argv);
  sql::InstallSqlEngine();
  QString mine = dir_.filePath("mine.csv");
  {
    TDataModule1 dm(nullptr, 0);
    // The block's end destroys the module before mine.csv is read back.
    dm.OpenBooks(dir_.path().toStdString());
    dm.ExportCustomers(mine.toStdString());
  }
  QFile m(mine);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  EXPECT_EQ(m.readAll(), once);
}

// The CLI does not create the folder: status 1 with the system's "No such file or directory" on
// stderr.
TEST_F(CliTest, ExportIntoAMissingFolderFails) {
  Result r = Cli({"export", "customers", dir_.filePath("no/such/folder.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains("No such file or directory")) << r.err.toStdString();
}

// What the report command needs to know of the demonstration books.
struct Documents {
  int invoice = 0, quote = 0, customer = 0;
  std::string invoiceCustomer, quoteCustomer, customerName;
};

// Runs the program in the test environment, with no XDG_CONFIG_HOME set, and returns stdout
// followed by stderr as one text. A crash gives *status -2 like RunProgram.
QString RunText(const QString& program, const QStringList& args, int* status = nullptr) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(60000));
  if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

class ReportCommandTest : public CliTest {
 protected:
  // Reads the copy through Plant with changes that edit nothing. The first pass fills each number
  // slot only once, so it keeps the first invoice and the first quotation. customers[0] then holds
  // the invoice's customer and customers[1] the quotation's.
  Documents Find() {
    Documents d;
    std::vector<std::pair<int, int>> customers;  // the invoice's and the quotation's customer
    Plant("Invoice", [&](TTarnTable& t) {
      for (t.First(); !t.Eof(); t.Next()) {
        int& slot = t.FieldByName("IsQuote")->AsBoolean() ? d.quote : d.invoice;
        if (slot == 0) slot = t.FieldByName("Number")->AsInteger();
      }
      for (int n : {d.invoice, d.quote}) {
        t.Locate("Number", TVariant(n), 0);
        customers.push_back({n, t.FieldByName("Customer")->AsInteger()});
      }
    });
    Plant("Customers", [&](TTarnTable& t) {
      t.Locate("Index", TVariant(customers[0].second), 0);
      d.invoiceCustomer = t.FieldByName("Name")->AsString();
      t.Locate("Index", TVariant(customers[1].second), 0);
      d.quoteCustomer = t.FieldByName("Name")->AsString();
      t.Last();
      d.customer = t.FieldByName("Index")->AsInteger();
      d.customerName = t.FieldByName("Name")->AsString();
    });
    EXPECT_NE(d.invoice, 0);
    EXPECT_NE(d.quote, 0);
    return d;
  }
  // qpdf finds nothing wrong; the text pdftotext reads.
  static QString CheckedText(const QString& file) {
    int status = -1;
    QString check = RunText("qpdf", {"--check", file}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    return RunText("pdftotext", {"-layout", file, "-"});
  }
  // Matches both upper- and lower-case extensions, since default names end in .PDF and --pdf names
  // here end in .pdf.
  QStringList Pdfs() const { return QDir(dir_.path()).entryList({"*.PDF", "*.pdf"}, QDir::Files); }
};

// Each report is written as KIND_NUMBER.PDF in the books' folder unless --pdf names the file.
// --pdf may come before or after the document, and a leading zero in the number still finds the
// same invoice. The written path is printed alone on stdout.
TEST_F(ReportCommandTest, WritesEachDocumentBesideTheBooksOrWhereAsked) {
  Documents d = Find();
  struct Case {
    QStringList args;
    QString file;  // relative to the books' folder
    const char* heading;
    std::string number, customer;
  };
  const Case cases[] = {
      {{"report", "invoice", QString::number(d.invoice)}, QString("INVOICE_%1.PDF").arg(d.invoice),
       "TAX INVOICE", std::to_string(d.invoice), d.invoiceCustomer},
      {{"report", "quote", QString::number(d.quote)}, QString("QUOTE_%1.PDF").arg(d.quote), "QUOTATION",
       std::to_string(d.quote), d.quoteCustomer},
      {{"report", "--pdf", dir_.filePath("sheet.pdf"), "customer", QString::number(d.customer)}, "sheet.pdf",
       nullptr, {}, d.customerName},
      {{"report", "customer", QString::number(d.customer)}, QString("CUSTOMER_%1.PDF").arg(d.customer), nullptr,
       {}, d.customerName},
      {{"report", "invoice", "0" + QString::number(d.invoice), "--pdf", dir_.filePath("copy.pdf")}, "copy.pdf",
       "TAX INVOICE", std::to_string(d.invoice), d.invoiceCustomer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Result r = Cli(c.args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QString file = dir_.filePath(c.file);
    EXPECT_EQ(r.out, file + "\n");
    QString text = CheckedText(file);
    if (c.heading) {
      EXPECT_TRUE(text.contains(c.heading)) << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QString::fromStdString(c.number))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(c.customer))) << text.toStdString();
  }
  // The templates it used are now beside the books, as the program leaves them.
  for (const char* name : {"INVOICE.FRF", "QUOTE.FRF", "CUSTREPORT.FRF"})
    EXPECT_TRUE(QFile::exists(dir_.filePath(name))) << name;
  // Printing again replaces the file.
  QFile::resize(dir_.filePath(QString("INVOICE_%1.PDF").arg(d.invoice)), 10);
  ASSERT_EQ(Cli({"report", "invoice", QString::number(d.invoice)}).status, 0);
  CheckedText(dir_.filePath(QString("INVOICE_%1.PDF").arg(d.invoice)));
  // A final check shows that writing reports changed nothing the check counts as an error.
  Result check = Cli({"check"});
  EXPECT_EQ(check.status, 0) << check.out.toStdString();
}

// Every failure exits with 1, prints nothing on stdout and leaves no PDF in the folder. Wrong kind
// for a number, a missing document, a damaged template and an unwritable --pdf path are each
// covered.
TEST_F(ReportCommandTest, FailuresWriteNothingAndEndWithStatusOne) {
  Documents d = Find();
  QFile damaged(dir_.filePath("QUOTE.FRF"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // QUOTE.FRF is written before any report runs, so the quote case meets this damaged file instead
  // of the installed default.
  damaged.write("ledgerlark-report 1\nband Nowhere height=-4\n");
  damaged.close();
  struct Case {
    QStringList args;
    const char* message;
  };
  const Case cases[] = {
      {{"report", "invoice", "999999"}, "ledgerlark-cli: Invoice 999999 not found.\n"},
      {{"report", "quote", "999999"}, "ledgerlark-cli: Quotation 999999 not found.\n"},
      {{"report", "customer", "999999"}, "ledgerlark-cli: Customer 999999 not found.\n"},
      {{"report", "invoice", QString::number(d.quote)}, "is a quotation."},
      {{"report", "quote", QString::number(d.invoice)}, "is an invoice, not a quotation."},
      // The damaged template: the file-open error naming it.
      {{"report", "quote", QString::number(d.quote)}, "ledgerlark-cli: Cannot open file \""},
      {{"report", "invoice", QString::number(d.invoice), "--pdf", dir_.filePath("no/such/dir/x.pdf")}, "x.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Result r = Cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(Pdfs(), QStringList{});
  }
  // The damaged template is left as it was.
  ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
  EXPECT_EQ(damaged.readAll(), QByteArray("ledgerlark-report 1\nband Nowhere height=-4\n"));
  // The missing output folder from the last case was not created.
  EXPECT_TRUE(QDir(dir_.filePath("no")).exists() == false);
}

struct UsageCase {
  const char* name;
  QStringList args;
  int status;
  // The status decides which stream is searched: 0 means help on stdout, 2 means bad usage on
  // stderr.
  const char* shows;  // on stdout for help, on stderr for bad usage
};

class UsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, AnswersWithItsStatus) {
  // Runs without --data unless the case supplies it, so usage errors are found before any books
  // are opened.
  Result r = RunProgram(LL_CLI_PROGRAM, GetParam().args, config_.path());
  EXPECT_EQ(r.status, GetParam().status);
  const QString& text = GetParam().status == 0 ? r.out : r.err;
  EXPECT_TRUE(text.contains(GetParam().shows)) << text.toStdString();
}

// Help and version exit with 0, and each usage error with 2. "-7" is taken as an unknown option
// rather than a negative number.
INSTANTIATE_TEST_SUITE_P(
    Usage, UsageTest,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, 0, "export customers FILE"},
        UsageCase{"ShortHelp", {"-h"}, 0, "export customers FILE"},
        UsageCase{"Version", {"--version"}, 0, "ledgerlark-cli (Ledgerlark) "},
        UsageCase{"CheckHelp", {"--data", "x", "check", "--help"}, 0,
                  "every line belongs to an existing invoice"},
        UsageCase{"ExportHelp", {"export", "--help"}, 0, "after it"},
        UsageCase{"NoCommand", {}, 2, "no command given"},
        UsageCase{"UnknownCommand", {"print"}, 2, "unknown command print"},
        UsageCase{"ReportHelp", {"report", "--help"}, 0, "CUSTOMER_INDEX.PDF"},
        UsageCase{"ReportWithoutDocument", {"report"}, 2, "report needs"},
        UsageCase{"ReportUnknownKind", {"report", "bill", "7"}, 2, "unknown report bill"},
        UsageCase{"ReportNumberNotDigits", {"report", "invoice", "7a"}, 2, "not a number: 7a"},
        UsageCase{"ReportNegativeNumber", {"report", "invoice", "-7"}, 2, "unknown option -7"},
        UsageCase{"ReportPdfWithoutFile", {"report", "invoice", "7", "--pdf"}, 2, "--pdf needs a file name"},
        UsageCase{"ReportPdfTwice", {"report", "quote", "7", "--pdf", "a", "--pdf", "b"}, 2, "--pdf given twice"},
        UsageCase{"ReportExtraWord", {"report", "customer", "3", "4"}, 2, "report needs"},
        UsageCase{"UnknownOption", {"--date", "x", "check"}, 2, "unknown option --date"},
        UsageCase{"DataWithoutFolder", {"--data"}, 2, "--data needs a folder"},
        UsageCase{"ExportWithoutFile", {"export", "customers"}, 2, "export needs"},
        UsageCase{"CheckWithArguments", {"check", "now"}, 2, "check takes no arguments"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ll
