/*
 * Keeps the document settings until BeginDoc copies them into a new TPdfDoc's catalog and
 * information dictionary. Print adds one PDF page per layout page and points the canvas holder at
 * the document's canvas. EndDoc saves the document, then drops it through AbortDoc. The setters
 * here throw EPdfInvalidOperation while a document is open, so these settings change only between
 * documents.
 */
#include "delivery/pdf/pdf_report.h"

#include "delivery/pdf/pdf_canvas.h"
#include "delivery/pdf/pdf_exceptions.h"

namespace ll::pdf {

// The creation date is read once at construction, so successive documents from this report share
// it unless SetCreationDate changes it. clock_ is handed to each new document.
TPdfReport::TPdfReport() : creationDate_(PdfNow()), clock_(PdfNow) {}

TPdfReport::~TPdfReport() = default;

void TPdfReport::CheckClosed(const char* setter) const {
  // doc_ being non-null is what marks a document as open: BeginDoc sets it, and AbortDoc, which
  // EndDoc also calls, clears it.
  if (doc_ != nullptr) throw EPdfInvalidOperation(std::string(setter) + " --invalid operation.");
}

void TPdfReport::SetCreationDate(TDateTime value) {
  CheckClosed("SetCreationDate");
  creationDate_ = value;
}
void TPdfReport::SetAuthor(const std::string& value) {
  CheckClosed("SetAuthor");
  author_ = value;
}
void TPdfReport::SetCreator(const std::string& value) {
  CheckClosed("SetCreator");
  creator_ = value;
}
void TPdfReport::SetKeywords(const std::string& value) {
  CheckClosed("SetKeyWords");
  keywords_ = value;
}
void TPdfReport::SetSubject(const std::string& value) {
  CheckClosed("SetSubject");
  subject_ = value;
}
void TPdfReport::SetTitle(const std::string& value) {
  CheckClosed("SetTitle");
  title_ = value;
}
void TPdfReport::SetModDate(TDateTime value) {
  CheckClosed("SetModDate");
  modDate_ = value;
}
void TPdfReport::SetPageLayout(TPdfPageLayout value) {
  CheckClosed("SetPageLayout");
  pageLayout_ = value;
}
void TPdfReport::SetPageMode(TPdfPageMode value) {
  CheckClosed("SetPageMode");
  pageMode_ = value;
}
void TPdfReport::SetNonFullScreenPageMode(TPdfPageMode value) {
  CheckClosed("SetNonFullScreenPageMode");
  nonFullScreenPageMode_ = value == TPdfPageMode::pmFullScreen ? TPdfPageMode::pmUseNone : value;
}
void TPdfReport::SetUseOutlines(bool value) {
  CheckClosed("SetUseOutlines");
  useOutlines_ = value;
}
void TPdfReport::SetViewerPreference(const TPdfViewerPreferences& value) {
  CheckClosed("SetViewerPreference");
  viewerPreference_ = value;
}

void TPdfReport::BeginDoc() {
  // The old document and the canvas pointer into it are dropped first. A failure while building
  // the new document therefore leaves no document open and no canvas pointing into freed memory.
  doc_.reset();
  canvas_.SetPdfCanvas(nullptr);
  auto doc = std::make_unique<TPdfDoc>();
  doc->SetClock(clock_);
  doc->SetUseOutlines(useOutlines_);
  doc->SetCompressionMethod(compressionMethod_);
  doc->NewDoc();
  TPdfCatalog* root = doc->GetRoot();
  root->SetPageMode(pageMode_);
  root->SetPageLayout(pageLayout_);
  // These two are passed to the catalog only when they differ from their defaults.
  if (nonFullScreenPageMode_ != TPdfPageMode::pmUseNone) {
    root->SetNonFullScreenPageMode(nonFullScreenPageMode_);
  }
  if (!viewerPreference_.empty()) root->SetViewerPreference(viewerPreference_);
  TPdfInfo* info = doc->GetInfo();
  info->SetAuthor(author_);
  info->SetCreationDate(creationDate_);
  info->SetCreator(creator_);
  info->SetKeywords(keywords_);
  info->SetModDate(modDate_);
  info->SetSubject(subject_);
  info->SetTitle(title_);
  pageCount_ = 0;
  // The document is built in a local and stored last, so if any step above throws, no document
  // counts as open and the setters stay usable.
  doc_ = std::move(doc);
}

TPdfDoc* TPdfReport::GetPdfDoc() const {
  if (doc_ == nullptr) throw EPdfInvalidOperation("GetPdfDoc --document is not open.");
  return doc_.get();
}

void TPdfReport::Print(TPdfReportPage& page) {
  TPdfDoc* doc = GetPdfDoc();
  doc->AddPage();
  ++pageCount_;
  canvas_.SetPdfCanvas(doc->GetCanvas());
  // The page is printed at its full size from (0, 0); the context carries the document, its canvas
  // and the page height.
  TPdfPrintContext context{*doc, *doc->GetCanvas(), page.Height()};
  page.Print(context, TPdfLayoutBounds{0, 0, page.Width(), page.Height()});
}

void TPdfReport::EndDoc(TPdfOutputStream& stream) {
  // If saving throws, AbortDoc is skipped and the document stays open, so the caller can call
  // AbortDoc or retry.
  GetPdfDoc()->SaveToStream(stream);
  AbortDoc();
}

void TPdfReport::AbortDoc() {
  canvas_.SetPdfCanvas(nullptr);
  doc_.reset();
}

}  // namespace ll::pdf
