// The catalogue lists (products and services) as the inventory grids edit them: a row is saved
// when a cell of it is committed or the row is left, and only once it has an item code; a row
// still without a code is dropped when the row is left. Works on any dataset with a "Number"
// (item code) field: the data module's tblProducts and tblServices. A save refused by the
// duplicate-code rule (app/catalogue/catalogue_rules.cc) has shown its message and raises the
// silent EAbort; the row stays pending.
#pragma once

#include <string>

namespace ll {

class TDataSet;

// Posts the pending row when its item code is filled; false when nothing was posted.
bool SaveCatalogueRow(TDataSet& table);
// Cancels the pending row when its item code is empty (a new row is dropped, a changed one goes
// back to its stored values); false when nothing was dropped.
bool DropRowWithoutCode(TDataSet& table);
// Appends an empty entry for typing.
void AddCatalogueEntry(TDataSet& table);
// Deletes the current entry (a pending new one is dropped); false when there is none. Invoice
// lines keep the values they copied.
bool DeleteCatalogueEntry(TDataSet& table);
// Positions the table on the first entry, in its order, whose item code begins with `text`
// ignoring case; an empty text selects the first entry. No match leaves it where it is. A
// pending row without a code is dropped first; one with a code is saved by the move.
bool SearchItemCode(TDataSet& table, const std::string& text);

}  // namespace ll
