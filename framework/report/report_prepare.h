// The page builder behind TfrReport::PrepareReport (internal to the report module).
#pragma once

#include "framework/report/report.h"

namespace ll::report {

struct TfrPrepareInput {
  const TfrTemplate& Template;
  const std::vector<TfrDataset*>& DataSets;
  const std::string& MainDataSet;
  const std::map<std::string, TVariant>& Globals;
  const TfrGetValueEvent& OnGetValue;
};

// Builds the pages; `totalPages` is what TOTALPAGES reads (0 on a counting pass). A counting
// pass gives pages without their objects.
TfrPreparedReport BuildPages(const TfrPrepareInput& input, int totalPages, bool countOnly = false);
// The pages, with TOTALPAGES known: page headers and footers that read no master record and do
// not stretch are laid out after the last page; otherwise a counting pass runs first.
TfrPreparedReport BuildReport(const TfrPrepareInput& input);
// Whether any memo or expression of the template reads TOTALPAGES.
bool UsesTotalPages(const TfrTemplate& t);

}  // namespace ll::report
