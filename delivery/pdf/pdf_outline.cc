/*
 * Builds the outline tree out of dictionaries registered in the table. AddChild grows the tree,
 * and Save walks it from the top down. For each entry it writes Count, Title and Dest, then uses
 * LinkChildren to write the First, Last, Parent, Prev and Next links of the children before saving
 * each child. Every key is rebuilt from the children present at that moment, so Save belongs after
 * the tree is complete.
 */
#include "delivery/pdf/pdf_outline.h"

#include "delivery/pdf/pdf_xref.h"

namespace ll::pdf {

namespace {
// Registering the dictionary first gives it a number, so the other entries that point at it
// (Parent, Prev, Next, First, Last) store a reference to it instead of taking it over.
TPdfDictionary* NewRegistered(TPdfXref* objectMgr) {
  auto* dict = new TPdfDictionary(objectMgr);
  objectMgr->AddObject(dict);
  return dict;
}
}  // namespace

TPdfOutlineEntry::TPdfOutlineEntry(TPdfXref* objectMgr, TPdfOutlineEntry* parent)
    : TPdfDictionaryWrapper(NewRegistered(objectMgr)), objectMgr_(objectMgr), parent_(parent) {}

TPdfOutlineEntry::~TPdfOutlineEntry() = default;

TPdfOutlineEntry* TPdfOutlineEntry::AddChild() {
  children_.push_back(std::make_unique<TPdfOutlineEntry>(objectMgr_, this));
  return children_.back().get();
}

// Counts each child, plus the visible descendants of each open child. For example, two children
// where the first is open and has three closed children gives 2 + 3 = 5.
int TPdfOutlineEntry::VisibleCount() const {
  int count = 0;
  for (const auto& child : children_) {
    count += 1;
    if (child->Opened) count += child->VisibleCount();
  }
  return count;
}

void TPdfOutlineEntry::LinkChildren() {
  if (children_.empty()) {
    // Keys are removed rather than skipped, so a repeated Save writes exactly the links of the
    // tree as it stands.
    data_->RemoveItem("First");
    data_->RemoveItem("Last");
    return;
  }
  data_->AddItem("First", children_.front()->Data());
  data_->AddItem("Last", children_.back()->Data());
  for (size_t i = 0; i < children_.size(); ++i) {
    TPdfDictionary* child = children_[i]->Data();
    child->AddItem("Parent", data_);
    if (i > 0) {
      child->AddItem("Prev", children_[i - 1]->Data());
    } else {
      child->RemoveItem("Prev");
    }
    if (i + 1 < children_.size()) {
      child->AddItem("Next", children_[i + 1]->Data());
    } else {
      child->RemoveItem("Next");
    }
    children_[i]->Save();
  }
}

void TPdfOutlineEntry::Save() {
  const int visible = VisibleCount();
  // A closed entry writes its count negated: with 4 visible descendants it writes 4 when open and
  // -4 when closed.
  data_->AddItem("Count", new TPdfNumber(Opened ? visible : -visible));
  data_->AddItem("Title", new TPdfText(Title));
  if (dest_ != nullptr) {
    data_->AddItem("Dest", dest_->GetValue(objectMgr_));
  } else {
    data_->RemoveItem("Dest");
  }
  LinkChildren();
}

TPdfOutlineRoot::TPdfOutlineRoot(TPdfXref* objectMgr) : TPdfOutlineEntry(objectMgr, nullptr) {
  data_->AddItem("Type", new TPdfName("Outlines"));
  Opened = true;
}

// The root writes neither Title nor Dest, and its Count is never negated.
void TPdfOutlineRoot::Save() {
  data_->AddItem("Count", new TPdfNumber(VisibleCount()));
  LinkChildren();
}

}  // namespace ll::pdf
