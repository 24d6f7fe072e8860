// Creating the business tables of "Database.qdb" from the application's schema (app/schema.h),
// at the current layout or at an older one the version upgrade starts from.
#pragma once

#include <string>

#include "app/schema.h"

namespace ll::setup {

// The database password every copy of the program opens "Database.qdb" with.
inline constexpr const char* kDatabasePassword = "QZWNR5TP";
inline constexpr const char* kDatabaseFile = "Database.qdb";

// Creates every table of `layout` in the connected database component named `databaseName`,
// each with the engine's automatic indexes as the schema asks, then writes the Setting row
// "Version" = `version`.
void CreateBusinessTables(const std::string& databaseName, SchemaLayout layout,
                          const std::string& version);

}  // namespace ll::setup
