// The document outline (bookmarks), written only in outline mode. Entries form a tree under the
// root; their linking keys (Count, First, Last, Prev, Next, Parent) are filled in when the
// document is saved, from the tree as it stands then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "delivery/pdf/pdf_wrappers.h"

namespace ll::pdf {

class TPdfXref;

class TPdfOutlineEntry : public TPdfDictionaryWrapper {
 public:
  // Registers its dictionary in the table.
  TPdfOutlineEntry(TPdfXref* objectMgr, TPdfOutlineEntry* parent);
  ~TPdfOutlineEntry() override;

  // Appends a child entry; the entry owns it.
  TPdfOutlineEntry* AddChild();
  TPdfOutlineEntry* Parent() const { return parent_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  TPdfOutlineEntry* Child(int index) const { return children_[static_cast<size_t>(index)].get(); }

  std::string Title;
  bool Opened = false;
  // Owned by the entry when set.
  void SetDest(std::unique_ptr<TPdfDestination> dest) { dest_ = std::move(dest); }
  TPdfDestination* Dest() const { return dest_.get(); }

  // Writes the linking keys of this entry and its descendants.
  virtual void Save();

 protected:
  // Entries shown when this one is open.
  int VisibleCount() const;
  void LinkChildren();

  TPdfXref* objectMgr_;
  TPdfOutlineEntry* parent_;
  std::vector<std::unique_ptr<TPdfOutlineEntry>> children_;
  std::unique_ptr<TPdfDestination> dest_;
};

// The root: Type Outlines, Count = the entries shown, First and Last.
class TPdfOutlineRoot : public TPdfOutlineEntry {
 public:
  explicit TPdfOutlineRoot(TPdfXref* objectMgr);
  void Save() override;
};

}  // namespace ll::pdf
