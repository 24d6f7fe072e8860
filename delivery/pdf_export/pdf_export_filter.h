// TfrPDFExportFilter: the report engine's export filter that writes prepared pages as a PDF
// document through the page-layout components of the PDF writer.
//
// Report units become points by kx = 596/753 horizontally and ky = 842/1072 vertically.
// Positions and sizes round to the nearest whole point with an exact half going down; page
// sizes take the largest whole number strictly below the exact product (753 by 1072 units give
// 595 by 841 points). Each object becomes: a filled rectangle for its fill colour; an image for
// a picture, bar code, check box or shape; one closed rectangle for a solid four-sided frame,
// else one line per frame side (right, left, bottom, top); a text item per output line.
//
// Beyond the layout rules:
//  - every PDF page takes the size of its own prepared page;
//  - a text line is placed by the PDF font's widths and the memo's alignment, and is given the
//    room it needs when it is wider than its object, so no character is cut;
//  - a font colour outside the allowed range prints black; a font size above 300 points prints
//    at 300;
//  - nothing reaches the stream before Finish, which raises on failure; the destructor never
//    raises.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_report.h"
#include "framework/report/export_filter.h"

namespace ll::pdf {
class TPdfReportPage;
class TPdfReportText;
}

namespace ll::report {

inline constexpr const char* kPdfFilterDescription = "Adobe Acrobat Pdf  (*.pdf)";
inline constexpr const char* kPdfFilterMask = "*.pdf";

// The conversions of the filter, in exact integer arithmetic.
int PdfRoundX(int units);  // nearest whole point of units * 596 / 753, halves down
int PdfRoundY(int units);  // nearest whole point of units * 842 / 1072, halves down
int PdfTruncX(int units);  // largest whole number strictly below units * 596 / 753
int PdfTruncY(int units);  // largest whole number strictly below units * 842 / 1072

class TfrPDFExportFilter : public TfrExportFilter {
 public:
  explicit TfrPDFExportFilter(pdf::TPdfOutputStream& stream);
  ~TfrPDFExportFilter() override;

  void OnBeginPage(const TfrPreparedPage& page) override;
  void OnData(int x, int y, const TfrView& view) override;
  void OnText(int x, int y, const std::string& line, const TfrView& view) override;
  void OnEndPage() override;
  void Finish() override;

  pdf::TPdfReport& LayoutReport() { return *report_; }
  // The page being laid out (between OnBeginPage and OnEndPage), for tests.
  pdf::TPdfReportPage* CurrentPage() { return page_.get(); }

 private:
  std::unique_ptr<pdf::TPdfReport> report_;
  std::unique_ptr<pdf::TPdfReportPage> page_;
  // The text items of the page being laid out, and the line lists of printed pages kept for
  // the next page's items: a page holds hundreds of one-line cells.
  std::vector<pdf::TPdfReportText*> texts_;
  std::vector<std::vector<std::string>> spareLines_;
  bool finished_ = false;
};

// Registers the filter under its description and mask; call once at program start.
void RegisterPdfExportFilter();
const TfrExportFilterClass& PdfExportFilterClass();

}  // namespace ll::report
