// The exception family every layer shares.
//
// `Exception` carries the fixed user-facing text of a failure. `EAbort` is the silent abort: it
// cancels the operation in progress and the application's default error box ignores it, so a
// rule that has already shown its own message raises it to stop the operation without a second box.
#pragma once

#include <stdexcept>
#include <string>

namespace ll {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The silent abort; its text is never shown.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

}  // namespace ll
