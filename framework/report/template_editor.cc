/*
 * Keeps an editable report template together with a selection, an anchor object, a current band
 * and undo/redo stacks of snapshots, and turns editor gestures into changes of that template.
 * Bands are stacked vertically in design coordinates, each below its caption strip, and objects
 * are addressed by (band, object) index pairs. Every mutation calls Checkpoint first, so the prior
 * state is saved and edits sharing a merge key collapse into one undo step. A drag is bracketed by
 * BeginDrag and EndDrag: in between, Checkpoint saves nothing and each DragMove or DragResize
 * recomputes positions from the drag-start snapshot. Modified and SetSaved compare serialized
 * template text.
 */
#include "framework/report/template_editor.h"

#include <algorithm>

#include "framework/report/template_format.h"

namespace ll::report {

TfrTemplateEditor::TfrTemplateEditor(TfrTemplate t) { Reset(std::move(t)); }

// Drops all editing state along with the old template, and marks the new one as saved.
void TfrTemplateEditor::Reset(TfrTemplate t) {
  template_ = std::move(t);
  selected_.clear();
  anchor_ = {};
  currentBand_ = 0;
  undo_.clear();
  redo_.clear();
  lastMergeKey_.clear();
  dragging_ = false;
  lastPaste_.clear();
  pasteCount_ = 0;
  SetSaved();
}

// Returns the top of a band's content area: the top margin plus every earlier band's caption and
// height, plus this band's own caption. For example, with MarginTop 20 and a first band 40 high,
// BandTop(1) is 20 + 2*kBandCaptionHeight + 40.
int TfrTemplateEditor::BandTop(int band) const {
  int y = template_.Page.MarginTop;
  for (int i = 0; i < band && i < static_cast<int>(template_.Bands.size()); ++i)
    y += kBandCaptionHeight + template_.Bands[static_cast<size_t>(i)].Height;
  return y + kBandCaptionHeight;
}

int TfrTemplateEditor::DesignHeight() const {
  // The bottom edge of the last band; the design is never shorter than the page.
  int bottom = BandTop(static_cast<int>(template_.Bands.size())) - kBandCaptionHeight;
  return std::max(template_.Page.Height, bottom + template_.Page.MarginBottom);
}

TfrDesignRect TfrTemplateEditor::BandRect(int band) const {
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return {};
  const TfrPageSettings& p = template_.Page;
  return {p.MarginLeft, BandTop(band), p.Width - p.MarginLeft - p.MarginRight,
          template_.Bands[static_cast<size_t>(band)].Height};
}

// Returns null for any out-of-range band or object index, so every caller can use it as a validity
// check.
const TfrView* TfrTemplateEditor::Object(TfrObjectRef ref) const {
  if (ref.band < 0 || ref.band >= static_cast<int>(template_.Bands.size())) return nullptr;
  const auto& objects = template_.Bands[static_cast<size_t>(ref.band)].Objects;
  if (ref.object < 0 || ref.object >= static_cast<int>(objects.size())) return nullptr;
  return &objects[static_cast<size_t>(ref.object)];
}

TfrView* TfrTemplateEditor::MutableObject(TfrObjectRef ref) { return const_cast<TfrView*>(Object(ref)); }

TfrDesignRect TfrTemplateEditor::ObjectRect(TfrObjectRef ref) const {
  const TfrView* v = Object(ref);
  if (!v) return {};
  return {template_.Page.MarginLeft + v->X, BandTop(ref.band) + v->Y, v->Width, v->Height};
}

// Searches the last band and last object first, so an object drawn later wins over ones beneath
// it; returns an invalid ref on a miss.
TfrObjectRef TfrTemplateEditor::HitTest(int x, int y) const {
  // Lines are thin: they take a few units either side.
  for (int b = static_cast<int>(template_.Bands.size()) - 1; b >= 0; --b) {
    const auto& objects = template_.Bands[static_cast<size_t>(b)].Objects;
    for (int o = static_cast<int>(objects.size()) - 1; o >= 0; --o) {
      TfrDesignRect r = ObjectRect({b, o});
      r.x -= 2;
      r.y -= 2;
      r.w += 4;
      r.h += 4;
      if (r.Contains(x, y)) return {b, o};
    }
  }
  return {};
}

// A band owns its caption strip as well as its content, so a click on the caption picks that band;
// margins give -1.
int TfrTemplateEditor::BandAt(int y) const {
  for (int b = 0; b < static_cast<int>(template_.Bands.size()); ++b) {
    int top = BandTop(b) - kBandCaptionHeight;
    if (y >= top && y < BandTop(b) + template_.Bands[static_cast<size_t>(b)].Height) return b;
  }
  return -1;
}

bool TfrTemplateEditor::IsSelected(TfrObjectRef ref) const {
  return std::find(selected_.begin(), selected_.end(), ref) != selected_.end();
}

// An invalid ref clears the selection; clearing the merge key keeps the next edit out of the
// previous undo step.
void TfrTemplateEditor::Select(TfrObjectRef ref) {
  selected_.clear();
  anchor_ = {};
  if (Object(ref)) {
    selected_.push_back(ref);
    anchor_ = ref;
    currentBand_ = ref.band;
  }
  lastMergeKey_.clear();
}

void TfrTemplateEditor::ClearSelection() { Select({}); }

namespace {
bool TemplateOrder(TfrObjectRef a, TfrObjectRef b) {
  return a.band != b.band ? a.band < b.band : a.object < b.object;
}
}  // namespace

void TfrTemplateEditor::ToggleSelected(TfrObjectRef ref) {
  if (!Object(ref)) return;
  auto at = std::find(selected_.begin(), selected_.end(), ref);
  if (at != selected_.end()) {
    selected_.erase(at);
    // Removing the anchor moves it to the last remaining selected object.
    if (anchor_ == ref) anchor_ = selected_.empty() ? TfrObjectRef{} : selected_.back();
  } else {
    // The selection stays sorted in template order; CopySelection and DeleteSelection depend on
    // that.
    selected_.insert(std::upper_bound(selected_.begin(), selected_.end(), ref, TemplateOrder), ref);
    anchor_ = ref;
  }
  if (anchor_.Valid()) currentBand_ = anchor_.band;
  lastMergeKey_.clear();
}

void TfrTemplateEditor::SetAnchor(TfrObjectRef ref) {
  if (!IsSelected(ref)) return;
  anchor_ = ref;
  currentBand_ = ref.band;
}

void TfrTemplateEditor::SelectTouching(TfrDesignRect r, bool add) {
  if (!add) ClearSelection();
  for (int b = 0; b < static_cast<int>(template_.Bands.size()); ++b)
    for (int o = 0; o < static_cast<int>(template_.Bands[static_cast<size_t>(b)].Objects.size());
         ++o) {
      TfrDesignRect q = ObjectRect({b, o});
      // Edges are inclusive, so a rectangle that only touches an object still selects it; objects
      // already selected are left alone so add mode keeps them.
      bool touches = q.x <= r.x + r.w && r.x <= q.x + q.w && q.y <= r.y + r.h && r.y <= q.y + q.h;
      if (touches && !IsSelected({b, o})) ToggleSelected({b, o});
    }
}

void TfrTemplateEditor::SelectAll() {
  // Spans from -kMaxCoordinate to 3*kMaxCoordinate on both axes, enough to touch every object.
  SelectTouching({-kMaxCoordinate, -kMaxCoordinate, 4 * kMaxCoordinate, 4 * kMaxCoordinate}, false);
}

std::vector<TfrObjectRef> TfrTemplateEditor::ReadingOrder() const {
  std::vector<TfrObjectRef> all;
  for (int b = 0; b < static_cast<int>(template_.Bands.size()); ++b)
    for (int o = 0; o < static_cast<int>(template_.Bands[static_cast<size_t>(b)].Objects.size());
         ++o)
      all.push_back({b, o});
  // Rows by band, then by top edge, then left to right; objects sharing a top edge are one row.
  std::stable_sort(all.begin(), all.end(), [this](TfrObjectRef a, TfrObjectRef b) {
    TfrDesignRect ra = ObjectRect(a), rb = ObjectRect(b);
    if (ra.y != rb.y) return ra.y < rb.y;
    return ra.x < rb.x;
  });
  return all;
}

void TfrTemplateEditor::SelectNext(bool backwards) {
  std::vector<TfrObjectRef> order = ReadingOrder();
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), anchor_);
  int n = static_cast<int>(order.size());
  int i;
  if (at == order.end())
    i = backwards ? n - 1 : 0;
  else
    i = (static_cast<int>(at - order.begin()) + (backwards ? n - 1 : 1)) % n;
  Select(order[static_cast<size_t>(i)]);
}

void TfrTemplateEditor::SetCurrentBand(int band) {
  if (band >= 0 && band < static_cast<int>(template_.Bands.size())) currentBand_ = band;
}

int TfrTemplateEditor::Snap(int v) const {
  if (!SnapToGrid || Grid <= 1) return v;
  // Rounds to the nearest multiple, halves away from zero and symmetric for negatives: with Grid
  // 8, 11 gives 8, 12 gives 16 and -12 gives -16.
  int r = v >= 0 ? (v + Grid / 2) / Grid : -((-v + Grid / 2) / Grid);
  return r * Grid;
}

void TfrTemplateEditor::Checkpoint(const std::string& mergeKey) {
  // Redo is cleared even during a drag, because any new change invalidates it.
  redo_.clear();
  // While dragging, EndDrag pushes the drag-start snapshot instead.
  if (dragging_) return;
  // Repeated edits with the same non-empty key on the same selection add no new snapshot, so they
  // undo together.
  if (!mergeKey.empty() && mergeKey == lastMergeKey_ && selected_ == lastMergeSelection_ &&
      !undo_.empty())
    return;
  undo_.push_back(Take());
  lastMergeKey_ = mergeKey;
  lastMergeSelection_ = selected_;
}

TfrDesignRect TfrTemplateEditor::Clamped(TfrObjectRef ref, TfrDesignRect r) const {
  const TfrView* v = Object(ref);
  if (!v) return r;
  int bandWidth = template_.Page.Width - template_.Page.MarginLeft - template_.Page.MarginRight;
  int bandHeight = template_.Bands[static_cast<size_t>(ref.band)].Height;
  bool line = v->Kind == TfrObjectKind::Line;
  // Lines may be zero-sized; other objects keep kMinObjectSize, and widths never exceed the band
  // width.
  r.w = std::clamp(r.w, line ? 0 : kMinObjectSize, std::max(kMinObjectSize, bandWidth));
  r.h = std::clamp(r.h, line ? 0 : kMinObjectSize, kMaxCoordinate);
  // An object stays on its band's width and at least partly within its height.
  r.x = std::clamp(r.x, 0, std::max(0, bandWidth - r.w));
  // The top edge stays inside the band: with a band 40 high, an object 30 high gets y at most 10,
  // and one 60 high gets y 0.
  r.y = std::clamp(r.y, 0, std::max(0, bandHeight - std::min(r.h, bandHeight)));
  return r;
}

// All targets are clamped and compared first, so a call that changes nothing adds no undo step and
// returns false.
bool TfrTemplateEditor::Place(const std::vector<Placement>& placements) {
  std::vector<Placement> changes;
  for (const Placement& p : placements) {
    const TfrView* v = Object(p.ref);
    if (!v) continue;
    TfrDesignRect r = Clamped(p.ref, p.r);
    if (v->X != r.x || v->Y != r.y || v->Width != r.w || v->Height != r.h)
      changes.push_back({p.ref, r});
  }
  if (changes.empty()) return false;
  // An empty merge key never merges, so each effective Place is its own undo step unless a drag is
  // in progress.
  Checkpoint({});
  for (const Placement& p : changes) {
    TfrView* v = MutableObject(p.ref);
    v->X = p.r.x;
    v->Y = p.r.y;
    v->Width = p.r.w;
    v->Height = p.r.h;
  }
  return true;
}

void TfrTemplateEditor::SetGeometry(TfrObjectRef ref, int x, int y, int w, int h,
                                    const std::string& mergeKey) {
  TfrView* v = MutableObject(ref);
  if (!v) return;
  TfrDesignRect r = Clamped(ref, {x, y, w, h});
  if (v->X == r.x && v->Y == r.y && v->Width == r.w && v->Height == r.h) return;
  Checkpoint(mergeKey);
  v->X = r.x;
  v->Y = r.y;
  v->Width = r.w;
  v->Height = r.h;
}

std::vector<TfrTemplateEditor::Placement> TfrTemplateEditor::SelectedPlacements(
    const TfrTemplate& t) const {
  std::vector<Placement> out;
  for (TfrObjectRef ref : selected_) {
    if (ref.band < 0 || ref.band >= static_cast<int>(t.Bands.size())) continue;
    const auto& objects = t.Bands[static_cast<size_t>(ref.band)].Objects;
    if (ref.object < 0 || ref.object >= static_cast<int>(objects.size())) continue;
    const TfrView& v = objects[static_cast<size_t>(ref.object)];
    out.push_back({ref, {v.X, v.Y, v.Width, v.Height}});
  }
  return out;
}

std::vector<TfrTemplateEditor::Placement> TfrTemplateEditor::Moved(
    const std::vector<Placement>& from, int dx, int dy) const {
  // The largest move each way that keeps every object where Clamped would leave it.
  int loX = -kMaxCoordinate, hiX = kMaxCoordinate, loY = -kMaxCoordinate, hiY = kMaxCoordinate;
  for (const Placement& p : from) {
    // Clamping a far-off position gives the largest x and y this object may reach.
    TfrDesignRect far = Clamped(p.ref, {kMaxCoordinate, kMaxCoordinate, p.r.w, p.r.h});
    loX = std::max(loX, -p.r.x);
    hiX = std::min(hiX, far.x - p.r.x);
    loY = std::max(loY, -p.r.y);
    hiY = std::min(hiY, far.y - p.r.y);
  }
  // An object already outside its band (a hand-edited file) must not stop the others.
  dx = std::max(std::min(dx, std::max(hiX, 0)), std::min(loX, 0));
  dy = std::max(std::min(dy, std::max(hiY, 0)), std::min(loY, 0));
  std::vector<Placement> out = from;
  for (Placement& p : out) {
    p.r.x += dx;
    p.r.y += dy;
  }
  return out;
}

void TfrTemplateEditor::MoveSelection(int dx, int dy) {
  Place(Moved(SelectedPlacements(template_), dx, dy));
}

void TfrTemplateEditor::NudgeSelection(int dx, int dy, bool fine) {
  const TfrView* a = Object(anchor_);
  if (!a) return;
  bool snap = SnapToGrid && !fine && Grid > 1;
  int step = snap ? Grid : 1;
  // The anchor decides the snapped delta and every selected object moves by it: with Grid 8 and
  // anchor X 5, one step right gives Snap(13) - 5 = 11.
  int mx = dx * step, my = dy * step;
  if (snap) {
    // Off-grid objects land on the grid first.
    if (dx) mx = Snap(a->X + mx) - a->X;
    if (dy) my = Snap(a->Y + my) - a->Y;
  }
  MoveSelection(mx, my);
}

void TfrTemplateEditor::ResizeSelection(int dw, int dh, bool fine) {
  // Sizes change by whole grid steps when snapping and not fine; Place then clamps each one.
  int step = SnapToGrid && !fine ? Grid : 1;
  std::vector<Placement> placements = SelectedPlacements(template_);
  for (Placement& p : placements) {
    p.r.w += dw * step;
    p.r.h += dh * step;
  }
  Place(placements);
}

void TfrTemplateEditor::ChangeObject(TfrObjectRef ref, const TfrView& view, const std::string& mergeKey) {
  TfrView* v = MutableObject(ref);
  if (!v) return;
  // Checkpoints even when the view is unchanged, since it does not compare.
  Checkpoint(mergeKey);
  *v = view;
}

void TfrTemplateEditor::ChangeBand(int band, const TfrBand& b, const std::string& mergeKey) {
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return;
  Checkpoint(mergeKey);
  TfrBand& target = template_.Bands[static_cast<size_t>(band)];
  // The band's objects survive the replacement; only its other settings and height come from b.
  std::vector<TfrView> objects = std::move(target.Objects);
  target = b;
  target.Objects = std::move(objects);
  target.Height = std::clamp(target.Height, 0, kMaxCoordinate);
}

TfrObjectRef TfrTemplateEditor::AddObject(int band, TfrView view) {
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return {};
  Checkpoint({});
  auto& objects = template_.Bands[static_cast<size_t>(band)].Objects;
  // Position is snapped but not clamped here.
  view.X = Snap(view.X);
  view.Y = Snap(view.Y);
  objects.push_back(std::move(view));
  Select({band, static_cast<int>(objects.size()) - 1});
  return anchor_;
}

void TfrTemplateEditor::DeleteSelection() {
  if (selected_.empty()) return;
  Checkpoint({});
  // From the last, so the references still to go stay valid.
  for (auto ref = selected_.rbegin(); ref != selected_.rend(); ++ref) {
    auto& objects = template_.Bands[static_cast<size_t>(ref->band)].Objects;
    objects.erase(objects.begin() + ref->object);
  }
  ClearSelection();
}

int TfrTemplateEditor::AddBand(TfrBandType type) {
  Checkpoint({});
  TfrBand b;
  b.Type = type;
  // Condition is a fixed default for new group headers.
  b.Height = type == TfrBandType::MasterData ? 20 : 40;
  if (type == TfrBandType::GroupHeader) b.Condition = "[LINE#]";
  template_.Bands.push_back(std::move(b));
  ClearSelection();
  currentBand_ = static_cast<int>(template_.Bands.size()) - 1;
  return currentBand_;
}

std::string TfrTemplateEditor::CopySelection() const {
  if (selected_.empty()) return {};
  TfrTemplate copy;
  copy.Page = template_.Page;
  int band = -1;
  for (TfrObjectRef ref : selected_) {
    // Consecutive refs of one band share a copied band, which keeps that band's settings but only
    // the selected objects; pictures are dropped from the copy.
    if (ref.band != band) {
      band = ref.band;
      copy.Bands.push_back(template_.Bands[static_cast<size_t>(band)]);
      copy.Bands.back().Objects.clear();
    }
    copy.Bands.back().Objects.push_back(*Object(ref));
    copy.Bands.back().Objects.back().Picture.reset();
  }
  return WriteTemplate(copy);
}

std::vector<TfrObjectRef> TfrTemplateEditor::Paste(std::string_view text, int band) {
  TfrTemplate from = ParseTemplate(text);
  // Invalid targets, empty clipboards and pastes that would pass kMaxObjectsPerBand change nothing
  // and record no undo step.
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return {};
  std::vector<TfrView> views;
  for (TfrBand& b : from.Bands)
    for (TfrView& v : b.Objects) views.push_back(std::move(v));
  auto& objects = template_.Bands[static_cast<size_t>(band)].Objects;
  if (views.empty() || objects.size() + views.size() > static_cast<size_t>(kMaxObjectsPerBand))
    return {};

  // Pasting the same text again shifts it further: the first paste is offset by kPasteOffset, the
  // second by twice that.
  pasteCount_ = text == lastPaste_ ? pasteCount_ + 1 : 1;
  lastPaste_ = std::string(text);
  int offset = kPasteOffset * pasteCount_;
  std::vector<std::string> names;
  // Names come from the whole template, and each pasted name is added, so pasted objects also stay
  // distinct from each other.
  for (const TfrBand& b : template_.Bands)
    for (const TfrView& v : b.Objects) names.push_back(v.Name);

  Checkpoint({});
  selected_.clear();
  for (TfrView& v : views) {
    if (!v.Name.empty() && std::find(names.begin(), names.end(), v.Name) != names.end()) {
      // "Desc2" copied again becomes "Desc3", not "Desc22".
      std::string base = v.Name;
      // Trailing digits are stripped, then suffixes from 2 upward are tried until one is unused;
      // "Desc2" tries "Desc2", then takes "Desc3" if that is unused.
      size_t digits = base.find_last_not_of("0123456789");
      if (digits != std::string::npos) base.resize(digits + 1);
      for (int n = 2; std::find(names.begin(), names.end(), v.Name) != names.end(); ++n)
        v.Name = base + std::to_string(n);
    }
    names.push_back(v.Name);
    objects.push_back(std::move(v));
    TfrObjectRef ref{band, static_cast<int>(objects.size()) - 1};
    TfrView& added = objects.back();
    // The offset position is clamped so the copy stays within the target band.
    TfrDesignRect r = Clamped(ref, {added.X + offset, added.Y + offset, added.Width, added.Height});
    added.X = r.x;
    added.Y = r.y;
    added.Width = r.w;
    added.Height = r.h;
    selected_.push_back(ref);
  }
  anchor_ = selected_.front();
  currentBand_ = band;
  lastMergeKey_.clear();
  return selected_;
}

// A nested BeginDrag keeps the first start snapshot.
void TfrTemplateEditor::BeginDrag() {
  if (dragging_) return;
  dragStart_ = Take();
  dragging_ = true;
}

void TfrTemplateEditor::DragMove(int dx, int dy) {
  if (!dragging_) return;
  // dx and dy are totals since the drag began, applied to the start positions, so repeated calls
  // never accumulate rounding.
  std::vector<Placement> from = SelectedPlacements(dragStart_.t);
  // A click is no move: an object off the grid stays where it is.
  if (dx == 0 && dy == 0) {
    Place(from);
    return;
  }
  for (const Placement& p : from)
    if (p.ref == anchor_) {
      // Only the anchor lands on the grid; the others follow by the same delta.
      dx = Snap(p.r.x + dx) - p.r.x;
      dy = Snap(p.r.y + dy) - p.r.y;
    }
  Place(Moved(from, dx, dy));
}

void TfrTemplateEditor::DragResize(int dw, int dh) {
  if (!dragging_) return;
  std::vector<Placement> from = SelectedPlacements(dragStart_.t);
  if (dw == 0 && dh == 0) {
    Place(from);
    return;
  }
  for (const Placement& p : from)
    if (p.ref == anchor_) {
      // Snaps the anchor's right and bottom edges rather than its size.
      dw = Snap(p.r.x + p.r.w + dw) - (p.r.x + p.r.w);
      dh = Snap(p.r.y + p.r.h + dh) - (p.r.y + p.r.h);
    }
  for (Placement& p : from) {
    p.r.w += dw;
    p.r.h += dh;
  }
  Place(from);
}

void TfrTemplateEditor::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  // Compares serialized text, so a drag that ends where it began leaves the undo stack alone;
  // otherwise the whole drag becomes one undo step.
  if (WriteTemplate(dragStart_.t) != WriteTemplate(template_)) {
    undo_.push_back(std::move(dragStart_));
    redo_.clear();
    lastMergeKey_.clear();
  }
}

// Drops selected refs that no longer exist in the restored template; the anchor falls back to the
// last remaining one.
void TfrTemplateEditor::Restore(Snapshot s) {
  template_ = std::move(s.t);
  selected_.clear();
  for (TfrObjectRef ref : s.selected)
    if (Object(ref)) selected_.push_back(ref);
  anchor_ = IsSelected(s.anchor) ? s.anchor : selected_.empty() ? TfrObjectRef{} : selected_.back();
  currentBand_ = s.band;
  lastMergeKey_.clear();
}

// The current state goes onto the redo stack before restoring, so Redo can return to it.
void TfrTemplateEditor::Undo() {
  if (undo_.empty()) return;
  redo_.push_back(Take());
  Snapshot s = std::move(undo_.back());
  undo_.pop_back();
  Restore(std::move(s));
}

void TfrTemplateEditor::Redo() {
  if (redo_.empty()) return;
  undo_.push_back(Take());
  Snapshot s = std::move(redo_.back());
  redo_.pop_back();
  Restore(std::move(s));
}

// Text comparison means undoing back to the saved state reports unmodified.
bool TfrTemplateEditor::Modified() const { return WriteTemplate(template_) != savedText_; }

void TfrTemplateEditor::SetSaved() { savedText_ = WriteTemplate(template_); }

}  // namespace ll::report
