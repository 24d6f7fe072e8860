/*
 * Keeps the registry of export filter classes and drives a filter over a prepared report. It works
 * either on a filter the caller supplies or through a temporary file that is renamed onto the
 * target.
 */
#include "framework/report/export_filter.h"

#include <cstdio>
#include <filesystem>

#include "framework/core/exceptions.h"

namespace ll::report {
namespace {
std::vector<TfrExportFilterClass>& Registry() {
  // A function-local static is built on first use, so a registration made from another static
  // initializer finds it ready.
  static std::vector<TfrExportFilterClass> registry;
  return registry;
}
}  // namespace

void RegisterExportFilter(TfrExportFilterClass filterClass) {
  for (TfrExportFilterClass& c : Registry())
    if (c.Description == filterClass.Description) {
      // Replacing in place keeps the filter's position in the list.
      c = std::move(filterClass);
      return;
    }
  Registry().push_back(std::move(filterClass));
}

const std::vector<TfrExportFilterClass>& ExportFilters() { return Registry(); }

const TfrExportFilterClass* FindExportFilter(const std::string& description) {
  for (const TfrExportFilterClass& c : Registry())
    if (c.Description == description) return &c;
  return nullptr;
}

void RunExportFilter(const TfrPreparedReport& report, TfrExportFilter& filter) {
  filter.OnBeginDoc();
  for (const TfrPreparedPage& page : report.Pages) {
    filter.OnBeginPage(page);
    for (const TfrPreparedObject& o : page.Objects) {
      filter.OnData(o.View.X, o.View.Y, o.View);
      if (o.View.IsMemo())
        for (const TfrPreparedLine& l : o.Lines) filter.OnText(l.X, l.Y, l.Text, o.View);
    }
    filter.OnEndPage();
  }
  filter.OnEndDoc();
  filter.Finish();
}

void ExportToFile(const TfrPreparedReport& report, const TfrExportFilterClass& filterClass,
                  const std::string& fileName) {
  std::string temp = fileName + ".part";
  try {
    {
      pdf::TPdfFileStream stream(temp);
      {
        std::unique_ptr<TfrExportFilter> filter = filterClass.Create(stream);
        RunExportFilter(report, *filter);
      }
      stream.Close();
    }
    std::error_code ec;
    std::filesystem::rename(temp, fileName, ec);
    if (ec) throw Exception("Cannot create file \"" + fileName + "\". " + ec.message());
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace ll::report
