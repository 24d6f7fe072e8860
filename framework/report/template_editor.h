// The editing model behind the template designer, without widgets: the template being edited,
// where its bands lie on the design page, the selection, snapping to a grid, and undo and redo.
//
// The design page shows the bands stacked in file order, each under a caption strip of
// kBandCaptionHeight units, starting at the page's top margin; objects sit at the left margin
// plus their X. All coordinates here are report units on the design page.
//
// Every change is one undo step, except that changes carrying the same merge key one after the
// other (typing into one property) make one step, and a drag (BeginDrag ... EndDrag) is one step
// however many positions it passes through.
#pragma once

#include <string>
#include <vector>

#include "framework/report/report_objects.h"

namespace ll::report {

inline constexpr int kBandCaptionHeight = 14;
inline constexpr int kMinObjectSize = 2;

struct TfrObjectRef {
  int band = -1;
  int object = -1;
  bool Valid() const { return band >= 0 && object >= 0; }
  bool operator==(const TfrObjectRef&) const = default;
};

struct TfrDesignRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class TfrTemplateEditor {
 public:
  explicit TfrTemplateEditor(TfrTemplate t = {});

  const TfrTemplate& Template() const { return template_; }
  // Starts over on another template: no selection, no undo, not modified.
  void Reset(TfrTemplate t);

  // Layout on the design page.
  int BandTop(int band) const;  // top of the band's area, below its caption
  int DesignHeight() const;     // the page's height, or more when the bands need it
  TfrDesignRect BandRect(int band) const;
  TfrDesignRect ObjectRect(TfrObjectRef ref) const;
  // The topmost object under the point, or an invalid reference.
  TfrObjectRef HitTest(int x, int y) const;
  // The band whose caption or area holds y; -1 for none.
  int BandAt(int y) const;

  const TfrView* Object(TfrObjectRef ref) const;
  TfrObjectRef Selection() const { return selection_; }
  void Select(TfrObjectRef ref);
  // The band new objects go to: the selected object's, else the one last clicked.
  int CurrentBand() const { return currentBand_; }
  void SetCurrentBand(int band);

  int Grid = 4;
  bool SnapToGrid = true;
  int Snap(int v) const;

  // Edits; each raises nothing and ignores invalid references.
  void SetGeometry(TfrObjectRef ref, int x, int y, int w, int h, const std::string& mergeKey = {});
  // Moves the selection by whole grid steps (or units when not snapping).
  void NudgeSelection(int dx, int dy);
  void ResizeSelection(int dw, int dh);
  void ChangeObject(TfrObjectRef ref, const TfrView& view, const std::string& mergeKey = {});
  void ChangeBand(int band, const TfrBand& b, const std::string& mergeKey = {});
  // Adds an object to a band (at its position, snapped) and selects it.
  TfrObjectRef AddObject(int band, TfrView view);
  void DeleteSelection();
  // Adds a band of the type at the end and makes it current.
  int AddBand(TfrBandType type);

  // A drag: the geometry set between Begin and End is one undo step.
  void BeginDrag();
  void EndDrag();

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Undo();
  void Redo();

  bool Modified() const;
  void SetSaved();

 private:
  struct Snapshot {
    TfrTemplate t;
    TfrObjectRef selection;
    int band = 0;
  };
  void Checkpoint(const std::string& mergeKey);
  Snapshot Take() const { return {template_, selection_, currentBand_}; }
  void Restore(Snapshot s);
  TfrView* MutableObject(TfrObjectRef ref);

  TfrTemplate template_;
  TfrObjectRef selection_;
  int currentBand_ = 0;
  std::vector<Snapshot> undo_, redo_;
  std::string lastMergeKey_;
  TfrObjectRef lastMergeRef_;
  bool dragging_ = false;
  Snapshot dragStart_;
  std::string savedText_;
};

}  // namespace ll::report
