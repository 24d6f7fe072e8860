// The business schema as data: the eight tables of "Database.qdb" with their stored fields and
// named indexes, for creating a database file (the set-up tool) and for checking one.
//
// `Schema(version)` gives the layout a database of that version holds: "4.0.3" (and "4.0.2")
// the current one; "4.0.0" and "4.0.1" without the Invoice amounts Discount, Deposit and
// Shipping; "3.5.1" also without the named indexes, with Items.Description as text and the
// Schedule day in a date-time field "DateTime".
#pragma once

#include <string>
#include <vector>

#include "framework/db/field_type.h"

namespace ll {

struct TSchemaField {
  std::string name;
  TFieldType type;
  int size = 0;
  bool required = false;
};

struct TSchemaIndex {
  std::string name;
  std::string fields;  // ";"-separated
  bool unique = false;
};

struct TSchemaTable {
  std::string name;
  std::vector<TSchemaField> fields;
  std::vector<TSchemaIndex> indexes;
};

std::vector<TSchemaTable> Schema(const std::string& version);

// The versions `Schema` knows.
bool KnownSchemaVersion(const std::string& version);

}  // namespace ll
