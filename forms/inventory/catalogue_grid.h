// TCatalogueGrid: the editable grid of a catalogue list (products or services). A row is saved
// when one of its cells is committed or the row is left, once it has an item code; a row still
// without a code is dropped when the row is left (app/catalogue/catalogue_rows.h). A save the
// duplicate-code rule refuses shows its message once: leaving the cell, the row or the grid right
// after that refusal does not try the same save again.
#pragma once

#include "framework/dbaware/db_grid.h"

namespace ll {

class TCatalogueGrid : public TDBGrid {
  Q_OBJECT
 public:
  explicit TCatalogueGrid(QWidget* parent = nullptr);

  // The grid was left (its exit event): saves the row being typed.
  void SaveRow();

 protected:
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  // Runs the save; false when it was refused.
  bool TrySave();
  // Set by a refused save until the events of the same user action have run.
  bool refused_ = false;
  // While a committed cell saves its row; a stored new row moves to its place in the list, so
  // the view lets its editors go and the cell editor being closed is no longer the view's.
  bool committing_ = false;
  bool editorsReleased_ = false;
  // While the row is being left: the move saves the row, a commit on the way does not.
  bool leaving_ = false;
};

}  // namespace ll
