/*
 * Builds the books as a fresh database under a temporary name beside the target: it creates and
 * opens the database, makes the business tables in the layout of the fixed version, fills
 * demonstration data dated by the clock when asked, closes it, and only then renames it onto the
 * target.
 */
#include "tools/ledgerlark_setup/new_books.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/dataset/tarn_database.h"
#include "framework/core/exceptions.h"
#include "tools/ledgerlark_setup/business_tables.h"
#include "tools/ledgerlark_setup/demo_data.h"

namespace ll::setup {

void WriteNewBooks(const std::string& file, bool demo, const TaxSettings& tax) {
  namespace fs = std::filesystem;
  const std::string version = "4.0.3";
  const std::string name = "LedgerlarkNewBooks";
  // The process id keeps concurrent runs for the same target off each other's temporary file.
  std::string temporary = file + ".new-" + std::to_string(::getpid()) + ".tmp";
  std::error_code ec;
  try {
    TTarnDatabase database;
    database.SetDatabaseName(name);
    database.SetDatabaseFileName(temporary);
    database.SetPassword(kDatabasePassword);
    database.CreateDatabase();
    database.Open();
    SchemaLayout layout = LayoutForVersion(version);
    CreateBusinessTables(name, layout, version);
    if (demo) {
      DemoOptions options;
      options.today = DateOf(Date());
      options.tax = tax;
      FillDemoData(name, layout, options);
    }
    database.Close();
  } catch (...) {
    fs::remove(temporary, ec);
    throw;
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw Exception("Cannot put the new books in place as \"" + file + "\": " + ec.message() + ".");
  }
}

}  // namespace ll::setup
