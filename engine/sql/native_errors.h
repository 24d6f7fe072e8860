// Native error codes and the exception that carries them.
//
// One table maps each native code to a message; a code that is not in it gives message 0
// ("Unknown error"). A `TarnTblException` message is the table text formatted with the raising
// site's arguments, prefixed with "<component>: " when a component name is given, and followed
// by " - Native error: " and the code written with five digits ("01084").
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/dataset/tarn_tbl_exception.h"

namespace ll::sql {

// One argument of a native message: "%s" takes text, "%d" a number.
using NativeArg = std::variant<std::string, int64_t>;

// The message format of a code (message 0 for unknown codes).
const std::string& NativeErrorFormat(int code);
// Index of a code's message in the message list (0 when the code is unknown).
int NativeErrorMessageIndex(int code);
// Every code in the table, ascending.
const std::vector<int>& NativeErrorCodes();
// Number of distinct messages.
int NativeErrorMessageCount();

// Formats a message: each "%s" / "%d" takes the next argument (a number for "%s" is written in
// decimal, text for "%d" as it stands); missing arguments format as empty text or 0.
std::string FormatNativeMessage(const std::string& format, const std::vector<NativeArg>& args);

// The complete text: [component + ": "] + formatted message + " - Native error: " + 5 digits.
std::string NativeErrorText(int code, const std::vector<NativeArg>& args,
                            const std::string& component = {});

// The engine's native-error exception, so callers catch SQL errors and component errors alike.
class TarnTblException : public ll::TarnTblException {
 public:
  TarnTblException(int code, const std::vector<NativeArg>& args = {},
                   const std::string& component = {});
  // The formatted message without prefix and code suffix.
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// Raises the native error `code` with its arguments.
[[noreturn]] void RaiseNative(int code, const std::vector<NativeArg>& args = {});

}  // namespace ll::sql
