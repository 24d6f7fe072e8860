// TPdfDoc: a PDF document held in memory and written in one pass.
//
// NewDoc builds the skeleton: catalog (object 1), in outline mode the outline root, the
// information dictionary (object 2 without outlines; Producer and CreationDate set) and the root
// page tree (object 3). AddPage appends a page (its dictionary, then its content stream) and makes
// it the canvas's page; fonts and images take the next numbers in order of first use.
// SaveToStream writes header, objects in number order, the cross-reference table and the trailer;
// ModDate is set to the time of saving. The document stays open after saving.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "delivery/pdf/pdf_format.h"
#include "delivery/pdf/pdf_fonts.h"
#include "delivery/pdf/pdf_objects.h"
#include "delivery/pdf/pdf_outline.h"
#include "delivery/pdf/pdf_output_stream.h"
#include "delivery/pdf/pdf_wrappers.h"
#include "delivery/pdf/pdf_xref.h"

namespace ll::pdf {

class TPdfCanvas;

// Stored and copied, never acted on: the writer does not compress.
enum class TPdfCompressionMethod { cmNone };

class TPdfDoc {
 public:
  // A detached document's canvas measures text but writes nothing.
  explicit TPdfDoc(bool detachedCanvas = false);
  ~TPdfDoc();
  TPdfDoc(const TPdfDoc&) = delete;
  TPdfDoc& operator=(const TPdfDoc&) = delete;

  void NewDoc();
  void FreeDoc();
  bool HasDoc() const { return hasDoc_; }

  // Fails with "AddPage --current pages null." without a page tree.
  void AddPage();
  // Fails with "GetCanvas --Document is null" without a document.
  TPdfCanvas* GetCanvas() const;
  // Both fail with "... --this method can not use this state.." without a document.
  TPdfInfo* GetInfo();
  TPdfCatalog* GetRoot();
  // Fails without a document or outside outline mode.
  TPdfOutlineRoot* GetOutlineRoot();
  // The font registered under `name`, created on first use; fails with
  // "GetFont --document is null." without a document and EClassNotFound for an unknown name.
  TPdfFont* GetFont(const std::string& name);
  // Registers an image under a name and takes it over (also on failure).
  void AddImage(const std::string& name, std::unique_ptr<TPdfObject> image);
  void RegisterXObject(std::unique_ptr<TPdfObject> object, const std::string& name);
  // The XObject registered under a name, or nullptr.
  TPdfStream* GetXObject(const std::string& name) const;
  // A destination on a page, owned by the document (for outlines and the open action).
  TPdfDestination* CreateDestination(TPdfDictionary* page);

  // Writes the file; fails with "SaveToStream --there is no document to save." without a
  // document and "GetPage --the Page is nil" when no page was added. Nothing reaches the stream
  // before those checks pass.
  void SaveToStream(TPdfOutputStream& stream);

  TPdfXref* ObjectMgr() const { return xref_.get(); }
  TPdfDictionary* CurrentPages() const { return currentPages_; }
  TPdfTrailer* Trailer() const { return trailer_.get(); }

  bool UseOutlines() const { return useOutlines_; }
  void SetUseOutlines(bool value) { useOutlines_ = value; }
  TPdfCompressionMethod CompressionMethod() const { return compressionMethod_; }
  void SetCompressionMethod(TPdfCompressionMethod method) { compressionMethod_ = method; }
  int16_t DefaultPageWidth() const { return defaultPageWidth_; }
  int16_t DefaultPageHeight() const { return defaultPageHeight_; }
  void SetDefaultPageWidth(int16_t value) { defaultPageWidth_ = value; }
  void SetDefaultPageHeight(int16_t value) { defaultPageHeight_ = value; }

  // The clock for CreationDate and ModDate (local time); tests fix it.
  void SetClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }

 private:
  TPdfDictionary* NewRegisteredDictionary();
  // Creates the registered font class's dictionary (next number) and names it F0, F1, ...
  TPdfFont* CreateFont(const std::string& name);

  bool hasDoc_ = false;
  std::unique_ptr<TPdfCanvas> canvas_;
  std::unique_ptr<TPdfXref> xref_;
  std::unique_ptr<TPdfHeader> header_;
  std::unique_ptr<TPdfTrailer> trailer_;
  std::unique_ptr<TPdfCatalog> root_;
  std::unique_ptr<TPdfInfo> info_;
  std::unique_ptr<TPdfOutlineRoot> outlineRoot_;
  TPdfDictionary* currentPages_ = nullptr;
  std::vector<std::unique_ptr<TPdfFont>> fonts_;
  std::vector<TPdfStream*> xObjects_;
  std::unordered_map<std::string, TPdfStream*> xObjectsByName_;
  std::vector<std::unique_ptr<TPdfDestination>> destinations_;
  int16_t defaultPageWidth_ = kDefaultPageWidth;
  int16_t defaultPageHeight_ = kDefaultPageHeight;
  bool useOutlines_ = false;
  TPdfCompressionMethod compressionMethod_ = TPdfCompressionMethod::cmNone;
  std::function<TDateTime()> clock_;
};

}  // namespace ll::pdf
