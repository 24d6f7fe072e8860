// The fixed failure texts of the index layer (and those the dataset layer raises when it selects
// an index or a master link asks for a key field).
#pragma once

#include <string>

namespace ll::msg {

inline const char* const kAddIndexUnsupportedType =
    "Error in TTarnDataManager.InternalAddIndex - unsupported field type!";
inline const char* const kAddIndexNameEmpty =
    "Error in TTarnDataManager.InternalAddIndex - name is empty.";
inline const char* const kAddIndexNoFields =
    "Error in TTarnDataManager.InternalAddIndex - empty field name list";
inline std::string AddIndexExists(const std::string& name) {
  return "Error in TTarnDataManager.InternalAddIndex - index \"" + name + "\" already exists!";
}
// Native error 1067 (raised as the engine's native-code exception).
inline constexpr int kNativeFieldNotFoundForIndex = 1067;
inline std::string AddIndexFieldNotFound(const std::string& field) {
  return "Cannot add index. Field '" + field + "' not found";
}
inline const char* const kDeleteIndexNotOpen =
    "Error in TTarnDataManager.DeleteIndex - table is not opened.";
inline const char* const kDeleteIndexNameEmpty =
    "Error in TTarnDataManager.DeleteIndex - name is empty.";
inline std::string DeleteIndexMissing(const std::string& name) {
  return "Error in TTarnDataManager.DeleteIndex - index \"" + name + "\" doesn't exist!";
}
inline const char* const kDeleteLastIndex = "TTarnDataManager.DeleteIndex - last index deleted!";

inline const char* const kOpenIndexNotOpen = "Error in TTarnDataSet.OpenIndex - table is not opened.";
inline const char* const kOpenIndexEmptyList =
    "Error in TTarnDataSet.OpenIndex - empty index header list.";
inline std::string OpenIndexNotFound(const std::string& name) {
  return "Error in TTarnDataSet.OpenIndex - index \"" + name + "\" not found!";
}
inline std::string OpenIndexNumberNotFound(int n) {
  return "Error in TTarnDataSet.OpenIndex - index number \"" + std::to_string(n) + "\" not found!";
}
inline std::string GetIndexFieldInvalidIndex(int n) {
  return "Error in TTarnDataSet.GetIndexField - invalid index, index = " + std::to_string(n);
}
inline std::string GetIndexFieldNoField(int n) {
  return "Error in TTarnDataSet.GetIndexField - no such field, FieldNo = " + std::to_string(n);
}

// A name inside a key-violation text: in double quotes, inner double quotes doubled.
inline std::string DoubleQuoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}
// The key-violation text of a post (insert or edit).
inline std::string KeyViolation(bool inserting, const std::string& table, const std::string& index) {
  return std::string(inserting ? "TTarnDataSet.InternalAddRecord - key violation."
                               : "TTarnDataSet.InternalPost - key violation.") +
         "\r\nTable name = " + DoubleQuoted(table) + ".\r\nUnique index name = " +
         DoubleQuoted(index) + ".";
}

// A unique index that cannot be built because records already share a key.
inline std::string AddIndexKeyViolation(const std::string& table, const std::string& index) {
  return "Error in TTarnDataset.InternalAddIndex - key violation.\r\nTable name = " +
         DoubleQuoted(table) + ".\r\nUnique index name = " + DoubleQuoted(index) + ".";
}

}  // namespace ll::msg
