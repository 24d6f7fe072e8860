// How the invoice windows print: a template over the current invoice's lines, previewed or
// printed on the current printer. The program hands the windows the report bridge's output
// (TReportInvoiceOutput); tests hand them a recording one.
#pragma once

#include <string>
#include <vector>

namespace ll {

class TInvoiceOutput {
 public:
  virtual ~TInvoiceOutput() = default;
  // Prepares `templateFile` ("INVOICE.FRF" or "QUOTE.FRF") over the current invoice and shows
  // it in the preview.
  virtual void Preview(const std::string& templateFile) = 0;
  // Prepares it and prints it on the current printer, all pages, one copy, without a dialog.
  // Raises when printing fails.
  virtual void Print(const std::string& templateFile) = 0;
};

}  // namespace ll
