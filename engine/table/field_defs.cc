/*
 * Turns field definitions into the bytes each field takes in a record image and checks field and
 * index names, raising ETarnError with the fixed message texts when a size, type or name cannot be
 * used. ReportedSizeOf undoes StoredSizeOf for the sized kinds, and both name checks share one
 * shape test.
 */
#include "engine/table/field_defs.h"

#include <cctype>

#include "engine/table/table_errors.h"
#include "engine/table/table_messages.h"

namespace ll {

int32_t StoredSizeOf(const TFieldDef& def) {
  switch (def.type) {
    case TFieldType::ftString:
      // A negative size leaves no room even for the terminating zero.
      if (def.size < 0 || def.size > (1 << 30)) throw ETarnError(msg::kIllegalStringSize);
      return def.size + 1;
    case TFieldType::ftWideString:
      if (def.size < 0 || def.size > (1 << 29)) throw ETarnError(msg::kIllegalWideStringSize);
      return def.size + 2;
    // Bytes fields carry no terminator, so a declared size below 1 is refused instead of giving a
    // field of no bytes.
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

// Undoes StoredSizeOf for the sized kinds: a string stored in 11 bytes reports 10, and a wide
// string stored in 22 bytes reports 20.
int32_t ReportedSizeOf(TFieldType type, int32_t storedSize) {
  switch (type) {
    case TFieldType::ftString: return storedSize - 1;
    case TFieldType::ftWideString: return storedSize - 2;
    case TFieldType::ftBytes: return storedSize;
    default: return 0;
  }
}

namespace {

// The unsigned cast keeps bytes from 0x80 up, such as those of UTF-8 characters, from counting as
// blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Precondition: `name` is not empty, since front() and back() are read; both callers test for that
// first.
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

}  // namespace ll
