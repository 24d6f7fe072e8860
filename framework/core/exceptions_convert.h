// Conversion failures of text to numbers and dates.
#pragma once

#include "framework/core/exceptions.h"

namespace ll {

// Raised when text does not read as the number or date asked for; its text names the input, as
// "'31/02/2004' is not a valid date".
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace ll
