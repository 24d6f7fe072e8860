// The exception classes of the PDF writer. Each carries the failing operation, two hyphens and the
// reason ("GetPage --the Page is nil"); the texts are fixed and callers may show them as they are.
#pragma once

#include <string>

#include "framework/core/exceptions.h"

namespace ll::pdf {

// A bad argument: a value out of range, an unknown XObject, a malformed image object.
class EPdfInvalidValue : public ll::Exception {
 public:
  explicit EPdfInvalidValue(const std::string& message) : ll::Exception(message) {}
};

// An operation called in the wrong state: no document, no page, a name already taken.
class EPdfInvalidOperation : public ll::Exception {
 public:
  explicit EPdfInvalidOperation(const std::string& message) : ll::Exception(message) {}
};

// A picture that cannot become a PDF image.
class EPdfInvalidImageFormat : public ll::Exception {
 public:
  explicit EPdfInvalidImageFormat(const std::string& message) : ll::Exception(message) {}
};

// A font or image-creator name that nothing registered.
class EClassNotFound : public ll::Exception {
 public:
  explicit EClassNotFound(const std::string& className)
      : ll::Exception("Class " + className + " not found") {}
};

}  // namespace ll::pdf
