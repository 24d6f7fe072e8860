/*
 * Creates the business tables that the application's schema defines for a layout, each with its
 * own automatic-index setting and its own field and index definitions. It then writes the Version
 * row into Setting.
 */
#include "tools/ledgerlark_setup/business_tables.h"

#include "engine/dataset/tarn_table.h"

namespace ll::setup {

void CreateBusinessTables(const std::string& databaseName, SchemaLayout layout,
                          const std::string& version) {
  for (const TSchemaTable& schema : Schema(layout)) {
    TTarnTable table;
    table.SetDatabaseName(databaseName);
    table.SetTableName(schema.name);
    table.SetAutoIndexes(schema.autoIndexes);
    // Field and index definitions are assigned before CreateTable, which builds the table from
    // them.
    table.FieldDefs() = SchemaFieldDefs(schema);
    table.IndexDefs() = SchemaIndexDefs(schema);
    table.CreateTable();
  }
  TTarnTable setting;
  setting.SetDatabaseName(databaseName);
  setting.SetTableName("Setting");
  setting.Open();
  setting.Append();
  setting.FieldByName("SettingName")->SetAsString("Version");
  setting.FieldByName("SettingValueStr")->SetAsString(version);
  setting.Post();
  setting.Close();
}

}  // namespace ll::setup
