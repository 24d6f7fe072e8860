/*
 * Builds the field and index definitions of the eight business tables for each schema layout, and
 * creates those tables in a database. Small per-table builders return a TableSchema whose fields
 * come from MakeFields in list order. BusinessSchema picks the builder variants by layout and then
 * adds named indexes by matching table names. CreateBusinessTables creates every table, and only
 * after that writes the Version row into Setting, which must exist by then.
 */
#include "tools/ledgerlark_setup/business_schema.h"

#include "engine/dataset/tarn_table.h"

namespace ll::setup {
namespace {

using enum TFieldType;

// One field definition as the builders' lists write it: a name, a type, a size (0 where the type
// takes none) and whether a value is required.
struct FieldRow {
  const char* name;
  TFieldType type;
  int size;
  bool required;
};

// Adds the rows in the order given, so the list order becomes the table's field order.
TFieldDefs MakeFields(std::initializer_list<FieldRow> rows) {
  TFieldDefs defs;
  for (const FieldRow& r : rows) defs.Add(r.name, r.type, r.size, r.required);
  return defs;
}

TableSchema Customers() {
  return {"Customers",
          MakeFields({{"Name", ftString, 64, false},
                      {"Address", ftString, 32, false},
                      {"Suburb", ftString, 32, false},
                      {"State", ftString, 5, false},
                      {"Post", ftString, 12, false},
                      {"Contact", ftString, 64, false},
                      {"Phone", ftString, 32, false},
                      {"Fax", ftString, 32, false},
                      {"Email", ftString, 64, false},
                      {"Index", ftAutoInc, 0, false},
                      {"BillTo", ftString, 64, false},
                      {"BillAddress", ftString, 32, false},
                      {"BillSuburb", ftString, 32, false},
                      {"BillState", ftString, 5, false},
                      {"BillPost", ftString, 12, false},
                      {"ABN", ftString, 32, false}}),
          {}};
}

TableSchema Jobs() {
  return {"Jobs",
          MakeFields({{"JobNumber", ftFloat, 0, false},
                      {"Customer", ftInteger, 0, true},
                      {"Detail", ftString, 64, false},
                      {"Address", ftString, 32, false},
                      {"Suburb", ftString, 32, false},
                      {"State", ftString, 5, false},
                      {"Post", ftString, 12, false},
                      {"Index", ftAutoInc, 0, false}}),
          {}};
}

// Discount, Deposit and Shipping are added after Index, so with amountFields they are the last
// three fields rather than sitting among the other amounts.
TableSchema Invoice(bool amountFields) {
  TableSchema t{"Invoice",
                MakeFields({{"Number", ftInteger, 0, true},
                            {"Customer", ftInteger, 0, true},
                            {"Job", ftInteger, 0, false},
                            {"InvoiceDate", ftDate, 0, false},
                            {"Month", ftString, 10, false},
                            {"JobType", ftString, 10, false},
                            {"Total", ftCurrency, 0, false},
                            {"Tax", ftCurrency, 0, false},
                            {"TotalDue", ftCurrency, 0, false},
                            {"Paid", ftCurrency, 0, false},
                            {"PayDate", ftDate, 0, false},
                            {"PayType", ftString, 10, false},
                            {"PayInfo", ftString, 20, false},
                            {"Balance", ftCurrency, 0, false},
                            {"PrintBatch", ftBoolean, 0, false},
                            {"Note", ftString, 64, false},
                            {"Open", ftBoolean, 0, false},
                            {"OrderNumber", ftString, 16, false},
                            {"DueDate", ftDate, 0, false},
                            {"IsQuote", ftBoolean, 0, false},
                            {"Index", ftAutoInc, 0, false}}),
                {}};
  if (amountFields) {
    for (const char* name : {"Discount", "Deposit", "Shipping"}) t.fields.Add(name, ftCurrency);
  }
  return t;
}

// With memoDescription false, Description keeps its place in the list but becomes a text field of
// kOldItemDescriptionSize characters instead of a memo.
TableSchema Items(bool memoDescription) {
  return {"Items",
          MakeFields({{"Index", ftAutoInc, 0, false},
                      {"Invoice", ftInteger, 0, true},
                      {"Item", ftString, 5, false},
                      memoDescription ? FieldRow{"Description", ftMemo, 0, false}
                                      : FieldRow{"Description", ftString,
                                                 kOldItemDescriptionSize, false},
                      {"Quantity", ftFloat, 0, false},
                      {"Price", ftCurrency, 0, false},
                      {"Tax", ftBoolean, 0, false}}),
          {}};
}

TableSchema Services() {
  return {"Services",
          MakeFields({{"Number", ftString, 5, false},
                      {"Description", ftString, 512, false},
                      {"Price", ftCurrency, 0, false},
                      {"Tax", ftBoolean, 0, false},
                      {"Index", ftAutoInc, 0, false}}),
          {}};
}

TableSchema Products() {
  return {"Products",
          MakeFields({{"Number", ftString, 5, false},
                      {"Description", ftString, 128, false},
                      {"Price", ftCurrency, 0, false},
                      {"Tax", ftBoolean, 0, false},
                      {"InStock", ftFloat, 0, false},
                      {"Index", ftAutoInc, 0, false}}),
          {}};
}

// Either variant stands first in the list, so the day field keeps the same position in both
// layouts.
TableSchema Schedule(bool dateField) {
  return {"Schedule",
          MakeFields({dateField ? FieldRow{"SchedDate", ftDate, 0, false}
                                : FieldRow{"DateTime", ftDateTime, 0, false},
                      {"Description", ftString, 256, false},
                      {"Alarm", ftBoolean, 0, false},
                      {"Done", ftBoolean, 0, false},
                      {"Index", ftAutoInc, 0, false}}),
          {}};
}

// Holds name/value rows; CreateBusinessTables writes one with SettingName "Version" and the
// version text in SettingValueStr.
TableSchema Setting() {
  return {"Setting",
          MakeFields({{"SettingName", ftString, 25, false},
                      {"SettingValueStr", ftString, 128, false},
                      {"SetingValueFlt", ftFloat, 0, false},
                      {"Index", ftAutoInc, 0, false}}),
          {}};
}

}  // namespace

// Compares as std::string, character by character. For example, "4.0.1" is below "4.0.2" but not
// below "4.0.0", so it gives kVersion400; "4.0.2" is below neither bound and gives kCurrent.
SchemaLayout LayoutForVersion(const std::string& version) {
  if (version < std::string("4.0.0")) return SchemaLayout::kVersion351;
  if (version < std::string("4.0.2")) return SchemaLayout::kVersion400;
  return SchemaLayout::kCurrent;
}

// kVersion351 leaves indexes false, which gives a text Items.Description, a date-time Schedule
// field and no named indexes. Only kCurrent gives Invoice its three extra amount fields.
std::vector<TableSchema> BusinessSchema(SchemaLayout layout) {
  const bool indexes = layout != SchemaLayout::kVersion351;
  const bool current = layout == SchemaLayout::kCurrent;
  std::vector<TableSchema> tables = {Invoice(current),  Items(indexes),    Customers(),
                                     Jobs(),            Services(),        Products(),
                                     Schedule(indexes), Setting()};
  // Each table matches at most one name test, so each gets at most one named index, and Setting
  // gets none. The Schedule index is on SchedDate, a field that exists exactly when indexes is
  // true.
  if (indexes) {
    // Invoice numbers and catalogue codes are unique; the other indexes only order records.
    for (TableSchema& t : tables) {
      if (t.name == "Invoice") t.indexes.Add("InvoiceIndex", "Number", ixUnique);
      if (t.name == "Items") t.indexes.Add("Item2Invoice", "Invoice;Index");
      if (t.name == "Customers") t.indexes.Add("CustomerIndex", "Name");
      if (t.name == "Jobs") t.indexes.Add("Job2Customer", "Customer;JobNumber");
      if (t.name == "Services") t.indexes.Add("ServiceIndex", "Number", ixUnique);
      if (t.name == "Products") t.indexes.Add("ProductIndex", "Number", ixUnique);
      if (t.name == "Schedule") t.indexes.Add("DateIndex", "SchedDate");
    }
  }
  return tables;
}

void CreateBusinessTables(const std::string& databaseName, SchemaLayout layout,
                          const std::string& version) {
  // Each TTarnTable lives for one iteration only, so each table is created from a fresh component;
  // automatic indexes are requested in every layout.
  for (const TableSchema& schema : BusinessSchema(layout)) {
    TTarnTable table;
    table.SetDatabaseName(databaseName);
    table.SetTableName(schema.name);
    table.SetAutoIndexes(true);
    table.FieldDefs() = schema.fields;
    table.IndexDefs() = schema.indexes;
    table.CreateTable();
  }
  // Runs after the loop because Setting must already be created before it can be opened. The row
  // stores the version text exactly as passed, not the layout.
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
