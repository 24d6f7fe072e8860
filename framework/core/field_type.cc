/*
 * Turns a field type's number into its enumerator-style name by indexing a table whose positions
 * equal the numbers.
 */
#include "framework/core/field_type.h"

namespace ll {

std::string_view FieldTypeName(TFieldType t) {
  static const char* const kNames[] = {
      "ftUnknown",  "ftString",     "ftSmallint",   "ftInteger",  "ftWord",       "ftBoolean",
      "ftFloat",    "ftCurrency",   "ftBCD",        "ftDate",     "ftTime",       "ftDateTime",
      "ftBytes",    "ftVarBytes",   "ftAutoInc",    "ftBlob",     "ftMemo",       "ftGraphic",
      "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle",   "ftTypedBinary", "ftCursor",  "ftFixedChar",
      "ftWideString", "ftLargeint"};
  // Numbers beyond the table's 26 entries give "ftUnknown".
  auto n = static_cast<unsigned>(t);
  return n < sizeof kNames / sizeof kNames[0] ? kNames[n] : "ftUnknown";
}

}  // namespace ll
