// The report bridge: the data module's report `frReport1` with its report datasets, the
// statement amounts and the value-request handler, and the output paths every window uses.
//
// Report datasets: DB_Customers (dsCustomers), DB_Jobs (dsJobs), DB_Invoice (dsInvoice),
// DB_Items (dsItems), DB_Reports (dsReports). The program opens and positions their tables;
// the report only reads them (and moves through the main dataset, putting it back).
//
// Output paths:
//   preview            SetMainDataSet; LoadTemplate; PrepareReport; ShowPrepared
//   statement, balance SetMainDataSet; LoadTemplate; Show (prepare and preview)
//   batch print        SetMainDataSet; LoadTemplate; per invoice PrepareReport; PrintPrepared
//   PDF for e-mail     SetMainDataSet("DB_Items"); LoadTemplate; PrepareReport; ExportDocumentPdf
//   design             LoadTemplate; Design
// Preview, print and design are handed to the windows through the handlers below; without a
// handler they do nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/data_module.h"
#include "framework/core/currency.h"
#include "framework/report/report.h"

namespace ll {

// The statement amounts of the last statement, by their variable names.
struct TStatementAmounts {
  Currency Days0, Days30, Days60, Days90, GrandTotal;
};

class TReportBridge {
 public:
  static constexpr const char* kReportTitle = "Devizodozo";
  static constexpr const char* kInvoiceTemplate = "INVOICE.FRF";
  static constexpr const char* kQuoteTemplate = "QUOTE.FRF";
  static constexpr const char* kStatementTemplate = "STATEMENT.FRF";
  static constexpr const char* kBalanceTemplate = "BALANCE.FRF";
  static constexpr const char* kAccountTemplate = "ACCSTATUS.FRF";
  static constexpr const char* kCustomerTemplate = "CUSTREPORT.FRF";
  // Export kinds of ExportDocumentPdf.
  static constexpr int kKindQuote = 1;
  static constexpr int kKindInvoice = 2;

  explicit TReportBridge(TDataModule1& dataModule);
  ~TReportBridge();

  report::TfrReport& frReport1() { return report_; }
  TDataModule1& DataModule() { return dm_; }

  // "QUOTE.FRF" when the current invoice's IsQuote is true, else "INVOICE.FRF".
  std::string InvoiceTemplateName() const;

  void SetMainDataSet(const std::string& name) { report_.SetMainDataSet(name); }
  // Loads AppDir + fileName, first writing the default template when no such file exists.
  // Loading any template but the statement sets the statement amounts to 0, so no report shows
  // another customer's figures. Raises the file-open error for a file that cannot be read.
  void LoadTemplate(const std::string& fileName);
  void PrepareReport() { report_.PrepareReport(); }
  void ShowPrepared();
  void Show();
  void PrintPrepared();
  void Design();
  // The settings page's template list: entry 0 "INVOICE" .. 5 "CUSTOMER LIST" and their files.
  static const char* TemplateListEntry(int index);     // null outside 0..5
  static const char* TemplateListFileName(int index);  // null outside 0..5
  // Design path: loads the template of list entry `index` and opens the designer on it; the
  // main dataset stays as the last output path set it. False for an index outside the list.
  // Raises the file-open error for a template that cannot be read.
  bool DesignTemplate(int index);
  void SetGlobalVariable(const std::string& name, const TVariant& value) {
    report_.SetGlobalVariable(name, value);
  }

  // The statement (Part of the statements page) stores its amounts here and as variables.
  void SetStatementAmounts(const TStatementAmounts& amounts);
  const TStatementAmounts& StatementAmounts() const { return amounts_; }
  void ResetStatementAmounts();

  // The value-request handler: "0 Days", "30 Days", "60 Days", "90 Days" (exact case) get the
  // statement amounts; any other name is left to the report.
  void frReport1GetValue(const std::string& name, TVariant& value) const;

  // Exports the prepared report to AppDir + "QUOTE_" (kind 1) or "INVOICE_" (kind 2) + number
  // + ".PDF", replacing an existing file; other kinds do nothing. Returns the file written
  // (empty for other kinds); raises on failure, leaving no partial file.
  std::string ExportDocumentPdf(const std::string& number, int kind);
  // Exports the prepared report to any file.
  void ExportPdf(const std::string& fileName);

  // Set by the windows: show the previewer, print to the current printer, open the designer.
  std::function<void(report::TfrReport&)> OnShowPrepared;
  std::function<void(report::TfrReport&)> OnPrintPrepared;
  std::function<void(report::TfrReport&, const std::string& fileName)> OnDesign;

 private:
  std::string TemplatePath(const std::string& fileName) const;

  TDataModule1& dm_;
  report::TfrReport report_;
  std::unique_ptr<report::TfrDBDataSet> dbCustomers_, dbJobs_, dbInvoice_, dbItems_, dbReports_;
  TStatementAmounts amounts_;
  std::string loadedTemplate_;
};

}  // namespace ll
