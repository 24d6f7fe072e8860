#include "forms/inventory/catalogue_grid.h"

#include <QApplication>
#include <QTimer>

#include <exception>

#include "app/catalogue/catalogue_rows.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TCatalogueGrid::TCatalogueGrid(QWidget* parent) : TDBGrid(parent) {
  SetIndicator(true);
  setTabKeyNavigation(true);
  connect(this, &TDBGrid::exited, this, &TCatalogueGrid::SaveRow);
  auto released = [this] {
    if (committing_) editorsReleased_ = true;
  };
  connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, released);
  connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, released);
}

bool TCatalogueGrid::TrySave() {
  TDataSet* ds = GridModel()->DataSet();
  if (!ds || refused_) return !refused_;
  try {
    SaveCatalogueRow(*ds);
    return true;
  } catch (...) {
    ShowException(std::current_exception());
    // One user action (a click elsewhere) commits the cell, leaves the row and the grid: the
    // refusal already shown stands for all of them.
    refused_ = true;
    QTimer::singleShot(0, this, [this] { refused_ = false; });
    return false;
  }
}

void TCatalogueGrid::SaveRow() { TrySave(); }

void TCatalogueGrid::commitData(QWidget* editor) {
  // Storing the row lets the view's editors go, and the editor going out of sight commits and
  // closes itself again: its text is taken already.
  if (committing_) return;
  TDBGrid::commitData(editor);
  if (leaving_) return;
  committing_ = true;
  editorsReleased_ = false;
  TrySave();
  committing_ = false;
}

void TCatalogueGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (committing_) return;
  if (!editorsReleased_) return TDBGrid::closeEditor(editor, hint);
  editorsReleased_ = false;
  // The row was stored and moved: carry on in the cell the user went to, on its new row. The
  // view let its editors go with the old rows, so it is no longer editing.
  setState(NoState);
  int column = currentIndex().isValid() ? currentIndex().column() : 0;
  if (hint == QAbstractItemDelegate::EditNextItem) ++column;
  if (hint == QAbstractItemDelegate::EditPreviousItem) --column;
  int row = GridModel()->CurrentRow();
  if (row < 0 || column < 0 || column >= model()->columnCount()) return;
  QModelIndex next = model()->index(row, column);
  setCurrentIndex(next);
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
    QAbstractItemView::edit(next);
}

void TCatalogueGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  TDataSet* ds = GridModel()->DataSet();
  bool leavingRow = ds && current.isValid() && previous.isValid() &&
                    current.row() != previous.row() && !GridModel()->Updating() &&
                    current.row() != GridModel()->CurrentRow();
  if (!leavingRow) return TDBGrid::currentChanged(current, previous);
  // A cell still being typed belongs to the row being left: its text counts before the row's
  // code is judged.
  QWidget* focused = QApplication::focusWidget();
  leaving_ = true;
  if (state() == EditingState && focused && focused != this && isAncestorOf(focused))
    QAbstractItemView::commitData(focused);
  leaving_ = false;
  bool dropped = false;
  try {
    dropped = DropRowWithoutCode(*ds);
  } catch (...) {
    ShowException(std::current_exception());
  }
  if (!dropped && !refused_) {
    // The move posts the row (a refusal shows its message once and keeps the grid on it).
    leaving_ = true;
    TDBGrid::currentChanged(current, previous);
    leaving_ = false;
    return;
  }
  // Either the row went away under the view (move on once the view has caught up) or its save
  // was just refused (stay on it).
  QTableView::currentChanged(current, previous);
  int row = dropped ? current.row() : GridModel()->CurrentRow();
  int column = current.column();
  QMetaObject::invokeMethod(
      this,
      [this, row, column] {
        if (row >= 0 && row < model()->rowCount()) setCurrentIndex(model()->index(row, column));
      },
      Qt::QueuedConnection);
}

}  // namespace ll
