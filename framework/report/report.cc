/*
 * Holds the report's template, its registered datasets, its global variables and the pages last
 * built from them. Loading a template, whether from a file, from text or passed in directly, goes
 * through SetTemplate. SetTemplate clears any prepared pages and reloads the template's pictures.
 * PrepareReport hands the template, datasets, main dataset name, globals and OnGetValue to
 * BuildReport and keeps the resulting pages. Export and PageText then read those pages. Template
 * parse errors are turned into EFOpenError, so callers see one exception type for a bad template.
 */
#include "framework/report/report.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/report/file_text.h"
#include "framework/report/picture_file.h"
#include "framework/report/report_prepare.h"
#include "framework/report/template_format.h"

namespace ll::report {

// Joins the memo lines of every object on the page in object order, each line ending in "\n". A
// page index past the end gives an empty string rather than an error.
std::string TfrPreparedReport::PageText(size_t page) const {
  std::string out;
  if (page >= Pages.size()) return out;
  for (const TfrPreparedObject& o : Pages[page].Objects)
    for (const TfrPreparedLine& l : o.Lines) out += l.Text + "\n";
  return out;
}

TfrReport::TfrReport() = default;
TfrReport::~TfrReport() = default;

void TfrReport::AddDataSet(TfrDataset* dataSet) {
  // Removing first keeps each dataset registered once: adding one again moves it to the end
  // instead of duplicating it.
  RemoveDataSet(dataSet);
  dataSets_.push_back(dataSet);
}

void TfrReport::RemoveDataSet(TfrDataset* dataSet) {
  std::erase(dataSets_, dataSet);
}

// Names compare ignoring case, and the first registered match wins, so "db_invoice" finds a
// dataset named "DB_Invoice". Returns null when nothing matches.
TfrDataset* TfrReport::FindDataSet(const std::string& name) const {
  for (TfrDataset* d : dataSets_)
    if (strcasecmp(d->Name().c_str(), name.c_str()) == 0) return d;
  return nullptr;
}

bool TfrReport::GlobalVariable(const std::string& name, TVariant& value) const {
  auto it = globals_.find(name);
  if (it == globals_.end()) return false;
  value = it->second;
  return true;
}

void TfrReport::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    // errno is read at once, before any other call can change it. A missing file gets a fixed
    // message; any other cause uses the system's text for the error.
    int err = errno;
    throw EFOpenError(fileName, err == ENOENT ? "The system cannot find the file specified."
                                              : std::string(std::strerror(err)) + ".");
  }
  // Read in blocks, not a character at a time: a template is loaded for every document printed.
  std::string text;
  char block[16384];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<size_t>(in.gcount()));
  // bad() separates a real read error from the ordinary end-of-file failure that ends the loop
  // above.
  if (in.bad()) throw EFOpenError(fileName, "The file cannot be read.");
  try {
    // The file's own folder is passed on, so a picture named by a relative path resolves next to
    // the template rather than the working directory.
    SetTemplate(ParseTemplate(text), std::filesystem::path(fileName).parent_path().string());
  } catch (const ETemplateError& e) {
    throw EFOpenError(fileName, std::string("It is not a valid report template (") + e.what() + ").");
  }
}

void TfrReport::LoadFromText(const std::string& text, const std::string& folder) {
  try {
    SetTemplate(ParseTemplate(text), folder);
  } catch (const ETemplateError& e) {
    // With no file behind the text, the message names an empty file ("Cannot open file \"\".
    // ...").
    throw EFOpenError("", std::string("It is not a valid report template (") + e.what() + ").");
  }
}

void TfrReport::SetTemplate(TfrTemplate t, const std::string& folder) {
  template_ = std::move(t);
  // A template without a title leaves the report's current Title as it was.
  if (!template_.Title.empty()) Title = template_.Title;
  // Pages built from the previous template no longer match it, so they are dropped.
  prepared_ = TfrPreparedReport{};
  LoadPictures(folder);
}

void TfrReport::LoadPictures(const std::string& folder) {
  for (TfrBand& b : template_.Bands)
    for (TfrView& v : b.Objects) {
      // Every object's bitmap is cleared first, so objects that are no longer pictures, or whose
      // file fails to load, keep no stale image.
      v.Picture.reset();
      if (v.Kind != TfrObjectKind::Picture || v.PictureFile.empty()) continue;
      std::filesystem::path p(v.PictureFile);
      if (p.is_relative() && !folder.empty()) p = std::filesystem::path(folder) / p;
      auto bmp = std::make_shared<pdf::TPdfBitmap>();
      // A picture that cannot be loaded is not an error: the object simply has no bitmap.
      if (LoadPictureFile(p.string(), *bmp)) v.Picture = std::move(bmp);
    }
}

void TfrReport::SaveToFile(const std::string& fileName) const {
  ReplaceFileText(fileName, WriteTemplate(template_));
}

void TfrReport::PrepareReport() {
  // Cleared before building: if BuildReport throws, the assignment below never happens, and the
  // report holds no pages rather than the previous run's.
  prepared_ = TfrPreparedReport{};
  TfrPrepareInput input{template_, dataSets_, mainDataSet_, globals_, OnGetValue};
  prepared_ = BuildReport(input);
}

void TfrReport::ExportTo(const TfrExportFilterClass& filterClass, const std::string& fileName) const {
  // Exports whatever prepared_ holds, which is empty until PrepareReport has run since the last
  // template change.
  ExportToFile(prepared_, filterClass, fileName);
}

}  // namespace ll::report
