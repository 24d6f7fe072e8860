// The editing model behind the template designer, without widgets: the template being edited,
// where its bands lie on the design page, the selection (any number of objects), snapping to a
// grid, copying objects as template text, and undo and redo.
//
// The design page shows the bands stacked in file order, each under a caption strip of
// kBandCaptionHeight units, starting at the page's top margin; objects sit at the left margin
// plus their X. All coordinates here are report units on the design page.
//
// Every change is one undo step, except that changes carrying the same merge key one after the
// other (typing into one property) make one step, and a drag (BeginDrag ... EndDrag) is one step
// however many positions it passes through. Moving, resizing, deleting or pasting several
// objects at once is one step too.
#pragma once

#include <string>
#include <string_view>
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

  // The selection, in template order (band, then object).
  const std::vector<TfrObjectRef>& Selected() const { return selected_; }
  bool IsSelected(TfrObjectRef ref) const;
  // The one selected object; invalid when none or several are selected.
  TfrObjectRef Selection() const { return selected_.size() == 1 ? selected_[0] : TfrObjectRef{}; }
  // The selected object reached last by pointer or keyboard: it carries the resize handle, it
  // snaps to the grid while the others follow it, and Tab goes on from it.
  TfrObjectRef Anchor() const { return anchor_; }
  // Selects just this object (nothing for an invalid reference).
  void Select(TfrObjectRef ref);
  void ClearSelection();
  // Shift+click and Ctrl+click: adds the object to the selection or takes it out.
  void ToggleSelected(TfrObjectRef ref);
  // Makes a selected object the anchor without changing the selection.
  void SetAnchor(TfrObjectRef ref);
  // Every object the rectangle (design-page units) touches, edges included, added to the
  // selection or replacing it.
  void SelectTouching(TfrDesignRect r, bool add);
  void SelectAll();
  // The page's objects in reading order: top to bottom, then left to right.
  std::vector<TfrObjectRef> ReadingOrder() const;
  // Tab (Shift+Tab): selects the object after (before) the anchor in reading order, round from
  // the last to the first; with nothing selected, the first (last) object.
  void SelectNext(bool backwards = false);
  // The band new objects and pasted ones go to: the anchor's, else the one last clicked.
  int CurrentBand() const { return currentBand_; }
  void SetCurrentBand(int band);

  int Grid = 4;
  bool SnapToGrid = true;
  int Snap(int v) const;

  // Edits; each raises nothing and ignores invalid references.
  void SetGeometry(TfrObjectRef ref, int x, int y, int w, int h, const std::string& mergeKey = {});
  // Moves every selected object by the same number of units, cut short so that none leaves its
  // band: the objects keep their places relative to each other.
  void MoveSelection(int dx, int dy);
  // The arrow keys: moves (resizes) the selection by grid steps, the anchor landing on the
  // grid, or by single units when `fine` or when not snapping.
  void NudgeSelection(int dx, int dy, bool fine = false);
  void ResizeSelection(int dw, int dh, bool fine = false);
  void ChangeObject(TfrObjectRef ref, const TfrView& view, const std::string& mergeKey = {});
  void ChangeBand(int band, const TfrBand& b, const std::string& mergeKey = {});
  // Adds an object to a band (at its position, snapped) and selects it.
  TfrObjectRef AddObject(int band, TfrView view);
  void DeleteSelection();
  // Adds a band of the type at the end and makes it current.
  int AddBand(TfrBandType type);

  // The selected objects as template text (a template with the page settings and, for each band
  // holding some, that band with just those objects); empty when nothing is selected.
  std::string CopySelection() const;
  // Adds the objects of template text (as CopySelection writes it) to the band, keeping their
  // positions within a band plus an offset of kPasteOffset units right and down for each time
  // the same text was pasted in a row, and selects them. A name the template already uses gets
  // the next free number ("Desc" and "Desc2" become "Desc3"). Raises ETemplateError for text that
  // is no template; pastes nothing (and returns an empty list) when there is no such band, no
  // object in the text, or the band would hold more objects than a template may.
  static constexpr int kPasteOffset = 8;
  std::vector<TfrObjectRef> Paste(std::string_view text, int band);

  // A drag: the geometry set between Begin and End is one undo step.
  void BeginDrag();
  // During a drag: moves (resizes) the whole selection by the pointer's offset from where the
  // drag began, in units; the anchor snaps to the grid and the others follow by as much.
  void DragMove(int dx, int dy);
  void DragResize(int dw, int dh);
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
    std::vector<TfrObjectRef> selected;
    TfrObjectRef anchor;
    int band = 0;
  };
  struct Placement {
    TfrObjectRef ref;
    TfrDesignRect r;  // in band coordinates
  };
  void Checkpoint(const std::string& mergeKey);
  Snapshot Take() const { return {template_, selected_, anchor_, currentBand_}; }
  void Restore(Snapshot s);
  TfrView* MutableObject(TfrObjectRef ref);
  // The geometry SetGeometry would give the object: on its band's width, partly within its
  // height, not smaller than allowed.
  TfrDesignRect Clamped(TfrObjectRef ref, TfrDesignRect r) const;
  // Applies the placements as one step; false when nothing changes.
  bool Place(const std::vector<Placement>& placements);
  // The placements of moving `from` (the selection's rectangles) by dx, dy, cut short so that
  // none leaves its band.
  std::vector<Placement> Moved(const std::vector<Placement>& from, int dx, int dy) const;
  std::vector<Placement> SelectedPlacements(const TfrTemplate& t) const;

  TfrTemplate template_;
  std::vector<TfrObjectRef> selected_;
  TfrObjectRef anchor_;
  int currentBand_ = 0;
  std::vector<Snapshot> undo_, redo_;
  std::string lastMergeKey_;
  std::vector<TfrObjectRef> lastMergeSelection_;
  bool dragging_ = false;
  Snapshot dragStart_;
  std::string savedText_;
  std::string lastPaste_;
  int pasteCount_ = 0;
};

}  // namespace ll::report
