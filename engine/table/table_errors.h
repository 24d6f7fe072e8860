// Exceptions raised by the table and index layers.
//
// `ETarnError` carries one of the engine's fixed failure texts. `ETarnNativeError` also carries
// a native error code (its text already ends in " - Native error: 0NNNN"); the dataset layer
// raises it again as its TarnTblException. `EKeyViolation` is a post refused by a unique index;
// the dataset layer raises it again as the framework's EDatabaseError with the same text.
#pragma once

#include <cstdio>
#include <string>

#include "framework/core/exceptions.h"

namespace ll {

class ETarnError : public Exception {
 public:
  explicit ETarnError(const std::string& message) : Exception(message) {}
};

class ETarnNativeError : public ETarnError {
 public:
  ETarnNativeError(int code, const std::string& text)
      : ETarnError(text + " - Native error: " + Code5(code)), code_(code), text_(text) {}
  int NativeCode() const { return code_; }
  const std::string& Text() const { return text_; }  // without the code suffix

 private:
  static std::string Code5(int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%05d", code);
    return buf;
  }
  int code_;
  std::string text_;
};

class EKeyViolation : public ETarnError {
 public:
  EKeyViolation(const std::string& message, std::string indexName)
      : ETarnError(message), indexName_(std::move(indexName)) {}
  const std::string& IndexName() const { return indexName_; }

 private:
  std::string indexName_;
};

}  // namespace ll
