// One call that makes a document's PDF from the data module, for the command line and for
// scripted runs: the same bridge, templates and filter as the windows use.
#pragma once

#include <string>

#include "reports/report_bridge.h"

namespace ll {

enum class TDocumentKind { Invoice, Quote, Customer };

// Invoice and Quote: finds the invoice or quotation of that Number, positions the customer and
// job tables on its customer and job, and prints "QUOTE.FRF" when its IsQuote is true, else
// "INVOICE.FRF", over its lines. Customer: the customer of that Index with its jobs through
// "CUSTREPORT.FRF". The PDF goes to `pdfPath`, or when empty to AppDir + "INVOICE_"/"QUOTE_" +
// number + ".PDF" (by IsQuote) or AppDir + "CUSTOMER_" + index + ".PDF". Returns the file
// written. Raises ll::Exception "Invoice 17 not found." / "Quotation 17 not found." /
// "Customer 4 not found.", "Invoice 7
// is a quotation." (kind Invoice on a quotation), "Quotation 8 is an invoice, not a
// quotation." (kind Quote on an invoice), and the report's and filter's errors, writing
// nothing; the tables are left positioned on the record.
std::string ProduceDocumentPdf(TReportBridge& bridge, TDocumentKind kind, int key,
                               const std::string& pdfPath = {});

}  // namespace ll
