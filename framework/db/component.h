// The base of every non-visual component: a name, an owner that frees what it owns, and the
// loading phase during which acting properties (Connected, Active) are only remembered.
//
// A component created with an owner is freed by that owner, last created first, unless it was
// freed before; a component that is a plain member of its owner removes itself from the owner
// when the member is destroyed, so both styles are safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ll {

class TComponent;
using TNotifyEvent = std::function<void(TComponent* sender)>;

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }
  // The owned component of that name (ASCII case-insensitive), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

  // While loading, components remember acting property changes and apply them in Loaded().
  bool IsLoading() const { return loading_; }
  // Marks this component and everything it owns as loading.
  void BeginLoading();
  // Ends loading of everything owned (in creation order), then of this component, calling
  // Loaded() on each.
  void EndLoading();

  intptr_t Tag = 0;

 protected:
  virtual void Loaded() {}
  // Takes an owned component out of the owned list without freeing it, and puts one so set
  // aside back at the end (a dataset keeping the default fields it made between two opens).
  // The component keeps this as its owner; freeing it while it is set aside is safe.
  void SetAside(TComponent* c);
  void TakeBack(TComponent* c);
  // The same for a run of components: those of `list`, in its order, when they are the last
  // owned ones (false, with nothing set aside, otherwise); and taking them all back at the end.
  template <class T>
  bool SetAsideLast(const std::vector<T*>& list) {
    if (list.size() > components_.size()) return false;
    size_t base = components_.size() - list.size();
    for (size_t k = 0; k < list.size(); ++k)
      if (components_[base + k] != list[k]) return false;
    components_.resize(base);
    return true;
  }
  template <class T>
  void TakeBack(const std::vector<T*>& list) {
    components_.insert(components_.end(), list.begin(), list.end());
  }

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  bool loading_ = false;
  bool destroying_ = false;
};

}  // namespace ll
