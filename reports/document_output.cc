/*
 * Makes one document's PDF in a fixed order: post pending edits in the four tables, locate the
 * record, set the report's main dataset, load the template, prepare, export. For a customer
 * document, a scoped guard links the jobs table to the customers source for the length of the
 * call. For invoices and quotations, the customer and job tables are positioned on the invoice,
 * and the requested kind is checked against the template its IsQuote selects.
 */
#include "reports/document_output.h"

#include "framework/core/app_dir.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

// While alive, the jobs table shows the jobs of the current customer; its own link comes back
// afterwards.
class JobsOfCustomer {
 public:
  // Saves the jobs table's master source and fields, then links it to dsCustomers by "Index". The
  // destructor restores them in reverse order and swallows errors, so it never throws while the
  // stack unwinds after a report error.
  explicit JobsOfCustomer(TDataModule1& dm)
      : jobs_(*dm.tblJobs), source_(jobs_.MasterSource()), fields_(jobs_.MasterFields()) {
    jobs_.SetMasterSource(dm.dsCustomers);
    jobs_.SetMasterFields("Index");
  }
  ~JobsOfCustomer() {
    try {
      jobs_.SetMasterFields(fields_);
      jobs_.SetMasterSource(source_);
    } catch (...) {
      // Only the jobs list's link to its master is lost (it shows all jobs); no data.
    }
  }

 private:
  TTarnTable& jobs_;
  TDataSource* source_;
  std::string fields_;
};

void PostPending(TDataSet* set) {
  // Only sets in edit or insert state are posted; a null set, or one only browsing, is left as it
  // is.
  if (set && (set->State() == dsEdit || set->State() == dsInsert)) set->Post();
}

}  // namespace

std::string ProduceDocumentPdf(TReportBridge& bridge, TDocumentKind kind, int key, const std::string& pdfPath) {
  TDataModule1& dm = bridge.DataModule();
  for (TDataSet* set : {static_cast<TDataSet*>(dm.tblCustomers), static_cast<TDataSet*>(dm.tblJobs),
                        static_cast<TDataSet*>(dm.tblItems), static_cast<TDataSet*>(dm.tblInvoice)})
    PostPending(set);
  if (kind == TDocumentKind::Customer) {
    if (!dm.tblCustomers->Locate("Index", TVariant(key), 0))
      throw Exception("Customer " + std::to_string(key) + " not found.");
    JobsOfCustomer link(dm);
    bridge.SetMainDataSet("DB_Jobs");
    bridge.LoadTemplate(TReportBridge::kCustomerTemplate);
    bridge.PrepareReport();
    std::string file = pdfPath.empty() ? dm.AppDirectory() + "CUSTOMER_" + std::to_string(key) + ".PDF" : pdfPath;
    bridge.ExportPdf(file);
    return file;
  }
  if (!dm.tblInvoice->Locate("Number", TVariant(key), 0))
    throw Exception(std::string(kind == TDocumentKind::Quote ? "Quotation " : "Invoice ") + std::to_string(key) +
                    " not found.");
  dm.tblCustomers->Locate("Index", TVariant(dm.tblInvoiceCustomer->AsInteger()), 0);
  if (!dm.tblInvoiceJob->IsNull()) dm.tblJobs->Locate("Index", TVariant(dm.tblInvoiceJob->AsInteger()), 0);
  std::string templateName = bridge.InvoiceTemplateName();
  bool quote = templateName == TReportBridge::kQuoteTemplate;
  // This check runs after the tables were positioned, so on this error they stay on the found
  // record and nothing is exported.
  if (quote != (kind == TDocumentKind::Quote))
    throw Exception(std::string(quote ? "Invoice " : "Quotation ") + std::to_string(key) +
                    (quote ? " is a quotation." : " is an invoice, not a quotation."));
  bridge.SetMainDataSet("DB_Items");
  bridge.LoadTemplate(templateName);
  bridge.PrepareReport();
  if (pdfPath.empty())
    return bridge.ExportDocumentPdf(std::to_string(key), quote ? TReportBridge::kKindQuote : TReportBridge::kKindInvoice);
  bridge.ExportPdf(pdfPath);
  return pdfPath;
}

}  // namespace ll
