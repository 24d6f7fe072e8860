// TPdfReport: lays out pages of layout components into one PDF document.
//
// BeginDoc opens a TPdfDoc with the report's catalog and information settings; each Print(page)
// adds a PDF page of the layout page's size and prints its panels onto it; EndDoc saves the file
// and closes the document. Settings cannot change while a document is open
// ("SetAuthor --invalid operation." and so on).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "delivery/pdf/pdf_doc.h"
#include "delivery/pdf/pdf_report_controls.h"

namespace ll::pdf {

// Holds the canvas of the document being printed.
class TPdfReportCanvas {
 public:
  TPdfCanvas* PdfCanvas() const { return canvas_; }
  void SetPdfCanvas(TPdfCanvas* canvas) { canvas_ = canvas; }

 private:
  TPdfCanvas* canvas_ = nullptr;
};

class TPdfReport {
 public:
  TPdfReport();
  ~TPdfReport();

  std::string FileName = "default.pdf";

  TDateTime CreationDate() const { return creationDate_; }
  const std::string& Author() const { return author_; }
  const std::string& Creator() const { return creator_; }
  const std::string& Keywords() const { return keywords_; }
  const std::string& Subject() const { return subject_; }
  const std::string& Title() const { return title_; }
  TDateTime ModDate() const { return modDate_; }
  TPdfPageLayout PageLayout() const { return pageLayout_; }
  TPdfPageMode PageMode() const { return pageMode_; }
  TPdfPageMode NonFullScreenPageMode() const { return nonFullScreenPageMode_; }
  TPdfCompressionMethod CompressionMethod() const { return compressionMethod_; }
  bool UseOutlines() const { return useOutlines_; }
  const TPdfViewerPreferences& ViewerPreference() const { return viewerPreference_; }
  int PageCount() const { return pageCount_; }

  void SetCreationDate(TDateTime value);
  void SetAuthor(const std::string& value);
  void SetCreator(const std::string& value);
  void SetKeywords(const std::string& value);
  void SetSubject(const std::string& value);
  void SetTitle(const std::string& value);
  void SetModDate(TDateTime value);
  void SetPageLayout(TPdfPageLayout value);
  void SetPageMode(TPdfPageMode value);
  // pmFullScreen is stored as pmUseNone.
  void SetNonFullScreenPageMode(TPdfPageMode value);
  void SetCompressionMethod(TPdfCompressionMethod value) { compressionMethod_ = value; }
  void SetUseOutlines(bool value);
  void SetViewerPreference(const TPdfViewerPreferences& value);

  // Discards any open document and opens a new one.
  void BeginDoc();
  // Adds a page and prints the layout page on it. Fails without an open document.
  void Print(TPdfReportPage& page);
  // Saves the open document to the stream and closes it.
  void EndDoc(TPdfOutputStream& stream);
  // Closes the open document without writing it.
  void AbortDoc();
  // The open document; fails without one.
  TPdfDoc* GetPdfDoc() const;
  bool HasDoc() const { return doc_ != nullptr; }
  TPdfReportCanvas& Canvas() { return canvas_; }

  // The clock the documents use for their dates; tests fix it.
  void SetClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }

 private:
  void CheckClosed(const char* setter) const;

  TDateTime creationDate_;
  std::string author_, creator_, keywords_, subject_, title_;
  TDateTime modDate_ = 0;
  TPdfPageLayout pageLayout_ = TPdfPageLayout::plSinglePage;
  TPdfPageMode pageMode_ = TPdfPageMode::pmUseNone;
  TPdfPageMode nonFullScreenPageMode_ = TPdfPageMode::pmUseNone;
  TPdfCompressionMethod compressionMethod_ = TPdfCompressionMethod::cmNone;
  bool useOutlines_ = false;
  TPdfViewerPreferences viewerPreference_;
  int pageCount_ = 0;
  std::unique_ptr<TPdfDoc> doc_;
  TPdfReportCanvas canvas_;
  std::function<TDateTime()> clock_;
};

}  // namespace ll::pdf
