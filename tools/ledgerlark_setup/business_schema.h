// The business tables of "Database.qdb" and the older layouts the version upgrade starts from.
//
// The current layout (versions 4.0.2 and 4.0.3) holds eight tables: Customers, Jobs, Invoice,
// Items, Services, Products, Schedule and Setting, each with an AutoInc "Index" and the named
// indexes the data module opens them through. Older databases differ only where the upgrade
// changes them:
//   4.0.0, 4.0.1  Invoice has no Discount, Deposit and Shipping.
//   3.5.1         as 4.0.0, and besides: no named indexes at all, Items.Description is a
//                 Text(255) rather than a memo, and Schedule keeps its day in a date-time field
//                 "DateTime" where SchedDate is now (same position, so a rename finds it).
// Every layout is created with the engine's automatic indexes, as the data module's table
// components ask for them.
#pragma once

#include <string>
#include <vector>

#include "framework/db/field_defs.h"

namespace ll::setup {

// The database password every copy of the program opens "Database.qdb" with.
inline constexpr const char* kDatabasePassword = "QZWNR5TP";
inline constexpr const char* kDatabaseFile = "Database.qdb";
inline constexpr const char* kCurrentVersion = "4.0.3";
// Text(n) of Items.Description before it became a memo.
inline constexpr int kOldItemDescriptionSize = 255;

enum class SchemaLayout {
  kVersion351,  // 3.5.1 and anything older
  kVersion400,  // 4.0.0 and 4.0.1
  kCurrent,     // 4.0.2, 4.0.3 and anything newer
};

// The layout of the newest known version whose text is not after `version` (versions compare as
// text, character by character, as the version check compares them): "3.0" gives the 3.5.1
// layout, "4.0.1" the 4.0.0 one, "5.0" the current one.
SchemaLayout LayoutForVersion(const std::string& version);

struct TableSchema {
  std::string name;
  TFieldDefs fields;    // in the order of the data module's field objects; "Index" is AutoInc
  TIndexDefs indexes;   // named indexes only; the engine adds its automatic ones
};

// The eight tables of `layout`, in the order the data load opens them (Setting last).
std::vector<TableSchema> BusinessSchema(SchemaLayout layout);

// Creates every table of `layout` in the connected database component named `databaseName`,
// then writes the Setting row "Version" = `version`.
void CreateBusinessTables(const std::string& databaseName, SchemaLayout layout,
                          const std::string& version);

}  // namespace ll::setup
