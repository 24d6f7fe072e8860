// The business schema as data: the eight tables of "Database.qdb" with their stored fields and
// named indexes, for creating a database file (the set-up tool, tests) and for checking one.
// Plain C++ without Qt (library ll_app_schema), so tools can use it without the application.
//
// `Schema(version)` gives the layout a database of that version holds. Versions compare as text,
// character by character, as the version check compares them, and an unknown text takes the
// layout of the newest known version not after it ("3.0" the 3.5.1 one, "5.0" the current one):
//   4.0.2, 4.0.3  the current layout.
//   4.0.0, 4.0.1  Invoice without the amounts Discount, Deposit and Shipping.
//   3.5.1         as 4.0.0, and besides: no named indexes at all, Items.Description a Text(255)
//                 rather than a memo, and the Schedule day in a date-time field "DateTime" where
//                 SchedDate is now (same position, so the upgrade's rename finds it).
// Tables come in the order of the data model (Customers first, Setting last); the order of
// creation is not significant to the program. Every table is made with the engine's automatic
// indexes switched on, as the data module's table components ask for them. The indexes
// InvoiceIndex, ServiceIndex and ProductIndex reject a second record with an existing Number;
// the others only order records.
#pragma once

#include <string>
#include <vector>

#include "framework/db/field_defs.h"
#include "framework/core/field_type.h"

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
  std::vector<TSchemaField> fields;  // in the order of the data module's field objects
  std::vector<TSchemaIndex> indexes;  // named indexes only; the engine adds its automatic ones
  bool autoIndexes = true;            // the engine's automatic index maintenance
};

enum class SchemaLayout {
  kVersion351,  // 3.5.1 and anything older
  kVersion400,  // 4.0.0 and 4.0.1
  kCurrent,     // 4.0.2, 4.0.3 and anything newer
};

// The layout of the newest known version whose text is not after `version`.
SchemaLayout LayoutForVersion(const std::string& version);

std::vector<TSchemaTable> Schema(SchemaLayout layout);
std::vector<TSchemaTable> Schema(const std::string& version);

// The versions `Schema` knows by name.
bool KnownSchemaVersion(const std::string& version);

// A table's fields and named indexes as the definitions a table component creates it from.
db::TFieldDefs SchemaFieldDefs(const TSchemaTable& table);
db::TIndexDefs SchemaIndexDefs(const TSchemaTable& table);

}  // namespace ll
