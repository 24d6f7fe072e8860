/*
 * Previews or prints an invoice through the report bridge. Each call first prepares the report
 * again: DB_Items as the main dataset, then the given template, then the preparation step.
 */
#include "forms/invoices/report_invoice_output.h"

#include "reports/report_bridge.h"

namespace ll {

void TReportInvoiceOutput::Prepare(const std::string& templateFile) {
  bridge_.SetMainDataSet("DB_Items");
  bridge_.LoadTemplate(templateFile);
  bridge_.PrepareReport();
}

void TReportInvoiceOutput::Preview(const std::string& templateFile) {
  Prepare(templateFile);
  bridge_.ShowPrepared();
}

void TReportInvoiceOutput::Print(const std::string& templateFile) {
  Prepare(templateFile);
  bridge_.PrintPrepared();
}

}  // namespace ll
