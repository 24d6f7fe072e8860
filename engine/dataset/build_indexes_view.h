// The small window the engine shows while a table builds indexes and no OnBuildIndexesProgress
// handler listens: captioned "Building indexes...", the table name centred, a progress gauge.
//
// The engine has no user interface of its own; the application registers a factory that makes
// such a window. Without one, builds run silently.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ll {

inline constexpr const char* kBuildingIndexesCaption = "Building indexes...";

class TBuildIndexesView {
 public:
  virtual ~TBuildIndexesView() = default;
  // Shows the non-modal window with `caption` and the table name.
  virtual void Show(const std::string& caption, const std::string& tableName) = 0;
  virtual void SetProgress(double percentDone) = 0;
  virtual void Close() = 0;
};

using TBuildIndexesViewFactory = std::function<std::unique_ptr<TBuildIndexesView>()>;

// Registers the factory (empty: none).
void SetBuildIndexesViewFactory(TBuildIndexesViewFactory factory);
const TBuildIndexesViewFactory& BuildIndexesViewFactory();

}  // namespace ll
