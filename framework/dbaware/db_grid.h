// TDBGrid: a table view over a data source through TDBGridModel.
//
// The selected row and the dataset's current record follow each other: moving in the grid moves
// the dataset (posting a pending edit, whose refusal is shown and keeps the grid on the row),
// and moving the dataset elsewhere moves the grid's selection. Typing into a cell puts the
// dataset in edit state; Esc cancels the pending edit of the record; Insert appends a record and
// Ctrl+Delete deletes the current one after the confirmation "Delete record?".
#pragma once

#include <QTableView>

#include <functional>
#include <vector>

#include "framework/dbaware/db_grid_model.h"

namespace ll {

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const { return model_->DataSource(); }
  void SetDataSource(TDataSource* source);
  TDBGridModel* GridModel() const { return model_; }

  // Columns shown (titles, widths in pixels at 100 %, alignment, colours, read-only); empty
  // means one column per visible field.
  void SetColumns(std::vector<TDBGridColumn> columns);

  bool ReadOnly() const { return model_->ReadOnly(); }
  void SetReadOnly(bool v);
  // Whole-row selection, as a browse list shows it.
  void SetRowSelect(bool v);
  // The column of row markers (current record, editing, new record).
  void SetIndicator(bool v);
  // A committed cell posts the record at once (see TDBGridModel::SetPostOnCommit).
  void SetPostOnCommit(bool v) { model_->SetPostOnCommit(v); }
  // Whether Insert and Ctrl+Delete act (the grid's own record keys).
  void SetRecordKeys(bool v) { recordKeys_ = v; }

 signals:
  // The focus left the grid and its cell editors (a window posts a pending row then).
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  void FollowDataSet(int row);
  void ApplyColumnWidths();
  // Runs a dataset operation, showing its failure through the dialogs; false when it failed.
  bool Run(const std::function<void()>& op);

  TDBGridModel* model_;
  bool following_ = false;  // moving the selection because the dataset moved
  bool recordKeys_ = true;
};

}  // namespace ll
