#include "framework/db/component.h"

#include <algorithm>

#include "framework/db/field_defs.h"

namespace ll {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->Insert(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  // Owned components go last created first; each removes itself from this list as it goes.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
  if (owner_) owner_->Remove(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

void TComponent::BeginLoading() {
  loading_ = true;
  for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndLoading() {
  std::vector<TComponent*> owned = components_;
  for (TComponent* c : owned) c->EndLoading();
  if (loading_) {
    loading_ = false;
    Loaded();
  }
}

void TComponent::Insert(TComponent* c) { components_.push_back(c); }

void TComponent::SetAside(TComponent* c) {
  // The last made is the usual one to go, so the search runs from the end.
  auto it = std::find(components_.rbegin(), components_.rend(), c);
  if (it != components_.rend()) components_.erase(std::next(it).base());
}

void TComponent::TakeBack(TComponent* c) { components_.push_back(c); }

void TComponent::Remove(TComponent* c) {
  if (destroying_) return;
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
}

}  // namespace ll
