#include "engine/table/field_defs.h"

#include <cctype>

#include "engine/table/table_errors.h"
#include "engine/table/table_messages.h"

namespace ll {

bool IsBlobType(TFieldType type) {
  return type == TFieldType::ftBlob || type == TFieldType::ftMemo ||
         type == TFieldType::ftGraphic || type == TFieldType::ftFmtMemo;
}

bool IsStringType(TFieldType type) {
  return type == TFieldType::ftString || type == TFieldType::ftWideString;
}

int32_t StoredSizeOf(const TFieldDef& def) {
  switch (def.type) {
    case TFieldType::ftString:
      // A negative size leaves no room even for the terminating zero.
      if (def.size < 0 || def.size > (1 << 30)) throw ETarnError(msg::kIllegalStringSize);
      return def.size + 1;
    case TFieldType::ftWideString:
      if (def.size < 0 || def.size > (1 << 29)) throw ETarnError(msg::kIllegalWideStringSize);
      return def.size + 2;
    case TFieldType::ftBytes:
      if (def.size < 1) throw ETarnError(msg::kIllegalBytesSize);
      return def.size;
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
      return 2;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      return 4;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint:
      return 8;
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
      return 0;
    default:
      throw ETarnError(msg::kUnsupportedType);
  }
}

int32_t ReportedSizeOf(TFieldType type, int32_t storedSize) {
  switch (type) {
    case TFieldType::ftString: return storedSize - 1;
    case TFieldType::ftWideString: return storedSize - 2;
    case TFieldType::ftBytes: return storedSize;
    default: return 0;
  }
}

bool IsStorableType(TFieldType type) {
  switch (type) {
    case TFieldType::ftString: case TFieldType::ftSmallint: case TFieldType::ftInteger:
    case TFieldType::ftWord: case TFieldType::ftBoolean: case TFieldType::ftFloat:
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftDate:
    case TFieldType::ftTime: case TFieldType::ftDateTime: case TFieldType::ftBytes:
    case TFieldType::ftBlob: case TFieldType::ftMemo: case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo: case TFieldType::ftWideString: case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

namespace {

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool HasInvalidShape(const std::string& name) {
  if (name.find_first_of(".[]") != std::string::npos) return true;
  return IsBlankOrControl(name.front()) || IsBlankOrControl(name.back());
}

}  // namespace

void CheckFieldName(const std::string& name) {
  if (name.empty()) throw ETarnError(msg::kEmptyFieldName);
  if (name.size() > kMaxNameLength) throw ETarnError(msg::FieldNameTooLong(name));
  if (HasInvalidShape(name)) throw ETarnError(msg::InvalidFieldName(name));
}

void CheckIndexName(const std::string& name) {
  if (name.empty()) throw ETarnError(msg::kEmptyIndexName);
  if (name.size() > kMaxNameLength) throw ETarnError(msg::IndexNameTooLong(name));
  if (HasInvalidShape(name)) throw ETarnError(msg::InvalidIndexName(name));
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace ll
