// The definition of one index as kept in memory and in the index file.
//
// Names beginning with "@" are automatic indexes, with "$" temporary ones (never stored). Field
// number -1 stands for the id column. Bit i of `ascending` set: key field i ascending; bit i of
// `caseInsensitive` set: key field i (a string) compares ignoring case. The whole-index flags
// `caseInsensitiveAll` and `descendingAll` record how the index was created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table/table_format.h"

namespace ll {

struct TIndexHeader {
  std::string name;
  std::vector<int32_t> fields;
  std::vector<uint8_t> ascending;        // ceil(n/8) bytes
  std::vector<uint8_t> caseInsensitive;  // ceil(n/8) bytes
  bool caseInsensitiveAll = false;
  bool descendingAll = false;
  uint8_t options = 0;                   // kIxPrimary | kIxUnique | ...

  int FieldCount() const { return static_cast<int>(fields.size()); }
  bool IsAscending(int i) const { return !descendingAll && ((ascending[i / 8] >> (i % 8)) & 1); }
  bool IsCaseInsensitive(int i) const {
    return caseInsensitiveAll || ((caseInsensitive[i / 8] >> (i % 8)) & 1);
  }
  bool IsUnique() const { return (options & (kIxUnique | kIxPrimary)) != 0; }
  bool IsTemporary() const { return !name.empty() && name[0] == '$'; }
  bool IsAutomatic() const { return !name.empty() && name[0] == '@'; }
};

// An index definition as callers give and receive it (the framework's index definition).
struct TIndexDef {
  std::string name;
  std::string fields;         // ";"-separated
  std::string caseInsFields;  // ";"-separated, or empty
  std::string descFields;     // ";"-separated, or empty
  uint8_t options = 0;
};

}  // namespace ll
