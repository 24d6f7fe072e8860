#include "app/catalogue/catalogue_rows.h"

#include "framework/db/dataset.h"
#include "framework/db/field.h"

namespace ll {
namespace {

bool Pending(const TDataSet& table) {
  return table.State() == dsEdit || table.State() == dsInsert;
}

bool CodeEmpty(TDataSet& table) {
  TField* code = table.FieldByName("Number");
  return code->IsNull() || code->AsString().find_first_not_of(' ') == std::string::npos;
}

}  // namespace

bool SaveCatalogueRow(TDataSet& table) {
  if (!Pending(table)) return false;
  // Text still in a cell editor or search box belongs to the row before its code is judged.
  table.UpdateRecord();
  if (CodeEmpty(table)) return false;
  table.Post();
  return true;
}

bool DropRowWithoutCode(TDataSet& table) {
  if (!Pending(table) || !CodeEmpty(table)) return false;
  table.Cancel();
  return true;
}

void AddCatalogueEntry(TDataSet& table) { table.Append(); }

bool DeleteCatalogueEntry(TDataSet& table) {
  if (table.State() == dsInsert) {
    table.Cancel();
    return true;
  }
  if (!table.Active() || table.IsEmpty()) return false;
  table.Delete();
  return true;
}

bool SearchItemCode(TDataSet& table, const std::string& text) {
  DropRowWithoutCode(table);  // searching leaves the row
  if (text.empty()) {
    table.First();
    return !table.IsEmpty();
  }
  return table.Locate("Number", TVariant(text), loCaseInsensitive | loPartialKey);
}

}  // namespace ll
