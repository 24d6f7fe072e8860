// Runs a window's action the way every handler of these windows does: the silent abort of a
// refused operation (its message was shown) ends it quietly, any other failure is shown in the
// default error box. Returns true when the action completed.
#pragma once

#include <exception>
#include <functional>

#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

inline bool RunAction(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const EAbort&) {
    return false;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

}  // namespace ll
