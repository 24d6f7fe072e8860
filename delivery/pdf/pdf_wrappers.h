// Typed views over the document's dictionaries: the catalog (page layout, page mode, viewer
// preferences, open action), the information dictionary and destinations.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "delivery/pdf/pdf_objects.h"
#include "delivery/pdf/pdf_text_format.h"

namespace ll::pdf {

enum class TPdfPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TPdfPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum class TPdfViewerPreference {
  vpHideToolbar, vpHideMenubar, vpHideWindowUI, vpFitWindow, vpCenterWindow
};
using TPdfViewerPreferences = std::set<TPdfViewerPreference>;
enum class TPdfDestinationType { dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV };

const char* PageLayoutName(TPdfPageLayout layout);    // "SinglePage", ...
const char* PageModeName(TPdfPageMode mode);          // "UseNone", ...
const char* ViewerPreferenceName(TPdfViewerPreference preference);  // "HideToolbar", ...
const char* DestinationTypeName(TPdfDestinationType type);          // "XYZ", ...

// Holds one dictionary, owned elsewhere (by the cross-reference table).
class TPdfDictionaryWrapper {
 public:
  explicit TPdfDictionaryWrapper(TPdfDictionary* data) : data_(data) {}
  virtual ~TPdfDictionaryWrapper() = default;
  TPdfDictionary* Data() const { return data_; }

 protected:
  TPdfDictionary* data_;
};

// A place to show: a page and a view (zoom and coordinates by type). Coordinates below -100 are
// written as null (the viewer keeps its current value); a negative zoom is written as 0.
class TPdfDestination {
 public:
  static constexpr double kUnset = -1000;
  explicit TPdfDestination(TPdfDictionary* page) : page_(page) {}
  TPdfDestinationType DestinationType = TPdfDestinationType::dtXYZ;
  double Left = kUnset, Top = kUnset, Right = kUnset, Bottom = kUnset;
  double Zoom = 0;
  TPdfDictionary* Page() const { return page_; }
  // [page-ref /Type coordinates...]
  TPdfArray* GetValue(TPdfXref* objectMgr) const;

 private:
  TPdfDictionary* page_;
};

class TPdfCatalog : public TPdfDictionaryWrapper {
 public:
  using TPdfDictionaryWrapper::TPdfDictionaryWrapper;
  void SetPageLayout(TPdfPageLayout layout);
  void SetPageMode(TPdfPageMode mode);
  // UseNone and FullScreen remove the key; other modes create ViewerPreferences when missing.
  void SetNonFullScreenPageMode(TPdfPageMode mode);
  // Creates ViewerPreferences when missing and the set is not empty; each member present sets its
  // key to true, each absent member removes its key.
  void SetViewerPreference(const TPdfViewerPreferences& preferences);
  // Not owned; the document refreshes OpenAction from it when it saves.
  void SetOpenAction(TPdfDestination* destination) { openAction_ = destination; }
  TPdfDestination* OpenAction() const { return openAction_; }
  void SaveOpenAction();

 private:
  TPdfDestination* openAction_ = nullptr;
};

class TPdfInfo : public TPdfDictionaryWrapper {
 public:
  using TPdfDictionaryWrapper::TPdfDictionaryWrapper;
  void SetAuthor(const std::string& value);
  void SetCreator(const std::string& value);
  void SetKeywords(const std::string& value);
  void SetSubject(const std::string& value);
  void SetTitle(const std::string& value);
  void SetCreationDate(TDateTime value);
  void SetModDate(TDateTime value);
  std::string Author() const { return Text("Author"); }
  std::string Title() const { return Text("Title"); }

 private:
  std::string Text(const char* key) const;
};

}  // namespace ll::pdf
