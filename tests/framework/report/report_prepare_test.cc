/*
 * Prepares whole reports and checks the pages they produce: a 200-line invoice over several pages
 * with page totals, carried totals and "Page X of Y", repeated preparation, groups, a memo taller
 * than a page, variable lookup order, error messages and stretching rows. Each test loads template
 * text into a TfrReport, attaches its datasets, calls PrepareReport and reads Prepared().Pages.
 * FindObject and TextOf look prepared objects up by their view name.
 */
#include <gtest/gtest.h>

#include <regex>

#include "framework/report/report.h"
#include "framework/report/text_measure.h"
#include "report_test_support.h"

namespace ll::report {
namespace {

// Returns the first object with that name on the page, or nullptr; a second object with the same
// name is never reached.
const TfrPreparedObject* FindObject(const TfrPreparedPage& page, const std::string& name) {
  for (const TfrPreparedObject& o : page.Objects)
    if (o.View.Name == name) return &o;
  return nullptr;
}

std::string TextOf(const TfrPreparedPage& page, const std::string& name) {
  const TfrPreparedObject* o = FindObject(page, name);
  if (!o) return "<none>";
  std::string s;
  for (const TfrPreparedLine& l : o->Lines) s += (s.empty() ? "" : "\n") + l.Text;
  return s;
}

class InvoicePagination : public ::testing::Test {
 protected:
  void SetUp() override {
    // 200 rows in 18-high data bands, enough for the at least four pages the pagination test
    // asserts.
    items_ = test::MakeItems(200);
    report_.AddDataSet(items_.get());
    report_.SetMainDataSet("DB_Items");
    report_.SetGlobalVariable("Number", TVariant(1042));
    report_.LoadFromText(test::InvoiceTemplate());
    report_.PrepareReport();
  }
  std::unique_ptr<TfrUserDataset> items_;
  TfrReport report_;
};

TEST_F(InvoicePagination, EveryLineOnceInOrderWithTotalsCarriedAndPageXOfY) {
  const auto& pages = report_.Prepared().Pages;
  ASSERT_GE(pages.size(), 4u);
  const int n = static_cast<int>(pages.size());
  int expectNext = 1;
  // Running sum of line values through the current page; since line i costs i dollars, it is what
  // "Carried" must show.
  long carried = 0;
  const TfrPageSettings& ps = report_.Template().Page;
  for (int p = 0; p < n; ++p) {
    const TfrPreparedPage& page = pages[static_cast<size_t>(p)];
    long pageSum = 0;
    for (const TfrPreparedObject& o : page.Objects) {
      // Nothing is drawn outside the margins.
      EXPECT_GE(o.View.Y, ps.MarginTop);
      EXPECT_LE(o.View.Y + o.View.Height, ps.Height - ps.MarginBottom);
      if (o.View.Name != "LineNo") continue;
      ASSERT_EQ(o.Lines.size(), 1u);
      EXPECT_EQ(std::stoi(o.Lines[0].Text), expectNext);
      // Line numbers must continue across pages without gaps or repeats; the page total is the sum
      // of the numbers seen on the page.
      pageSum += expectNext++;
    }
    carried += pageSum;
    EXPECT_EQ(TextOf(page, "PageNo"), "Page " + std::to_string(p + 1) + " of " + std::to_string(n));
    EXPECT_EQ(TextOf(page, "PageSum"), "Page total " + std::to_string(pageSum) + ".00");
    EXPECT_EQ(TextOf(page, "Carried"), "Carried " + std::to_string(carried) + ".00");
    // Forward's band is set firstpage=no and Heading belongs to the report title, so each appears
    // on only one side of the first page break.
    if (p == 0) {
      EXPECT_EQ(TextOf(page, "Heading"), "INVOICE 1042");
      EXPECT_EQ(FindObject(page, "Forward"), nullptr);
    } else {
      EXPECT_EQ(FindObject(page, "Heading"), nullptr);
      EXPECT_EQ(TextOf(page, "Forward"), "Carried forward " + std::to_string(carried - pageSum) + ".00");
    }
  }
  // 201 means each of the 200 lines appeared once; the grand total is 200 × 201 / 2 = 20100.
  EXPECT_EQ(expectNext, 201);
  EXPECT_EQ(TextOf(pages.back(), "Total"), "Total 20100.00");
  // The column header repeats on every page.
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_NE(report_.Prepared().PageText(p).find("Description"), std::string::npos) << p;
}

TEST_F(InvoicePagination, PreparingAgainGivesTheSamePages) {
  std::vector<std::string> before;
  for (size_t p = 0; p < report_.Prepared().Pages.size(); ++p) before.push_back(report_.Prepared().PageText(p));
  // Preparing again on the same report must start over, so the page count and every page's text,
  // totals included, match the first run.
  report_.PrepareReport();
  ASSERT_EQ(report_.Prepared().Pages.size(), before.size());
  for (size_t p = 0; p < before.size(); ++p) EXPECT_EQ(report_.Prepared().PageText(p), before[p]);
}

// The group header's condition is the Customer field, so a new group starts when it changes; the
// unscoped SUM totals the group in the footer and the whole report in the summary, and COUNT()
// counts the group's rows.
const char* kGroupTemplate = R"(ledgerlark-report 1
band PageHeader height=20
  memo x=0 y=0 w=200 h=18
  | Statement
end
band GroupHeader name=ByCustomer height=20 condition="DB_Reports.Customer"
  memo name=Head x=0 y=0 w=400 h=18
  | Customer [DB_Reports."Customer"]
end
band MasterData height=18
  memo name=Row x=0 y=0 w=400 h=18 format="0.00"
  | [DB_Reports.Customer] [DB_Reports.Amount]
end
band GroupFooter height=20
  memo name=Foot x=0 y=0 w=400 h=18 format="0.00"
  | Subtotal [DB_Reports.Customer] [SUM(DB_Reports.Amount)] in [STR(COUNT())]
end
band Summary height=20
  memo name=Grand x=0 y=0 w=400 h=18 format="0.00"
  | Grand [SUM(DB_Reports.Amount)]
end
)";

std::vector<std::string> AllLines(const TfrPreparedReport& r) {
  std::vector<std::string> out;
  for (const TfrPreparedPage& p : r.Pages)
    for (const TfrPreparedObject& o : p.Objects)
      for (const TfrPreparedLine& l : o.Lines) out.push_back(l.Text);
  return out;
}

// Six rows for three customers: A sums 1+2+3 = 6 over 3 rows, B 30 over 2, C 5 over 1, and the
// grand total is 41.
TEST(Groups, HeadersAndFootersFrameEachGroupWithItsOwnTotals) {
  TfrUserDataset rows("DB_Reports", {"Customer", "Amount"});
  for (auto [c, a] : std::vector<std::pair<const char*, int>>{{"A", 1}, {"A", 2}, {"A", 3}, {"B", 10}, {"B", 20}, {"C", 5}})
    rows.AddRow({TVariant(c), TVariant(Currency(a))});
  TfrReport report;
  report.AddDataSet(&rows);
  report.SetMainDataSet("DB_Reports");
  report.LoadFromText(kGroupTemplate);
  report.PrepareReport();
  std::vector<std::string> expected = {
      "Statement", "Customer A", "A 1.00", "A 2.00", "A 3.00", "Subtotal A 6.00 in 3",
      "Customer B", "B 10.00", "B 20.00", "Subtotal B 30.00 in 2",
      "Customer C", "C 5.00", "Subtotal C 5.00 in 1", "Grand 41.00"};
  EXPECT_EQ(AllLines(report.Prepared()), expected);
}

TEST(Groups, AGroupSpanningPagesRepeatsItsHeader) {
  TfrUserDataset rows("DB_Reports", {"Customer", "Amount"});
  // 100 rows for customer A and then 20 for B, so group A runs past the first page.
  for (int i = 0; i < 120; ++i) rows.AddRow({TVariant(i < 100 ? "A" : "B"), TVariant(Currency(1))});
  TfrReport report;
  report.AddDataSet(&rows);
  report.SetMainDataSet("DB_Reports");
  report.LoadFromText(kGroupTemplate);
  report.PrepareReport();
  const auto& pages = report.Prepared().Pages;
  ASSERT_GE(pages.size(), 2u);
  for (size_t p = 0; p < pages.size(); ++p) {
    std::string first;
    for (const TfrPreparedObject& o : pages[p].Objects)
      if (o.View.Name == "Head" || o.View.Name == "Row") {
        first = o.Lines[0].Text;
        break;
      }
    EXPECT_EQ(first.rfind("Customer ", 0), 0u) << "page " << p + 1 << " starts with " << first;
  }
  std::vector<std::string> lines = AllLines(report.Prepared());
  // The page break does not reset the group's total or count: A still sums 100 over 100 rows.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Subtotal A 100.00 in 100"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Grand 120.00"), lines.end());
}

TEST(Split, ATallMemoContinuesOnTheNextPageWithoutCuttingALine) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "Paragraph line " + std::to_string(i) + "\\n";
  TfrReport report;
  report.SetGlobalVariable("Long", TVariant(std::string()));
  // The whole body comes from one IF expression, so what splits across pages is the wrapped result
  // of a single memo.
  std::string tpl = "ledgerlark-report 1\nband Summary height=18\n  memo name=Long x=0 y=0 w=600 h=18 stretch=yes frame=all\n  | [IF(1, '";
  std::string body;
  for (int i = 1; i <= 150; ++i) body += "Line " + std::to_string(i) + " ";
  tpl += body + "', '')]\nend\nband PageFooter height=20\n  memo name=P x=0 y=0 w=100 h=18\n  | [PAGE#]\nend\n";
  report.LoadFromText(tpl);
  // Narrow enough to wrap into one line per word pair.
  report.Template().Bands[0].Objects[0].Width = 60;
  report.PrepareReport();
  const auto& pages = report.Prepared().Pages;
  ASSERT_GE(pages.size(), 2u);
  const TfrPageSettings& ps = report.Template().Page;
  // Lowest usable y: above the bottom margin and the 20-high page footer band.
  int bottom = ps.Height - ps.MarginBottom - 20;
  std::string joined;
  for (const TfrPreparedPage& page : pages) {
    const TfrPreparedObject* o = FindObject(page, "Long");
    ASSERT_NE(o, nullptr);
    double lh = LineHeightUnits(o->View.Font);
    for (const TfrPreparedLine& l : o->Lines) {
      // Each wrapped line must end above the footer, allowing one unit, so no line is cut by the
      // page break.
      EXPECT_LE(l.Y + lh, bottom + 1) << l.Text;
      joined += l.Text + " ";
    }
    // Split parts keep their side frames, and close only at the memo's ends.
    EXPECT_TRUE(o->View.FrameTyp & kfrFrameLeft);
  }
  // Joining every page's lines with spaces must give back the body exactly, trailing space
  // included, so no word is lost or repeated.
  EXPECT_EQ(joined, body);
  EXPECT_FALSE(FindObject(pages[0], "Long")->View.FrameTyp & kfrFrameBottom);
  EXPECT_FALSE(FindObject(pages[1], "Long")->View.FrameTyp & kfrFrameTop);
}

TEST(Variables, TheCallbackAnswersFirstThenGlobalsThenTheEngine) {
  TfrReport report;
  report.SetGlobalVariable("0 Days", TVariant(Currency(5)));
  report.SetGlobalVariable("Grand Total", TVariant(Currency(7)));
  report.OnGetValue = [](const std::string& name, TVariant& slot) {
    if (name == "0 Days") slot = TVariant(Currency(42));
  };
  report.LoadFromText(
      "ledgerlark-report 1\nband Summary height=20\n  memo name=V x=0 y=0 w=600 h=18\n"
      "  | [0 Days] [Grand Total] [\"Grand Total\" + 1] [PAGE#]/[TOTALPAGES]\nend\n");
  report.PrepareReport();
  // The callback's 42 wins over the global 5, the quoted name adds 1 to the global 7, and PAGE#
  // and TOTALPAGES come from the engine as 1/1.
  EXPECT_EQ(report.Prepared().PageText(0), "42.00 7.00 8.00 1/1\n");
}

TEST(Variables, AMissingNameIsReportedByName) {
  TfrReport report;
  auto items = test::MakeItems(1);
  report.AddDataSet(items.get());
  report.SetMainDataSet("DB_Items");
  struct Case {
    const char* memo;
    const char* message;
  } cases[] = {{"[60 Days]", "Unknown variable \"60 Days\""},
               {"[DB_Items.\"Prise\"]", "Unknown field \"Prise\" of dataset \"DB_Items\""},
               {"[DB_Item.\"Price\"]", "Unknown dataset \"DB_Item\""}};
  for (const Case& c : cases) {
    // The same report is reloaded for each case; the message must name both the missing item and
    // the memo "Bad" it appears in.
    report.LoadFromText(std::string("ledgerlark-report 1\nband MasterData height=20\n  memo name=Bad x=0 y=0 w=100 h=18\n  | ") +
                        c.memo + "\nend\n");
    try {
      report.PrepareReport();
      ADD_FAILURE() << c.memo;
    } catch (const EReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("\"Bad\""), std::string::npos) << e.what();
    }
  }
}

TEST(Layout, StretchingCellsGrowTheRowAndTheirNeighbours) {
  TfrUserDataset rows("DB_Items", {"Description", "Amount"});
  rows.AddRow({TVariant("a description long enough to wrap over several lines of a narrow column"), TVariant(Currency(3))});
  TfrReport report;
  report.AddDataSet(&rows);
  report.SetMainDataSet("DB_Items");
  report.LoadFromText(R"(ledgerlark-report 1
band MasterData height=18
  memo name=D x=0 y=0 w=120 h=18 stretch=yes frame=all
  | [DB_Items.Description]
  memo name=A x=120 y=0 w=80 h=18 stretch=yes frame=all align=right
  | [DB_Items.Amount]
  line name=Sep x=200 y=0 w=0 h=18
end
)");
  report.PrepareReport();
  const TfrPreparedPage& page = report.Prepared().Pages[0];
  const TfrPreparedObject* d = FindObject(page, "D");
  // The 120-wide description wraps over more than two lines, and the row's other objects, the
  // amount memo and the zero-width line, take its stretched height.
  ASSERT_GT(d->Lines.size(), 2u);
  EXPECT_GT(d->View.Height, 18);
  EXPECT_EQ(FindObject(page, "A")->View.Height, d->View.Height);
  EXPECT_EQ(FindObject(page, "Sep")->View.Height, d->View.Height);
  EXPECT_EQ(FindObject(page, "Sep")->View.FrameTyp, kfrFrameLeft);
  // Wrapped lines fit the column in the PDF font.
  for (const TfrPreparedLine& l : d->Lines) EXPECT_LE(TextWidthPoints(d->View.Font, l.Text), 120 * kPointsPerUnitX - 4);
}

}  // namespace
}  // namespace ll::report
