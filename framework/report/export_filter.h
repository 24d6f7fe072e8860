// Export filters: how a prepared report leaves the engine as a file.
//
// The engine opens the output stream, makes the filter on it and hands it the pages in order:
//   OnBeginDoc; for each page: OnBeginPage(page), for each object OnData(x, y, view) and, for a
//   memo, OnText(x, y, line, view) per output line; OnEndPage; then OnEndDoc; then Finish.
// Finish writes whatever the filter still holds and reports failure by raising; the engine
// calls it before it closes the stream and destroys the filter. A destructor never raises.
//
// Filters are registered by description and file mask ("Adobe Acrobat Pdf  (*.pdf)", "*.pdf")
// so a previewer can offer them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_output_stream.h"
#include "framework/report/prepared_report.h"

namespace ll::report {

class TfrExportFilter {
 public:
  explicit TfrExportFilter(pdf::TPdfOutputStream& stream) : stream_(stream) {}
  virtual ~TfrExportFilter() = default;
  TfrExportFilter(const TfrExportFilter&) = delete;
  TfrExportFilter& operator=(const TfrExportFilter&) = delete;

  virtual void OnBeginDoc() {}
  virtual void OnBeginPage(const TfrPreparedPage& page) {}
  virtual void OnData(int x, int y, const TfrView& view) {}
  virtual void OnText(int x, int y, const std::string& line, const TfrView& view) {}
  virtual void OnEndPage() {}
  virtual void OnEndDoc() {}
  virtual void Finish() {}

 protected:
  pdf::TPdfOutputStream& Stream() { return stream_; }

 private:
  pdf::TPdfOutputStream& stream_;
};

using TfrExportFilterFactory = std::function<std::unique_ptr<TfrExportFilter>(pdf::TPdfOutputStream&)>;

struct TfrExportFilterClass {
  std::string Description;
  std::string FileMask;
  TfrExportFilterFactory Create;
};

// Adds a filter class, replacing one of the same description.
void RegisterExportFilter(TfrExportFilterClass filterClass);
const std::vector<TfrExportFilterClass>& ExportFilters();
// Null when none has that description.
const TfrExportFilterClass* FindExportFilter(const std::string& description);

// Sends the pages of a prepared report through a filter, in the order above, and finishes it.
void RunExportFilter(const TfrPreparedReport& report, TfrExportFilter& filter);

// Exports to a file through a temporary file in the same folder that replaces the target only
// when everything was written; on failure the target is untouched and the temporary file is
// removed, and the failure is raised.
void ExportToFile(const TfrPreparedReport& report, const TfrExportFilterClass& filterClass,
                  const std::string& fileName);

}  // namespace ll::report
