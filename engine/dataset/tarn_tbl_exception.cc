/*
 * Builds engine error messages of the form "<component>: <text> - Native error: <code>", and maps
 * native codes 1072 to 1088 to their message templates.
 */
#include "engine/dataset/tarn_tbl_exception.h"

#include <cstdio>

#include "framework/db/component.h"

namespace ll {

std::string TarnTblException::FormatMessage(int nativeCode, const std::string& text,
                                            const std::string& componentName) {
  char code[16];
  // The code is zero-padded to five digits: 1081 gives "01081" and 5 gives "00005"; longer codes
  // are cut to fit the 16-byte buffer.
  std::snprintf(code, sizeof code, "%05d", nativeCode);
  // Component "Table1", text "Database name missing" and code 1081 give "Table1: Database name
  // missing - Native error: 01081"; an empty name drops the prefix.
  std::string message = componentName.empty() ? text : componentName + ": " + text;
  return message + " - Native error: " + code;
}

TarnTblException::TarnTblException(int nativeCode, const std::string& text,
                                   const TComponent* component)
    : TarnTblException(nativeCode, text, component ? component->Name() : std::string()) {}

TarnTblException::TarnTblException(int nativeCode, const std::string& text,
                                   const std::string& componentName)
    : Exception(FormatMessage(nativeCode, text, componentName)),
      nativeError_(nativeCode),
      text_(text),
      componentName_(componentName) {}

namespace tarn_native {

// For example Text(1075, "S1") gives "Duplicate session name 'S1'"; codes outside the table give
// "Unknown error".
std::string Text(int code, const std::string& arg) {
  const char* format = "";
  switch (code) {
    case 1072: format = "Invalid session name '%s'"; break;
    case 1073: format = "Cannot perform this operation on an active session"; break;
    case 1074: format = "Cannot modify SessionName while AutoSessionName is enabled"; break;
    case 1075: format = "Duplicate session name '%s'"; break;
    case 1076: format = "Session name missing"; break;
    case 1077: format = "TarnTable Engine is not initialized"; break;
    case 1078:
      format = "Cannot enable AutoSessionName property with more than one session on a form or "
               "data-module";
      break;
    case 1079:
      format = "Cannot add a session to the form or data-module while session '%s' has "
               "AutoSessionName enabled";
      break;
    case 1080: format = "Cannot perform this operation on an open database"; break;
    case 1081: format = "Database name missing"; break;
    case 1082: format = "Duplicate database name '%s'"; break;
    case 1083: format = "Cannot perform this operation on a closed database"; break;
    case 1084: format = "Database handle owned by a different session"; break;
    case 1085: format = "Dataset not in edit or insert mode"; break;
    case 1086: format = "Field '%s' is not indexed and cannot be modified"; break;
    case 1087: format = "Database manager handle is nil"; break;
    case 1088: format = "Error creating cursor handle. Try to use ExecSQL instead of Open method"; break;
    default: format = "Unknown error"; break;
  }
  std::string text = format;
  // Only the first "%s" is replaced, and arg is not scanned again; templates without "%s" ignore
  // arg.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

}  // namespace tarn_native
}  // namespace ll
