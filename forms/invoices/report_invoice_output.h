// TReportInvoiceOutput: the invoice windows' printing through the report bridge: the lines
// (DB_Items) as the main dataset, the template loaded from the program's folder, prepared, then
// previewed or printed by the bridge's handlers.
#pragma once

#include "forms/invoices/invoice_output.h"

namespace ll {

class TReportBridge;

class TReportInvoiceOutput : public TInvoiceOutput {
 public:
  explicit TReportInvoiceOutput(TReportBridge& bridge) : bridge_(bridge) {}
  void Preview(const std::string& templateFile) override;
  void Print(const std::string& templateFile) override;

 private:
  void Prepare(const std::string& templateFile);
  TReportBridge& bridge_;
};

}  // namespace ll
