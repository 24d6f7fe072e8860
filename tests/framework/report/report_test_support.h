// Small report fixtures shared by the report engine's tests: an invoice dataset of any length
// and a template text builder.
#pragma once

#include <memory>
#include <string>

#include "framework/report/report.h"

namespace ll::report::test {

// DB_Items with Number (1..lines), Description, Quantity (float), Price, SubTotal (Currency);
// line i costs i dollars.
std::unique_ptr<TfrUserDataset> MakeItems(int lines, const std::string& name = "DB_Items");
// A template: an invoice heading, column header, a master data band over the items, a page
// footer with the page's subtotal, the total carried and "Page X of Y", and a summary.
std::string InvoiceTemplate();

}  // namespace ll::report::test
