/*
 * Builds document-level dictionary entries. The name functions turn layout, page-mode,
 * viewer-preference and destination enums into name strings. TPdfDestination turns its page and
 * coordinates into an array. TPdfCatalog setters write or remove catalog and ViewerPreferences
 * entries. TPdfInfo setters store author, title, date and similar text entries and read them back.
 */
#include "delivery/pdf/pdf_wrappers.h"

namespace ll::pdf {

// Each name function has a fallback return for a value that matches no enumerator.
const char* PageLayoutName(TPdfPageLayout layout) {
  switch (layout) {
    case TPdfPageLayout::plSinglePage: return "SinglePage";
    case TPdfPageLayout::plOneColumn: return "OneColumn";
    case TPdfPageLayout::plTwoColumnLeft: return "TwoColumnLeft";
    case TPdfPageLayout::plTwoColumnRight: return "TwoColumnRight";
  }
  return "SinglePage";
}

const char* PageModeName(TPdfPageMode mode) {
  switch (mode) {
    case TPdfPageMode::pmUseNone: return "UseNone";
    case TPdfPageMode::pmUseOutlines: return "UseOutlines";
    case TPdfPageMode::pmUseThumbs: return "UseThumbs";
    case TPdfPageMode::pmFullScreen: return "FullScreen";
  }
  return "UseNone";
}

const char* ViewerPreferenceName(TPdfViewerPreference preference) {
  switch (preference) {
    case TPdfViewerPreference::vpHideToolbar: return "HideToolbar";
    case TPdfViewerPreference::vpHideMenubar: return "HideMenubar";
    case TPdfViewerPreference::vpHideWindowUI: return "HideWindowUI";
    case TPdfViewerPreference::vpFitWindow: return "FitWindow";
    case TPdfViewerPreference::vpCenterWindow: return "CenterWindow";
  }
  return "FitWindow";
}

const char* DestinationTypeName(TPdfDestinationType type) {
  switch (type) {
    case TPdfDestinationType::dtXYZ: return "XYZ";
    case TPdfDestinationType::dtFit: return "Fit";
    case TPdfDestinationType::dtFitH: return "FitH";
    case TPdfDestinationType::dtFitV: return "FitV";
    case TPdfDestinationType::dtFitR: return "FitR";
    case TPdfDestinationType::dtFitB: return "FitB";
    case TPdfDestinationType::dtFitBH: return "FitBH";
    case TPdfDestinationType::dtFitBV: return "FitBV";
  }
  return "Fit";
}

// Builds a new array on every call: the page, the type name, then only the coordinates that type
// uses.
TPdfArray* TPdfDestination::GetValue(TPdfXref* objectMgr) const {
  auto* array = new TPdfArray(objectMgr);
  array->AddItem(page_);
  array->AddItem(new TPdfName(DestinationTypeName(DestinationType)));
  auto coordinate = [&](double v) {
    // A coordinate below -100 is written as null, which a viewer reads as keeping that value
    // unchanged. For example, Left -200 becomes null, while Left 50 becomes 50.
    if (v < -100) {
      array->AddItem(new TPdfNull());
    } else {
      array->AddItem(new TPdfReal(v));
    }
  };
  switch (DestinationType) {
    case TPdfDestinationType::dtXYZ:
      coordinate(Left);
      coordinate(Top);
      // A negative zoom is written as 0.
      array->AddItem(new TPdfReal(Zoom < 0 ? 0 : Zoom));
      break;
    case TPdfDestinationType::dtFit:
    case TPdfDestinationType::dtFitB:
      break;
    case TPdfDestinationType::dtFitH:
    case TPdfDestinationType::dtFitBH:
      coordinate(Top);
      break;
    case TPdfDestinationType::dtFitV:
    case TPdfDestinationType::dtFitBV:
      coordinate(Left);
      break;
    // FitR takes its four numbers in left, bottom, right, top order.
    case TPdfDestinationType::dtFitR:
      coordinate(Left);
      coordinate(Bottom);
      coordinate(Right);
      coordinate(Top);
      break;
  }
  return array;
}

void TPdfCatalog::SetPageLayout(TPdfPageLayout layout) {
  data_->AddItem("PageLayout", new TPdfName(PageLayoutName(layout)));
}

void TPdfCatalog::SetPageMode(TPdfPageMode mode) {
  data_->AddItem("PageMode", new TPdfName(PageModeName(mode)));
}

// UseNone and FullScreen remove NonFullScreenPageMode and never create the ViewerPreferences
// dictionary. Other modes create that dictionary on first use.
void TPdfCatalog::SetNonFullScreenPageMode(TPdfPageMode mode) {
  TPdfDictionary* preferences = data_->PdfDictionaryByName("ViewerPreferences");
  if (mode == TPdfPageMode::pmUseNone || mode == TPdfPageMode::pmFullScreen) {
    if (preferences != nullptr) preferences->RemoveItem("NonFullScreenPageMode");
    return;
  }
  if (preferences == nullptr) {
    preferences = new TPdfDictionary(data_->ObjectMgr());
    data_->AddItem("ViewerPreferences", preferences);
  }
  preferences->AddItem("NonFullScreenPageMode", new TPdfName(PageModeName(mode)));
}

// An empty set with no existing dictionary adds nothing.
void TPdfCatalog::SetViewerPreference(const TPdfViewerPreferences& preferences) {
  TPdfDictionary* dict = data_->PdfDictionaryByName("ViewerPreferences");
  if (dict == nullptr) {
    if (preferences.empty()) return;
    dict = new TPdfDictionary(data_->ObjectMgr());
    data_->AddItem("ViewerPreferences", dict);
  }
  // Each enumerator value from 0 up to vpCenterWindow's is written as true when present in the set
  // and removed otherwise. A later call with fewer preferences therefore clears the ones left out.
  for (int i = 0; i <= static_cast<int>(TPdfViewerPreference::vpCenterWindow); ++i) {
    const auto preference = static_cast<TPdfViewerPreference>(i);
    if (preferences.count(preference) != 0) {
      dict->AddItem(ViewerPreferenceName(preference), new TPdfBoolean(true));
    } else {
      dict->RemoveItem(ViewerPreferenceName(preference));
    }
  }
}

// The open action's array is built from the destination at this call, so later changes to the
// destination need another call.
void TPdfCatalog::SaveOpenAction() {
  if (openAction_ != nullptr) {
    data_->AddItem("OpenAction", openAction_->GetValue(data_->ObjectMgr()));
  } else {
    data_->RemoveItem("OpenAction");
  }
}

void TPdfInfo::SetAuthor(const std::string& value) { data_->AddItem("Author", new TPdfText(value)); }
void TPdfInfo::SetCreator(const std::string& value) { data_->AddItem("Creator", new TPdfText(value)); }
void TPdfInfo::SetKeywords(const std::string& value) { data_->AddItem("Keywords", new TPdfText(value)); }
void TPdfInfo::SetSubject(const std::string& value) { data_->AddItem("Subject", new TPdfText(value)); }
void TPdfInfo::SetTitle(const std::string& value) { data_->AddItem("Title", new TPdfText(value)); }

// Stored as text of the form "D:YYYYMMDDHHMMSS", without a time-zone suffix.
void TPdfInfo::SetCreationDate(TDateTime value) {
  data_->AddItem("CreationDate", new TPdfText(FormatPdfDate(value)));
}

void TPdfInfo::SetModDate(TDateTime value) {
  data_->AddItem("ModDate", new TPdfText(FormatPdfDate(value)));
}

// A key that is missing, or that holds no text object, reads as an empty string.
std::string TPdfInfo::Text(const char* key) const {
  TPdfText* text = data_->PdfTextByName(key);
  return text != nullptr ? text->Value() : std::string();
}

}  // namespace ll::pdf
