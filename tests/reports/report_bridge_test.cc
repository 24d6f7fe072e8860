/*
 * Tests the report bridge end to end over a freshly filled demonstration database. Each test
 * starts from a fixture that builds the database, opens the data module on it and wraps that
 * module in a bridge. The tests then drive template loading, report preparation and PDF export
 * through the bridge. The written PDF is validated by readers and turned into text with pdftotext,
 * and that text is searched for headings, numbers, customer names and amounts. Other tests check
 * the aged statement value requests, how missing and damaged templates are handled, the design
 * path and the export file naming.
 */
#include "reports/report_bridge.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/core/app_dir.h"
#include "framework/core/format_settings.h"
#include "reports/default_templates.h"
#include "reports/document_output.h"
#include "tests/app/test_database.h"
#include "tests/delivery/pdf/pdf_test_support.h"
#include "engine/sql/sql_engine.h"
#include "tools/ledgerlark_setup/demo_data.h"

namespace ll {
namespace {

namespace fs = std::filesystem;

// Runs pdftotext with -layout and reads its standard output ("-" as the output file), so the page
// text keeps its columns for the substring checks below.
std::string PdfText(const std::string& file) {
  return pdf::test::RunCommand("pdftotext -layout '" + file + "' -").Out;
}

// Copies a PDF, and its pages as PNG files, into $LL_REPORT_PREVIEW_DIR when that is set, for
// looking at the documents.
void KeepForLooking(const std::string& file) {
  // When the variable is unset, nothing is copied or rendered, so ordinary runs leave no files
  // behind.
  const char* dir = std::getenv("LL_REPORT_PREVIEW_DIR");
  if (!dir) return;
  std::string stem = fs::path(file).stem().string();
  fs::copy_file(file, fs::path(dir) / (stem + ".pdf"), fs::copy_options::overwrite_existing);
  // Page images are written beside the copied PDF under the same stem, one PNG per page at 70 dpi.
  pdf::test::RunCommand("pdftoppm -r 70 -png '" + file + "' '" + (fs::path(dir) / stem).string() + "'");
}

class ReportBridgeTest : public ProgramFolderTest {
 protected:
  // Order matters: the SQL engine must be installed and the database made before the data module
  // opens it, and the bridge is built last because it takes the opened module.
  void SetUp() override {
    ProgramFolderTest::SetUp();
    sql::InstallSqlEngine();
    MakeDatabase("4.0.3", [](const std::string& db) {
      setup::DemoOptions options;
      options.today = EncodeDate(2026, 6, 1);
      setup::FillDemoData(db, SchemaLayoutForTest(), options);
    });
    // The opened invoice table is asserted so a failed open stops the test here rather than in a
    // later report call.
    dm_ = std::make_unique<TDataModule1>(nullptr, 0);
    dm_->DataModule1Create();
    ASSERT_TRUE(dm_->tblInvoice->Active());
    bridge_ = std::make_unique<TReportBridge>(*dm_);
  }
  void TearDown() override {
    // Teardown runs in reverse order: the bridge goes before the module it refers to, and the
    // database is closed before the module is destroyed.
    bridge_.reset();
    if (dm_) dm_->CloseDatabase();
    dm_.reset();
    ProgramFolderTest::TearDown();
  }
  // The same layout is used to fill the demo data and named by MakeDatabase's version string, so
  // the two stay in step.
  static SchemaLayout SchemaLayoutForTest() { return LayoutForVersion("4.0.3"); }

  // Expected output paths are built by plain concatenation onto this value, such as App() +
  // "INVOICE_12.PDF", so the tests rely on it ending in a separator.
  std::string App() const { return dm_->AppDirectory(); }

  // The first invoice (or quotation) with at least two lines.
  int FindDocument(bool quote) {
    // Leaves tblInvoice on the matching row. Callers then read that invoice's customer, totals and
    // tblItems lines from this position. With no match the table is left at Eof, a failure is
    // recorded and 0 is returned.
    for (dm_->tblInvoice->First(); !dm_->tblInvoice->Eof(); dm_->tblInvoice->Next()) {
      // A null IsQuote counts as an invoice, not a quotation.
      bool isQuote = !dm_->tblInvoiceIsQuote->IsNull() && dm_->tblInvoiceIsQuote->AsBoolean();
      if (isQuote == quote && dm_->tblItems->RecordCount() >= 2) return dm_->tblInvoiceNumber->AsInteger();
    }
    ADD_FAILURE() << "no document";
    return 0;
  }

  // Only closes the query and sets its SQL; the caller opens it afterwards. A customer of 0 means
  // the SQL has no :CUSTOMER parameter, so none is bound.
  void OpenReports(const std::string& sql, int customer) {
    dm_->qryReports->Close();
    dm_->qryReports->SQL().SetText(sql);
    if (customer) dm_->qryReports->ParamByName("CUSTOMER").SetAsInteger(customer);
  }

  std::unique_ptr<TDataModule1> dm_;
  std::unique_ptr<TReportBridge> bridge_;
};

TEST_F(ReportBridgeTest, InvoiceAndQuotationPdfsCarryNumberCustomerAndTotal) {
  for (bool quote : {false, true}) {
    SCOPED_TRACE(quote ? "quote" : "invoice");
    int number = FindDocument(quote);
    // Runs twice: once with the first invoice that has two or more lines, then with the first such
    // quotation.
    std::string file = ProduceDocumentPdf(*bridge_, quote ? TDocumentKind::Quote : TDocumentKind::Invoice, number);
    EXPECT_EQ(file, App() + (quote ? "QUOTE_" : "INVOICE_") + std::to_string(number) + ".PDF");
    EXPECT_EQ(pdf::test::ValidateWithReaders(file), "");
    std::string text = PdfText(file);
    EXPECT_NE(text.find(quote ? "QUOTATION" : "TAX INVOICE"), std::string::npos);
    EXPECT_NE(text.find(std::to_string(number)), std::string::npos);
    EXPECT_NE(text.find(dm_->tblCustomersName->AsString()), std::string::npos) << text;
    // The amount the page is expected to show: total due less discount plus shipping, formatted as
    // the program formats currency text.
    Currency total = dm_->tblInvoiceTotalDue->AsCurrency() - dm_->tblInvoiceDiscount->AsCurrency() +
                     dm_->tblInvoiceShipping->AsCurrency();
    EXPECT_NE(text.find(FormatCurrencyText(total.ToDouble())), std::string::npos) << text;
    // Every line's description starts on the page.
    for (dm_->tblItems->First(); !dm_->tblItems->Eof(); dm_->tblItems->Next()) {
      // Only the first 12 characters are searched, so a long description wrapped over page lines
      // still matches; a shorter description is taken whole.
      std::string d = dm_->tblItemsDescription->AsString().substr(0, 12);
      EXPECT_NE(text.find(d), std::string::npos) << d;
    }
    KeepForLooking(file);
  }
}

// Prepares the statement, account and balance reports through the generic template path, then the
// customer sheet through ProduceDocumentPdf, all for the customer with the most unpaid invoices.
TEST_F(ReportBridgeTest, StatementAccountBalanceAndCustomerSheetPrepareOverTheDemoData) {
  // The customer with the most unpaid invoices.
  OpenReports("SELECT Customer, COUNT(*) AS N FROM INVOICE WHERE (IsQuote=False) AND (Balance > 0) GROUP BY Customer ORDER BY N DESC", 0);
  dm_->qryReports->Open();
  ASSERT_FALSE(dm_->qryReports->IsEmpty());
  // Rows are sorted by count descending, so the first row is the customer with the most unpaid
  // invoices.
  int customer = static_cast<int>(dm_->qryReports->FieldByName("Customer")->AsInteger());
  // Positions tblCustomers on that customer so its name can be read and later searched for in each
  // PDF.
  ASSERT_TRUE(dm_->tblCustomers->Locate("Index", TVariant(customer), 0));
  std::string name = dm_->tblCustomersName->AsString();

  // Four distinct small amounts make each aged column recognisable on the page; the fifth is given
  // in raw form and is expected to print as $123.46.
  TStatementAmounts amounts{Currency(11), Currency(22), Currency(33), Currency(44), Currency::FromRaw(1234567)};
  bridge_->SetStatementAmounts(amounts);
  OpenReports("SELECT * FROM INVOICE WHERE (IsQuote=False) AND (Balance > 0) AND (Customer=:CUSTOMER)", customer);
  dm_->qryReports->Open();
  // The statement template reads its rows from the query opened just above, registered under the
  // name DB_Reports.
  bridge_->SetMainDataSet("DB_Reports");
  bridge_->LoadTemplate(TReportBridge::kStatementTemplate);
  bridge_->PrepareReport();
  std::string file = App() + "STATEMENT.PDF";
  bridge_->ExportPdf(file);
  EXPECT_EQ(pdf::test::ValidateWithReaders(file), "");
  std::string text = PdfText(file);
  EXPECT_NE(text.find(name), std::string::npos);
  for (const char* amount : {"$11.00", "$22.00", "$33.00", "$44.00", "$123.46"})
    EXPECT_NE(text.find(amount), std::string::npos) << amount;
  KeepForLooking(file);

  struct Case {
    const char* templateName;
    const char* sql;
    const char* mainDataSet;
    const char* heading;
  } cases[] = {
      {TReportBridge::kAccountTemplate, "SELECT * FROM INVOICE WHERE (Customer = :CUSTOMER)", "DB_Reports", "CUSTOMER ACCOUNT"},
      {TReportBridge::kBalanceTemplate, "SELECT * FROM INVOICE WHERE (ISQUOTE=FALSE)", "DB_Reports", "BALANCE REPORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    // Only SQL that mentions :CUSTOMER gets the customer bound; the balance report's SQL has no
    // parameter.
    OpenReports(c.sql, std::string(c.sql).find(":CUSTOMER") != std::string::npos ? customer : 0);
    dm_->qryReports->Open();
    bridge_->SetMainDataSet(c.mainDataSet);
    bridge_->LoadTemplate(c.templateName);
    // Any report but the statement sees no statement amounts.
    TVariant slot;
    // The amounts set for the statement above are still held by the bridge, yet after another
    // template is loaded this request must read as zero.
    bridge_->frReport1GetValue("60 Days", slot);
    EXPECT_EQ(slot.AsCurrency(), Currency(0));
    bridge_->PrepareReport();
    // The output file takes the template file's stem plus ".PDF", so each case writes its own
    // file.
    std::string out = App() + fs::path(c.templateName).stem().string() + ".PDF";
    bridge_->ExportPdf(out);
    EXPECT_EQ(pdf::test::ValidateWithReaders(out), "");
    EXPECT_NE(PdfText(out).find(c.heading), std::string::npos);
    KeepForLooking(out);
  }

  std::string sheet = ProduceDocumentPdf(*bridge_, TDocumentKind::Customer, customer);
  EXPECT_EQ(pdf::test::ValidateWithReaders(sheet), "");
  std::string sheetText = PdfText(sheet);
  EXPECT_NE(sheetText.find(name), std::string::npos);
  EXPECT_NE(sheetText.find("CUSTOMER DETAILS"), std::string::npos);
  KeepForLooking(sheet);
}

// Only the four aged names are answered, and only when spelled exactly: "60 days" differs in case
// and gets nothing. The fifth amount (10) is not given out under "Grand Total", and a field
// reference is left to the report itself. An unanswered request leaves the slot empty.
TEST_F(ReportBridgeTest, ValueRequestsAnswerTheFourAgedAmountsByExactName) {
  bridge_->SetStatementAmounts({Currency(1), Currency(2), Currency(3), Currency(4), Currency(10)});
  struct Case {
    const char* name;
    bool answered;
    int value;
  } cases[] = {{"0 Days", true, 1}, {"30 Days", true, 2}, {"60 Days", true, 3}, {"90 Days", true, 4},
               {"60 days", false, 0}, {"Grand Total", false, 0}, {"DB_Invoice.\"Number\"", false, 0}};
  for (const Case& c : cases) {
    TVariant slot;
    bridge_->frReport1GetValue(c.name, slot);
    EXPECT_EQ(!slot.IsEmpty(), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(slot.AsCurrency(), Currency(c.value)) << c.name;
    }
  }
}

TEST_F(ReportBridgeTest, TemplatesAreInstalledWhenMissingAndADamagedOneIsKept) {
  // The fixture's program folder starts with none of the default template files.
  for (const TDefaultTemplate& t : DefaultTemplates()) EXPECT_FALSE(fs::exists(App() + t.FileName));
  bridge_->SetMainDataSet("DB_Items");
  bridge_->LoadTemplate(TReportBridge::kInvoiceTemplate);
  // Loading a template that is missing installs its default copy beside the program before use.
  EXPECT_TRUE(fs::exists(App() + "INVOICE.FRF"));
  { std::ofstream(App() + "QUOTE.FRF") << "ledgerlark-report 1\nband Summary\n  memo x=oops\nend\n"; }
  // QUOTE.FRF now exists but is damaged, so it is not replaced by the default. The load must throw
  // EFOpenError naming the file; reaching FAIL() means nothing was thrown.
  try {
    bridge_->LoadTemplate(TReportBridge::kQuoteTemplate);
    FAIL();
  } catch (const report::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open file \"" + App() + "QUOTE.FRF\""), std::string::npos) << e.what();
  }
  std::ifstream in(App() + "QUOTE.FRF");
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The damaged file is still on disk as written, shown by its "x=oops" line surviving.
  EXPECT_NE(kept.find("x=oops"), std::string::npos);
}

// For each listed index the design path installs the template if needed and hands the loaded
// report and its full path to OnDesign. It never alters the main data set set beforehand. Indices
// outside 0 to 5 give no file name and no design call.
TEST_F(ReportBridgeTest, TheDesignPathOpensTheListedTemplateAndLeavesTheMainDataset) {
  struct Entry {
    int index;
    const char* entry;
    const char* file;
  };
  const Entry entries[] = {{0, "INVOICE", "INVOICE.FRF"},         {1, "QUOTE", "QUOTE.FRF"},
                           {2, "STATEMENT", "STATEMENT.FRF"},     {3, "BALANCE SHEET", "BALANCE.FRF"},
                           {4, "CUSTOMER ACCOUNT", "ACCSTATUS.FRF"}, {5, "CUSTOMER LIST", "CUSTREPORT.FRF"}};
  std::vector<std::string> designed;
  // The callback checks that the template loaded with bands and records each file it was handed,
  // so the final count shows exactly six calls.
  bridge_->OnDesign = [&](report::TfrReport& r, const std::string& file) {
    EXPECT_FALSE(r.Template().Bands.empty());
    designed.push_back(file);
  };
  bridge_->SetMainDataSet("DB_Jobs");
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.entry);
    EXPECT_STREQ(TReportBridge::TemplateListEntry(e.index), e.entry);
    ASSERT_TRUE(bridge_->DesignTemplate(e.index));
    EXPECT_EQ(designed.back(), App() + e.file);
    EXPECT_EQ(bridge_->frReport1().MainDataSet(), "DB_Jobs");
  }
  // Both just below 0 and just past the last entry are refused, and neither reaches OnDesign.
  for (int outside : {-1, 6}) {
    EXPECT_EQ(TReportBridge::TemplateListFileName(outside), nullptr);
    EXPECT_FALSE(bridge_->DesignTemplate(outside));
  }
  EXPECT_EQ(designed.size(), 6u);
}

// ExportDocumentPdf names the file from the kind and the number text it is given, not from the
// prepared report: an invoice prepared here still exports as QUOTE_7.PDF. An unknown kind (3)
// returns an empty name and writes nothing.
TEST_F(ReportBridgeTest, ExportKindsNameTheFileAndOthersDoNothing) {
  int number = FindDocument(false);
  bridge_->SetMainDataSet("DB_Items");
  bridge_->LoadTemplate(bridge_->InvoiceTemplateName());
  bridge_->PrepareReport();
  EXPECT_EQ(bridge_->ExportDocumentPdf("7", TReportBridge::kKindQuote), App() + "QUOTE_7.PDF");
  EXPECT_TRUE(fs::exists(App() + "QUOTE_7.PDF"));
  EXPECT_EQ(bridge_->ExportDocumentPdf(std::to_string(number), 3), "");
  EXPECT_FALSE(fs::exists(App() + "INVOICE_" + std::to_string(number) + ".PDF"));
}

// Preparing the invoice report walks its lines. Afterwards tblItems must be back on the row it was
// on before, here its last line, identified by its Index field.
TEST_F(ReportBridgeTest, PreparingLeavesTheLinesWhereTheyWere) {
  FindDocument(false);
  dm_->tblItems->Last();
  int before = dm_->tblItemsIndex->AsInteger();
  bridge_->SetMainDataSet("DB_Items");
  bridge_->LoadTemplate(TReportBridge::kInvoiceTemplate);
  bridge_->PrepareReport();
  EXPECT_EQ(dm_->tblItemsIndex->AsInteger(), before);
  EXPECT_GE(bridge_->frReport1().Prepared().Pages.size(), 1u);
}

}  // namespace
}  // namespace ll
