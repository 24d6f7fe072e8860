/*
 * Builds the business schema as plain data. Schema(layout) assembles the eight table descriptions
 * in a fixed order, switching a few fields and all named indexes on two flags derived from the
 * layout, and the version overload first maps a version text to a layout. Text and Of make the
 * field entries, and SchemaFieldDefs and SchemaIndexDefs turn one table description into the
 * definition lists a table component is created from.
 */
#include "app/schema.h"

namespace ll {
namespace {

using T = TFieldType;

// Text(n) of Items.Description before it became a memo.
constexpr int kOldItemDescriptionSize = 255;

// A text field of the given length, never required; Of gives any other type with size 0, required
// only when asked.
TSchemaField Text(const char* name, int size) { return {name, T::ftString, size, false}; }
TSchemaField Of(const char* name, TFieldType type, bool required = false) {
  return {name, type, 0, required};
}

}  // namespace

bool KnownSchemaVersion(const std::string& version) {
  return version == "3.5.1" || version == "4.0.0" || version == "4.0.1" || version == "4.0.2" ||
         version == "4.0.3";
}

// Plain string comparison, where the first differing character decides: "4.0.1" sorts before
// "4.0.2" and gives kVersion400, "3.9" sorts before "4.0.0" and gives kVersion351, and "5" passes
// both tests and gives kCurrent.
SchemaLayout LayoutForVersion(const std::string& version) {
  if (version < std::string("4.0.0")) return SchemaLayout::kVersion351;
  if (version < std::string("4.0.2")) return SchemaLayout::kVersion400;
  return SchemaLayout::kCurrent;
}

std::vector<TSchemaTable> Schema(const std::string& version) {
  return Schema(LayoutForVersion(version));
}

std::vector<TSchemaTable> Schema(SchemaLayout layout) {
  // Only the oldest layout changes field types and drops indexes, and only the current one carries
  // the extra invoice amounts; kVersion400 sets neither flag.
  const bool old351 = layout == SchemaLayout::kVersion351;
  const bool amounts = layout == SchemaLayout::kCurrent;
  std::vector<TSchemaTable> tables;

  tables.push_back({"Customers",
                    {Text("Name", 64), Text("Address", 32), Text("Suburb", 32), Text("State", 5),
                     Text("Post", 12), Text("Contact", 64), Text("Phone", 32), Text("Fax", 32),
                     Text("Email", 64), Of("Index", T::ftAutoInc), Text("BillTo", 64),
                     Text("BillAddress", 32), Text("BillSuburb", 32), Text("BillState", 5),
                     Text("BillPost", 12), Text("ABN", 32)},
                    {{"CustomerIndex", "Name", false}}});
  tables.push_back({"Jobs",
                    {Of("JobNumber", T::ftFloat), Of("Customer", T::ftInteger, true),
                     Text("Detail", 64), Text("Address", 32), Text("Suburb", 32), Text("State", 5),
                     Text("Post", 12), Of("Index", T::ftAutoInc)},
                    {{"Job2Customer", "Customer;JobNumber", false}}});
  // Invoice is built apart from the list so the three amounts can be appended after its last base
  // field, Index, in the order Discount, Deposit, Shipping.
  TSchemaTable invoice{"Invoice",
                       {Of("Number", T::ftInteger, true), Of("Customer", T::ftInteger, true),
                        Of("Job", T::ftInteger), Of("InvoiceDate", T::ftDate), Text("Month", 10),
                        Text("JobType", 10), Of("Total", T::ftCurrency), Of("Tax", T::ftCurrency),
                        Of("TotalDue", T::ftCurrency), Of("Paid", T::ftCurrency),
                        Of("PayDate", T::ftDate), Text("PayType", 10), Text("PayInfo", 20),
                        Of("Balance", T::ftCurrency), Of("PrintBatch", T::ftBoolean),
                        Text("Note", 64), Of("Open", T::ftBoolean), Text("OrderNumber", 16),
                        Of("DueDate", T::ftDate), Of("IsQuote", T::ftBoolean),
                        Of("Index", T::ftAutoInc)},
                       {{"InvoiceIndex", "Number", true}}};
  if (amounts) {
    for (const char* name : {"Discount", "Deposit", "Shipping"}) {
      invoice.fields.push_back(Of(name, T::ftCurrency));
    }
  }
  tables.push_back(invoice);
  // Items keeps the same field order in every layout; only the type of Description changes between
  // a 255-character text and a memo.
  tables.push_back({"Items",
                    {Of("Index", T::ftAutoInc), Of("Invoice", T::ftInteger, true),
                     Text("Item", 5),
                     old351 ? Text("Description", kOldItemDescriptionSize)
                            : Of("Description", T::ftMemo),
                     Of("Quantity", T::ftFloat), Of("Price", T::ftCurrency),
                     Of("Tax", T::ftBoolean)},
                    {{"Item2Invoice", "Invoice;Index", false}}});
  tables.push_back({"Services",
                    {Text("Number", 5), Text("Description", 512), Of("Price", T::ftCurrency),
                     Of("Tax", T::ftBoolean), Of("Index", T::ftAutoInc)},
                    {{"ServiceIndex", "Number", true}}});
  tables.push_back({"Products",
                    {Text("Number", 5), Text("Description", 128), Of("Price", T::ftCurrency),
                     Of("Tax", T::ftBoolean), Of("InStock", T::ftFloat), Of("Index", T::ftAutoInc)},
                    {{"ProductIndex", "Number", true}}});
  // The date field keeps the first position under both names.
  tables.push_back({"Schedule",
                    {old351 ? Of("DateTime", T::ftDateTime) : Of("SchedDate", T::ftDate),
                     Text("Description", 256), Of("Alarm", T::ftBoolean), Of("Done", T::ftBoolean),
                     Of("Index", T::ftAutoInc)},
                    {{"DateIndex", "SchedDate", false}}});
  tables.push_back({"Setting",
                    {Text("SettingName", 25), Text("SettingValueStr", 128),
                     Of("SetingValueFlt", T::ftFloat), Of("Index", T::ftAutoInc)},
                    {}});
  // Clearing after every table is built also removes DateIndex, which would otherwise name
  // SchedDate, a field the 3.5.1 Schedule table does not have.
  if (old351) {
    for (TSchemaTable& table : tables) table.indexes.clear();  // 3.5.1 had none of them
  }
  return tables;
}

db::TFieldDefs SchemaFieldDefs(const TSchemaTable& table) {
  db::TFieldDefs defs;
  for (const TSchemaField& f : table.fields) defs.Add(f.name, f.type, f.size, f.required);
  return defs;
}

db::TIndexDefs SchemaIndexDefs(const TSchemaTable& table) {
  db::TIndexDefs defs;
  for (const TSchemaIndex& i : table.indexes) {
    // A non-unique index gets an empty option set.
    defs.Add(i.name, i.fields, i.unique ? TIndexOptions{ixUnique} : TIndexOptions{0});
  }
  return defs;
}

}  // namespace ll
