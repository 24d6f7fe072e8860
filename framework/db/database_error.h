// The database error: raised by datasets for failures that data-aware code treats as data
// errors (key violations, missing required values, operations in the wrong state). A dataset's
// post, edit and delete error events see these; other failures pass them by.
#pragma once

#include <string>

#include "framework/core/exceptions.h"

namespace ll {

class TComponent;

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EDatabaseError with `message`, prefixed by the component's name and ": " when the
// component has a name.
[[noreturn]] void DatabaseError(const std::string& message, const TComponent* component = nullptr);

}  // namespace ll
