/*
 * Builds the invoice fixtures the report tests share: a user dataset with any number of item rows,
 * and the text of an invoice template over it.
 */
#include "report_test_support.h"

namespace ll::report::test {

// Row i has Number i, Description "Item i", Quantity 1.0, and Price and SubTotal of Currency(i),
// so n lines total n(n+1)/2, such as 20100 for 200; zero or negative lines give an empty dataset.
std::unique_ptr<TfrUserDataset> MakeItems(int lines, const std::string& name) {
  auto ds = std::make_unique<TfrUserDataset>(
      name, std::vector<std::string>{"Number", "Description", "Quantity", "Price", "SubTotal"});
  for (int i = 1; i <= lines; ++i)
    ds->AddRow({TVariant(i), TVariant("Item " + std::to_string(i)), TVariant(1.0),
                TVariant(Currency(i)), TVariant(Currency(i))});
  return ds;
}

// The page header is skipped on the first page; in the page footer an unscoped SUM totals the page
// while the 'report' scope carries the running total, which the pagination test checks page by
// page.
std::string InvoiceTemplate() {
  return R"(ledgerlark-report 1
title text="Invoice"
page paper=A4 orientation=portrait margins=38,38,38,38

band ReportTitle height=60
  memo name=Heading x=0 y=0 w=400 h=30 size=18 bold=yes
  | INVOICE [Number]
end

band PageHeader height=20 firstpage=no
  memo name=Forward x=0 y=0 w=300 h=18 format="0.00"
  | Carried forward [SUM(DB_Items."SubTotal", 'report')]
end

band ColumnHeader height=20
  memo x=0 y=0 w=60 h=18 bold=yes
  | No.
  memo x=60 y=0 w=400 h=18 bold=yes
  | Description
  memo x=560 y=0 w=117 h=18 bold=yes align=right
  | Amount
end

band MasterData height=18
  memo name=LineNo x=0 y=0 w=60 h=18
  | [DB_Items."Number"]
  memo name=Desc x=60 y=0 w=400 h=18
  | [DB_Items."Description"]
  memo name=Amount x=560 y=0 w=117 h=18 align=right format="#,##0.00"
  | [DB_Items."SubTotal"]
end

band PageFooter height=40
  memo name=PageSum x=0 y=0 w=300 h=18 format="0.00"
  | Page total [SUM(DB_Items."SubTotal")]
  memo name=Carried x=300 y=0 w=377 h=18 align=right format="0.00"
  | Carried [SUM(DB_Items."SubTotal", 'report')]
  memo name=PageNo x=0 y=20 w=677 h=18 align=center
  | Page [PAGE#] of [TOTALPAGES]
end

band Summary height=30
  memo name=Total x=300 y=0 w=377 h=18 align=right bold=yes format="0.00"
  | Total [SUM(DB_Items."SubTotal")]
end
)";
}

}  // namespace ll::report::test
