// Engine errors that carry a native error code.
//
// The message is the code's text formatted with its arguments, prefixed by the component's name
// and ": " when a named component is given, followed by " - Native error: " and the code as five
// digits with leading zeros: "TarnDatabase: Database name missing - Native error: 01081".
#pragma once

#include <string>

#include "framework/core/exceptions.h"

namespace ll {

class TComponent;

class TarnTblException : public Exception {
 public:
  // `text` is the already formatted native text.
  TarnTblException(int nativeCode, const std::string& text, const TComponent* component = nullptr);
  // The same, naming the component by its name (empty: no prefix).
  TarnTblException(int nativeCode, const std::string& text, const std::string& componentName);
  int NativeError() const { return nativeError_; }
  // The formatted native text, without the component prefix and the code.
  const std::string& Text() const { return text_; }
  // The component named in front of the text (empty: none).
  const std::string& ComponentName() const { return componentName_; }
  static std::string FormatMessage(int nativeCode, const std::string& text,
                                   const std::string& componentName);

 private:
  int nativeError_;
  std::string text_;
  std::string componentName_;
};

// Native codes raised by the session, database and dataset components.
namespace tarn_native {
inline constexpr int kInvalidSessionName = 1072;       // "Invalid session name '%s'"
inline constexpr int kSessionActive = 1073;            // "Cannot perform this operation on an active session"
inline constexpr int kAutoSessionNameSet = 1074;       // "Cannot modify SessionName while AutoSessionName is enabled"
inline constexpr int kDuplicateSessionName = 1075;     // "Duplicate session name '%s'"
inline constexpr int kSessionNameMissing = 1076;       // "Session name missing"
inline constexpr int kEngineNotInitialized = 1077;     // "TarnTable Engine is not initialized"
inline constexpr int kAutoSessionNameMany = 1078;
inline constexpr int kAutoSessionNameOther = 1079;
inline constexpr int kDatabaseOpen = 1080;             // "Cannot perform this operation on an open database"
inline constexpr int kDatabaseNameMissing = 1081;      // "Database name missing"
inline constexpr int kDuplicateDatabaseName = 1082;    // "Duplicate database name '%s'"
inline constexpr int kDatabaseClosed = 1083;           // "Cannot perform this operation on a closed database"
inline constexpr int kHandleOtherSession = 1084;       // "Database handle owned by a different session"
inline constexpr int kNotEditing = 1085;               // "Dataset not in edit or insert mode"
inline constexpr int kFieldNotIndexed = 1086;          // "Field '%s' is not indexed and cannot be modified"
inline constexpr int kManagerNil = 1087;               // "Database manager handle is nil"
inline constexpr int kNoCursorHandle = 1088;  // "Error creating cursor handle. Try to use ExecSQL instead of Open method"

// The text of a code used by these components, with "%s" replaced by `arg`.
std::string Text(int code, const std::string& arg = "");
}  // namespace tarn_native

}  // namespace ll
