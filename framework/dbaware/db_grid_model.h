// TDBGridModel: a table model over the records of a data source's dataset, without a copy.
//
// Row r is the record at RecNo r + 1 of the dataset's visible order; the row count is the
// dataset's RecordCount (plus the pending new record while inserting, shown as the last row).
// Rows are read on demand through TDataSet::ReadRecords in blocks around the rows asked for and
// kept in a small cache that any change of the dataset drops, so a grid over 100,000 records
// reads about a screenful. The current record's row is always read live from the fields, so a
// pending edit shows as typed.
//
// The current row follows the dataset (currentRowChanged) and the dataset follows the view
// (SetCurrentRow moves it, posting a pending edit as any move does). Editing a cell puts the
// dataset in edit state and writes the text through the field (its own parsing and messages);
// the edit is posted when the dataset leaves the row, and cancelled by Esc in the grid.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/db/data_source.h"

namespace ll {

// One column of a data-aware grid.
struct TDBGridColumn {
  std::string fieldName;
  QString title;                            // empty: the field's DisplayLabel
  int width = 0;                            // pixels at 100 %; 0: from the field's width
  std::optional<Qt::Alignment> alignment;   // empty: numbers right, the rest left
  QColor color;                             // cell background; invalid: the view's
  QColor fontColor;                         // cell text; invalid: the view's
  bool readOnly = false;
  bool visible = true;
};

// A column of `field`, titled and sized as given (the rest as defaults).
inline TDBGridColumn GridColumn(std::string field, QString title = {}, int width = 0) {
  TDBGridColumn c;
  c.fieldName = std::move(field);
  c.title = std::move(title);
  c.width = width;
  return c;
}

class TDBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TDBGridModel(QObject* parent = nullptr);
  ~TDBGridModel() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;

  // Columns shown; empty means one column per visible field of the dataset.
  void SetColumns(std::vector<TDBGridColumn> columns);
  const std::vector<TDBGridColumn>& Columns() const { return columns_; }
  // The column set in use (the given columns, or those made from the fields).
  const std::vector<TDBGridColumn>& ActiveColumns() const { return active_; }
  TField* ColumnField(int column) const;

  // The whole grid refuses edits.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);

  // Whether a committed cell posts the record at once (a price list saved cell by cell) instead
  // of when the row is left. Off by default.
  bool PostOnCommit() const { return postOnCommit_; }
  void SetPostOnCommit(bool v) { postOnCommit_ = v; }

  // The row of the dataset's current record, -1 when none.
  int CurrentRow() const;
  // Moves the dataset to `row` (posting a pending edit first, as every move does). Exceptions
  // of the move (a refused post) propagate; the dataset then stays where it was.
  void SetCurrentRow(int row);
  // Puts the dataset into edit state on `row` (moving there first); false when it cannot.
  bool BeginEdit(int row);

  // True while rows are being inserted, removed or reset (the views' current index moves then
  // by itself, not by the user).
  bool Updating() const { return updating_ > 0; }

  // How many record reads the model has asked for since it was made (tests, benchmarks).
  long RecordsRead() const { return recordsRead_; }
  // Rows kept in the cache now.
  int CachedRows() const { return static_cast<int>(cache_.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Rows read per block when a row outside the cache is asked for.
  static constexpr int kBlockRows = 64;
  // Blocks kept at most; older blocks are dropped first.
  static constexpr int kMaxCachedRows = 16 * kBlockRows;

 signals:
  // The dataset's current record moved to `row` (-1: none).
  void currentRowChanged(int row);
  // The dataset's state changed (browse, edit, insert, inactive).
  void stateChanged();

 private:
  class Link;
  friend class Link;
  struct CachedRow {
    QStringList texts;   // display texts, one per active column
    std::vector<bool> nulls;
  };

  // Data link notifications.
  void OnActiveChanged();
  void OnDataSetChanged();
  void OnScrolled();
  void OnRecordChanged(TField* field);
  void OnEditingChanged();

  void RebuildColumns();
  int DataRowCount() const;  // records of the dataset, without a pending new one
  bool IsInsertRow(int row) const;
  const CachedRow* Row(int row) const;
  QString CellText(int row, int column) const;
  void ResetCount();

  std::unique_ptr<Link> link_;
  std::vector<TDBGridColumn> columns_;
  std::vector<TDBGridColumn> active_;
  std::vector<TField*> fields_;  // per active column; null for an unknown field name
  bool readOnly_ = false;
  bool postOnCommit_ = false;
  int rowCount_ = 0;    // rows as last told to the views
  int lastCurrent_ = -1;
  bool inserting_ = false;
  int updating_ = 0;
  mutable std::vector<int> cacheOrder_;  // block starts, oldest first
  mutable std::unordered_map<int, CachedRow> cache_;
  mutable long recordsRead_ = 0;
};

}  // namespace ll
