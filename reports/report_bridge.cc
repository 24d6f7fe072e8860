/*
 * Wraps one report over the data module's five data sources and hands preview, print and design to
 * handlers set from outside. Templates are read from the data module's folder, or AppDir when that
 * is empty. A missing template is first restored from the built-in copy, then matched ignoring
 * case. Statement amounts are kept both as report variables and in amounts_, which the value
 * handler reads.
 */
#include "reports/report_bridge.h"

#include <strings.h>

#include <filesystem>
#include <iterator>

#include "delivery/pdf_export/pdf_export_filter.h"
#include "framework/core/app_dir.h"
#include "reports/default_templates.h"

namespace ll {

TReportBridge::TReportBridge(TDataModule1& dm) : dm_(dm) {
  report_.Title = kReportTitle;
  dbCustomers_ = std::make_unique<report::TfrDBDataSet>("DB_Customers", dm.dsCustomers);
  dbJobs_ = std::make_unique<report::TfrDBDataSet>("DB_Jobs", dm.dsJobs);
  dbInvoice_ = std::make_unique<report::TfrDBDataSet>("DB_Invoice", dm.dsInvoice);
  dbItems_ = std::make_unique<report::TfrDBDataSet>("DB_Items", dm.dsItems);
  dbReports_ = std::make_unique<report::TfrDBDataSet>("DB_Reports", dm.dsReports);
  // All five datasets are registered; the main dataset stays DB_Reports until an output path sets
  // another.
  for (report::TfrDataset* d : {dbCustomers_.get(), dbJobs_.get(), dbInvoice_.get(), dbItems_.get(), dbReports_.get()})
    report_.AddDataSet(d);
  report_.SetMainDataSet("DB_Reports");
  report_.OnGetValue = [this](const std::string& name, TVariant& value) { frReport1GetValue(name, value); };
  report::RegisterPdfExportFilter();
}

TReportBridge::~TReportBridge() = default;

std::string TReportBridge::InvoiceTemplateName() const {
  TDataSet* invoice = dm_.tblInvoice;
  // Each guard avoids reading IsQuote from a missing field, a closed or empty table, or a null
  // value; any of those gives the invoice template.
  bool quote = invoice && invoice->Active() && !invoice->IsEmpty() && dm_.tblInvoiceIsQuote &&
               !dm_.tblInvoiceIsQuote->IsNull() && dm_.tblInvoiceIsQuote->AsBoolean();
  return quote ? kQuoteTemplate : kInvoiceTemplate;
}

std::string TReportBridge::TemplatePath(const std::string& fileName) const {
  // The file name is appended with no separator, so the folder string must already end with one.
  std::string dir = dm_.AppDirectory().empty() ? AppDir() : dm_.AppDirectory();
  return dir + fileName;
}

void TReportBridge::LoadTemplate(const std::string& fileName) {
  if (strcasecmp(fileName.c_str(), kStatementTemplate) != 0) ResetStatementAmounts();
  std::string path = TemplatePath(fileName);
  std::string folder = std::filesystem::path(path).parent_path().string();
  // Restoring comes before the lookup: when no file of this name exists in any case, the built-in
  // text is written under the requested name.
  if (!folder.empty()) InstallTemplateIfMissing(folder, std::filesystem::path(path).filename().string());
  // Match the file name without regard to case, as the program's file systems do.
  std::error_code ec;
  // When the exact name is absent, a file differing only in case is used, e.g. "invoice.frf" for
  // "INVOICE.FRF". If none is found, the original path goes to LoadFromFile.
  if (!std::filesystem::exists(path, ec) && !folder.empty())
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (strcasecmp(entry.path().filename().string().c_str(), fileName.c_str()) == 0) {
        path = entry.path().string();
        break;
      }
  report_.LoadFromFile(path);
  // The title is set again after each load; loadedTemplate_ keeps the path actually loaded, which
  // Design hands to the designer.
  report_.Title = kReportTitle;
  loadedTemplate_ = path;
}

void TReportBridge::ShowPrepared() {
  if (OnShowPrepared) OnShowPrepared(report_);
}

void TReportBridge::Show() {
  report_.PrepareReport();
  ShowPrepared();
}

void TReportBridge::PrintPrepared() {
  if (OnPrintPrepared) OnPrintPrepared(report_);
}

void TReportBridge::Design() {
  if (OnDesign) OnDesign(report_, loadedTemplate_);
}

namespace {
struct TemplateListItem {
  const char* entry;
  const char* file;
};
const TemplateListItem kTemplateList[] = {
    {"INVOICE", TReportBridge::kInvoiceTemplate},           {"QUOTE", TReportBridge::kQuoteTemplate},
    {"STATEMENT", TReportBridge::kStatementTemplate},       {"BALANCE SHEET", TReportBridge::kBalanceTemplate},
    {"CUSTOMER ACCOUNT", TReportBridge::kAccountTemplate}, {"CUSTOMER LIST", TReportBridge::kCustomerTemplate},
};
}  // namespace

const char* TReportBridge::TemplateListEntry(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kTemplateList)) ? kTemplateList[index].entry : nullptr;
}

const char* TReportBridge::TemplateListFileName(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kTemplateList)) ? kTemplateList[index].file : nullptr;
}

bool TReportBridge::DesignTemplate(int index) {
  const char* file = TemplateListFileName(index);
  if (!file) return false;
  LoadTemplate(file);
  Design();
  return true;
}

void TReportBridge::SetStatementAmounts(const TStatementAmounts& a) {
  amounts_ = a;
  // The variables and amounts_ are set together; the value handler answers the four day columns
  // from amounts_, while "Grand Total" exists only as a variable.
  report_.SetGlobalVariable("0 Days", TVariant(a.Days0));
  report_.SetGlobalVariable("30 Days", TVariant(a.Days30));
  report_.SetGlobalVariable("60 Days", TVariant(a.Days60));
  report_.SetGlobalVariable("90 Days", TVariant(a.Days90));
  report_.SetGlobalVariable("Grand Total", TVariant(a.GrandTotal));
}

void TReportBridge::ResetStatementAmounts() { SetStatementAmounts(TStatementAmounts{}); }

void TReportBridge::frReport1GetValue(const std::string& name, TVariant& value) const {
  if (name == "0 Days") value = TVariant(amounts_.Days0);
  else if (name == "30 Days") value = TVariant(amounts_.Days30);
  else if (name == "60 Days") value = TVariant(amounts_.Days60);
  else if (name == "90 Days") value = TVariant(amounts_.Days90);
}

void TReportBridge::ExportPdf(const std::string& fileName) {
  report_.ExportTo(report::PdfExportFilterClass(), fileName);
}

std::string TReportBridge::ExportDocumentPdf(const std::string& number, int kind) {
  // Kind 1 gives "QUOTE_" and kind 2 "INVOICE_": invoice "17" as kind 2 goes to the template
  // folder + "INVOICE_17.PDF". Any other kind returns an empty string without exporting.
  const char* prefix = kind == kKindQuote ? "QUOTE_" : kind == kKindInvoice ? "INVOICE_" : nullptr;
  if (!prefix) return {};
  std::string file = TemplatePath(prefix + number + ".PDF");
  ExportPdf(file);
  return file;
}

}  // namespace ll
