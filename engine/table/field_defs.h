// Field definitions of a table: what a caller asks for when creating a table, and the stored
// field headers with their sizes and offsets in a record.
//
// Stored sizes: string declared size + 1 (zero-terminated), wide string declared size + 2, bytes
// the declared size, blob kinds 0 (kept in the blob files), the fixed types as in the record
// layout table of docs/formats/table.md. An AutoInc definition becomes the table's id column, not
// a field (only the first; a second is stored as an integer field).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table/table_format.h"
#include "framework/core/text_match.h"  // SameText, the name comparison

namespace ll {

// A field as a caller defines it. `size` is the declared size (characters for strings, bytes for
// ftBytes, ignored for fixed-size types).
struct TFieldDef {
  std::string name;
  TFieldType type = TFieldType::ftUnknown;
  int32_t size = 0;
  bool required = false;
};

// A field as stored, with its place in the record image.
struct TFieldInfo {
  std::string name;
  TFieldType type = TFieldType::ftUnknown;
  int32_t storedSize = 0;
  bool required = false;
  int32_t offset = 0;    // in the record image
  int32_t blobSlot = -1; // position among the table's blob fields, -1 for others
};

// The stored size of a definition; raises ETarnError with the fixed texts for unsupported types
// and impossible sizes.
int32_t StoredSizeOf(const TFieldDef& def);
// The size a field definition reports after open (string: stored - 1, wide string: stored - 2,
// bytes: stored, others 0).
int32_t ReportedSizeOf(TFieldType type, int32_t storedSize);

// Name checks of table creation; raise ETarnError with the fixed texts.
void CheckFieldName(const std::string& name);
void CheckIndexName(const std::string& name);

}  // namespace ll
