// TfrReport: the banded report. It holds a template, the report datasets it may name, global
// variables and the value-request callback, and prepares pages from them.
//
// Preparing (see report_prepare.cc):
//  - each page starts with the page header (unless it is off for the first page), then on the
//    first page the report title, then the column header, then the master header and the open
//    group headers that repeat on new pages;
//  - the master data band repeats over the main dataset (or its band's own dataset), each
//    record followed by the detail bands over their datasets; group headers start a group when
//    their condition changes, and group footers (the first footer in the file closes the
//    innermost group) end it, seeing the last record of the group;
//  - a band that does not fit in what is left of the page moves to the next page; a band taller
//    than a whole page splits between memo lines, never through one;
//  - the page footer sits at the bottom of every page, with the page's aggregates and, through
//    SUM(..., 'report'), the totals carried so far;
//  - TOTALPAGES is known by preparing twice, only when a template uses it.
//
// Every failure while loading raises EFOpenError (a template that is missing or damaged), and
// every failure while preparing raises EReportError naming the object and the cause.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/exceptions.h"
#include "framework/report/export_filter.h"
#include "framework/report/prepared_report.h"
#include "framework/report/report_dataset.h"
#include "framework/report/report_expression.h"
#include "framework/report/report_objects.h"

namespace ll::report {

// The file-open error: "Cannot open file "<name>". <reason>".
class EFOpenError : public Exception {
 public:
  EFOpenError(const std::string& fileName, const std::string& reason)
      : Exception("Cannot open file \"" + fileName + "\". " + reason) {}
};

// Receives a name and a value slot; leaving the slot empty lets the report resolve the name.
using TfrGetValueEvent = std::function<void(const std::string& name, TVariant& value)>;

class TfrReport {
 public:
  TfrReport();
  ~TfrReport();

  std::string Title;
  TfrGetValueEvent OnGetValue;

  // Datasets are not owned; a dataset must outlive its registration.
  void AddDataSet(TfrDataset* dataSet);
  void RemoveDataSet(TfrDataset* dataSet);
  TfrDataset* FindDataSet(const std::string& name) const;
  const std::vector<TfrDataset*>& DataSets() const { return dataSets_; }
  // The dataset the master data band repeats over when the band names none.
  void SetMainDataSet(const std::string& name) { mainDataSet_ = name; }
  const std::string& MainDataSet() const { return mainDataSet_; }

  void SetGlobalVariable(const std::string& name, const TVariant& value) { globals_[name] = value; }
  bool GlobalVariable(const std::string& name, TVariant& value) const;
  void ClearGlobalVariables() { globals_.clear(); }
  std::vector<std::string> GlobalVariableNames() const {
    std::vector<std::string> names;
    for (const auto& g : globals_) names.push_back(g.first);
    return names;
  }

  // Replaces the definition; raises EFOpenError. Pictures named by relative paths are looked up
  // in the template's folder.
  void LoadFromFile(const std::string& fileName);
  void LoadFromText(const std::string& text, const std::string& folder = {});
  // Writes the definition; raises on a write failure without touching an existing file.
  void SaveToFile(const std::string& fileName) const;
  TfrTemplate& Template() { return template_; }
  const TfrTemplate& Template() const { return template_; }
  void SetTemplate(TfrTemplate t, const std::string& folder = {});

  // Builds the pages; raises EReportError.
  void PrepareReport();
  const TfrPreparedReport& Prepared() const { return prepared_; }
  TfrPreparedReport& Prepared() { return prepared_; }

  // Writes the prepared pages through a filter to a file (see ExportToFile).
  void ExportTo(const TfrExportFilterClass& filterClass, const std::string& fileName) const;

 private:
  void LoadPictures(const std::string& folder);

  TfrTemplate template_;
  TfrPreparedReport prepared_;
  std::vector<TfrDataset*> dataSets_;
  std::string mainDataSet_;
  std::map<std::string, TVariant> globals_;
};

}  // namespace ll::report
