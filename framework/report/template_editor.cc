#include "framework/report/template_editor.h"

#include <algorithm>

#include "framework/report/template_format.h"

namespace ll::report {

TfrTemplateEditor::TfrTemplateEditor(TfrTemplate t) { Reset(std::move(t)); }

void TfrTemplateEditor::Reset(TfrTemplate t) {
  template_ = std::move(t);
  selection_ = {};
  currentBand_ = 0;
  undo_.clear();
  redo_.clear();
  lastMergeKey_.clear();
  dragging_ = false;
  SetSaved();
}

int TfrTemplateEditor::BandTop(int band) const {
  int y = template_.Page.MarginTop;
  for (int i = 0; i < band && i < static_cast<int>(template_.Bands.size()); ++i)
    y += kBandCaptionHeight + template_.Bands[static_cast<size_t>(i)].Height;
  return y + kBandCaptionHeight;
}

int TfrTemplateEditor::DesignHeight() const {
  int bottom = BandTop(static_cast<int>(template_.Bands.size())) - kBandCaptionHeight;
  return std::max(template_.Page.Height, bottom + template_.Page.MarginBottom);
}

TfrDesignRect TfrTemplateEditor::BandRect(int band) const {
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return {};
  const TfrPageSettings& p = template_.Page;
  return {p.MarginLeft, BandTop(band), p.Width - p.MarginLeft - p.MarginRight,
          template_.Bands[static_cast<size_t>(band)].Height};
}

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

int TfrTemplateEditor::BandAt(int y) const {
  for (int b = 0; b < static_cast<int>(template_.Bands.size()); ++b) {
    int top = BandTop(b) - kBandCaptionHeight;
    if (y >= top && y < BandTop(b) + template_.Bands[static_cast<size_t>(b)].Height) return b;
  }
  return -1;
}

void TfrTemplateEditor::Select(TfrObjectRef ref) {
  selection_ = Object(ref) ? ref : TfrObjectRef{};
  if (selection_.Valid()) currentBand_ = selection_.band;
  lastMergeKey_.clear();
}

void TfrTemplateEditor::SetCurrentBand(int band) {
  if (band >= 0 && band < static_cast<int>(template_.Bands.size())) currentBand_ = band;
}

int TfrTemplateEditor::Snap(int v) const {
  if (!SnapToGrid || Grid <= 1) return v;
  int r = v >= 0 ? (v + Grid / 2) / Grid : -((-v + Grid / 2) / Grid);
  return r * Grid;
}

void TfrTemplateEditor::Checkpoint(const std::string& mergeKey) {
  redo_.clear();
  if (dragging_) return;
  if (!mergeKey.empty() && mergeKey == lastMergeKey_ && selection_ == lastMergeRef_ && !undo_.empty()) return;
  undo_.push_back(Take());
  lastMergeKey_ = mergeKey;
  lastMergeRef_ = selection_;
}

void TfrTemplateEditor::SetGeometry(TfrObjectRef ref, int x, int y, int w, int h, const std::string& mergeKey) {
  TfrView* v = MutableObject(ref);
  if (!v) return;
  int bandWidth = template_.Page.Width - template_.Page.MarginLeft - template_.Page.MarginRight;
  int bandHeight = template_.Bands[static_cast<size_t>(ref.band)].Height;
  bool line = v->Kind == TfrObjectKind::Line;
  w = std::clamp(w, line ? 0 : kMinObjectSize, std::max(kMinObjectSize, bandWidth));
  h = std::clamp(h, line ? 0 : kMinObjectSize, kMaxCoordinate);
  // An object stays on its band's width and at least partly within its height.
  x = std::clamp(x, 0, std::max(0, bandWidth - w));
  y = std::clamp(y, 0, std::max(0, bandHeight - std::min(h, bandHeight)));
  if (v->X == x && v->Y == y && v->Width == w && v->Height == h) return;
  Checkpoint(mergeKey);
  v->X = x;
  v->Y = y;
  v->Width = w;
  v->Height = h;
}

void TfrTemplateEditor::NudgeSelection(int dx, int dy) {
  const TfrView* v = Object(selection_);
  if (!v) return;
  int step = SnapToGrid ? Grid : 1;
  int x = v->X + dx * step, y = v->Y + dy * step;
  if (SnapToGrid) {
    x = dx ? Snap(x) : x;
    y = dy ? Snap(y) : y;
  }
  SetGeometry(selection_, x, y, v->Width, v->Height);
}

void TfrTemplateEditor::ResizeSelection(int dw, int dh) {
  const TfrView* v = Object(selection_);
  if (!v) return;
  int step = SnapToGrid ? Grid : 1;
  SetGeometry(selection_, v->X, v->Y, v->Width + dw * step, v->Height + dh * step);
}

void TfrTemplateEditor::ChangeObject(TfrObjectRef ref, const TfrView& view, const std::string& mergeKey) {
  TfrView* v = MutableObject(ref);
  if (!v) return;
  Checkpoint(mergeKey);
  *v = view;
}

void TfrTemplateEditor::ChangeBand(int band, const TfrBand& b, const std::string& mergeKey) {
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return;
  Checkpoint(mergeKey);
  TfrBand& target = template_.Bands[static_cast<size_t>(band)];
  std::vector<TfrView> objects = std::move(target.Objects);
  target = b;
  target.Objects = std::move(objects);
  target.Height = std::clamp(target.Height, 0, kMaxCoordinate);
}

TfrObjectRef TfrTemplateEditor::AddObject(int band, TfrView view) {
  if (band < 0 || band >= static_cast<int>(template_.Bands.size())) return {};
  Checkpoint({});
  auto& objects = template_.Bands[static_cast<size_t>(band)].Objects;
  view.X = Snap(view.X);
  view.Y = Snap(view.Y);
  objects.push_back(std::move(view));
  Select({band, static_cast<int>(objects.size()) - 1});
  return selection_;
}

void TfrTemplateEditor::DeleteSelection() {
  if (!Object(selection_)) return;
  Checkpoint({});
  auto& objects = template_.Bands[static_cast<size_t>(selection_.band)].Objects;
  objects.erase(objects.begin() + selection_.object);
  selection_ = {};
}

int TfrTemplateEditor::AddBand(TfrBandType type) {
  Checkpoint({});
  TfrBand b;
  b.Type = type;
  b.Height = type == TfrBandType::MasterData ? 20 : 40;
  if (type == TfrBandType::GroupHeader) b.Condition = "[LINE#]";
  template_.Bands.push_back(std::move(b));
  selection_ = {};
  currentBand_ = static_cast<int>(template_.Bands.size()) - 1;
  return currentBand_;
}

void TfrTemplateEditor::BeginDrag() {
  if (dragging_) return;
  dragStart_ = Take();
  dragging_ = true;
}

void TfrTemplateEditor::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  const TfrView* before = nullptr;
  if (dragStart_.selection.Valid() && dragStart_.selection.band < static_cast<int>(dragStart_.t.Bands.size())) {
    const auto& objects = dragStart_.t.Bands[static_cast<size_t>(dragStart_.selection.band)].Objects;
    if (dragStart_.selection.object < static_cast<int>(objects.size()))
      before = &objects[static_cast<size_t>(dragStart_.selection.object)];
  }
  const TfrView* now = Object(selection_);
  bool moved = before && now && (before->X != now->X || before->Y != now->Y || before->Width != now->Width ||
                                 before->Height != now->Height);
  if (moved) {
    undo_.push_back(std::move(dragStart_));
    lastMergeKey_.clear();
  }
}

void TfrTemplateEditor::Restore(Snapshot s) {
  template_ = std::move(s.t);
  selection_ = Object(s.selection) ? s.selection : TfrObjectRef{};
  currentBand_ = s.band;
  lastMergeKey_.clear();
}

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

bool TfrTemplateEditor::Modified() const { return WriteTemplate(template_) != savedText_; }

void TfrTemplateEditor::SetSaved() { savedText_ = WriteTemplate(template_); }

}  // namespace ll::report
