#include "framework/dbaware/db_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <exception>

#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"

namespace ll {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new TDBGridModel(this)) {
  setObjectName(QStringLiteral("DBGrid"));
  setModel(model_);
  setAlternatingRowColors(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  // Fixed row heights keep the view from measuring rows it does not show.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
  horizontalHeader()->setHighlightSections(false);
  connect(model_, &TDBGridModel::currentRowChanged, this, &TDBGrid::FollowDataSet);
  connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::ApplyColumnWidths);
  // Leaving is the focus going from the grid or one of its cell editors to a widget outside;
  // a window losing the focus altogether is not leaving.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (now && inside(old) && !inside(now)) emit exited();
  });
}

TDBGrid::~TDBGrid() { disconnect(model_, nullptr, this, nullptr); }

void TDBGrid::SetDataSource(TDataSource* source) {
  model_->SetDataSource(source);
  ApplyColumnWidths();
}

void TDBGrid::SetColumns(std::vector<TDBGridColumn> columns) {
  model_->SetColumns(std::move(columns));
  ApplyColumnWidths();
}

void TDBGrid::SetReadOnly(bool v) {
  model_->SetReadOnly(v);
  setEditTriggers(v ? QAbstractItemView::NoEditTriggers
                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
}

void TDBGrid::SetRowSelect(bool v) {
  setSelectionBehavior(v ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TDBGrid::SetIndicator(bool v) { verticalHeader()->setVisible(v); }

void TDBGrid::ApplyColumnWidths() {
  const auto& columns = model_->ActiveColumns();
  int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    int w = columns[i].width;
    if (w <= 0) {
      TField* f = model_->ColumnField(i);
      int chars = f ? std::clamp(f->DisplayWidth(), 4, 40) : 10;
      w = chars * charWidth + 8;
    }
    // Pixels at 100 %: Qt scales logical pixels with the screen; a title wider than the
    // column widens it, so no caption is clipped.
    int title = fontMetrics().horizontalAdvance(
                    model_->headerData(i, Qt::Horizontal).toString()) + 12;
    setColumnWidth(i, std::max(w, title));
  }
  FollowDataSet(model_->CurrentRow());
}

void TDBGrid::FollowDataSet(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  QModelIndex cur = currentIndex();
  if (cur.isValid() && cur.row() == row) return;
  int column = cur.isValid() ? cur.column() : 0;
  following_ = true;
  setCurrentIndex(model_->index(row, column));
  following_ = false;
  scrollTo(model_->index(row, column));
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || model_->Updating() || !current.isValid()) return;
  if (previous.isValid() && previous.row() == current.row()) return;
  if (current.row() == model_->CurrentRow()) return;
  if (!Run([&] { model_->SetCurrentRow(current.row()); })) {
    // The move was refused (a pending edit that cannot be posted): stay on the dataset's row.
    QMetaObject::invokeMethod(this, [this] { FollowDataSet(model_->CurrentRow()); },
                              Qt::QueuedConnection);
  }
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!index.isValid() || !(model_->flags(index) & Qt::ItemIsEditable))
    return QTableView::edit(index, trigger, event);
  if (trigger & editTriggers() || trigger == AllEditTriggers) {
    // Typing starts the edit of the record, as in any data-aware control.
    bool editing = false;
    if (!Run([&] { editing = model_->BeginEdit(index.row()); }) || !editing) return false;
  }
  return QTableView::edit(index, trigger, event);
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // Esc in a cell editor of a record that nothing else changed yet leaves the record as well.
  TDataSet* ds = model_->DataSet();
  if (hint == QAbstractItemDelegate::RevertModelCache && ds && ds->State() == dsEdit &&
      !ds->Modified())
    Run([ds] { ds->Cancel(); });
}

bool TDBGrid::Run(const std::function<void()>& op) {
  try {
    op();
    return true;
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  TDataSet* ds = model_->DataSet();
  if (ds && event->key() == Qt::Key_Escape && state() != EditingState &&
      (ds->State() == dsEdit || ds->State() == dsInsert)) {
    Run([ds] { ds->Cancel(); });
    event->accept();
    return;
  }
  if (ds && recordKeys_ && !model_->ReadOnly() && event->key() == Qt::Key_Insert &&
      event->modifiers() == Qt::NoModifier) {
    Run([ds] { ds->Append(); });
    event->accept();
    return;
  }
  if (ds && recordKeys_ && !model_->ReadOnly() && event->key() == Qt::Key_Delete &&
      event->modifiers() == Qt::ControlModifier) {
    if (!ds->IsEmpty() &&
        Dialogs().Confirm(QStringLiteral("Delete record?"), mbOKCancel) == mrOk)
      Run([ds] { ds->Delete(); });
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace ll
