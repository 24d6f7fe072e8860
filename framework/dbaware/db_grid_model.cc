/*
 * Presents a dataset's records as a table model through a data source, without copying the
 * dataset. A private TDataLink subclass forwards the dataset's notifications to On* handlers,
 * which reset the model, add or remove the pending new row, or emit change signals, and each
 * reports the dataset's current row through currentRowChanged. Row r is record number r+1; while
 * the dataset inserts, one extra row at the end stands for the new record. Rows other than the
 * current one are read in blocks into a bounded cache; the current record is read live. The
 * updating_ counter marks resets the model starts itself, so a view can tell them from user moves.
 */
#include "framework/dbaware/db_grid_model.h"

#include <algorithm>
#include <exception>

#include "framework/dialogs/dialog_service.h"

namespace ll {

namespace {

QString ToQString(const std::string& s) { return QString::fromStdString(s); }

bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// Numeric fields are right-aligned when the column sets no alignment.
bool IsNumericField(const TField* f) {
  return f && (IsIntegerType(f->DataType()) || IsFloatType(f->DataType()));
}

}  // namespace

// The model's ear on the data source.
class TDBGridModel::Link : public TDataLink {
 public:
  explicit Link(TDBGridModel* model) : model_(model) {}

 protected:
  void ActiveChanged() override { model_->OnActiveChanged(); }
  void EditingChanged() override { model_->OnEditingChanged(); }
  void DataSetChanged() override { model_->OnDataSetChanged(); }
  void DataSetScrolled(int) override { model_->OnScrolled(); }
  // A layout change can add or drop fields, so it rebuilds the columns like an activation.
  void LayoutChanged() override { model_->OnActiveChanged(); }
  void RecordChanged(TField* field) override { model_->OnRecordChanged(field); }

 private:
  TDBGridModel* model_;
};

TDBGridModel::TDBGridModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<Link>(this)) {}

TDBGridModel::~TDBGridModel() {
  // Views and the owner may be gone already: detaching tells no one.
  blockSignals(true);
  link_->SetDataSource(nullptr);
}

TDataSource* TDBGridModel::DataSource() const { return link_->DataSource(); }
// A closed dataset yields null, so every caller treats it as having no data.
TDataSet* TDBGridModel::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

void TDBGridModel::SetDataSource(TDataSource* source) {
  // The same source again would only cost a full reset.
  if (source == link_->DataSource()) return;
  link_->SetDataSource(source);
  OnActiveChanged();
}

void TDBGridModel::SetColumns(std::vector<TDBGridColumn> columns) {
  columns_ = std::move(columns);
  OnActiveChanged();
}

void TDBGridModel::SetReadOnly(bool v) {
  readOnly_ = v;
  // Read-only changes the cells' flags; dataChanged makes views ask again.
  if (rowCount_ > 0 && !active_.empty())
    emit dataChanged(index(0, 0), index(rowCount_ - 1, static_cast<int>(active_.size()) - 1));
}

TField* TDBGridModel::ColumnField(int column) const {
  // Any index out of range, including -1, yields null.
  return column >= 0 && column < static_cast<int>(fields_.size()) ? fields_[column] : nullptr;
}

// active_ and fields_ stay parallel: entry i of both describes column i. A column whose field is
// not found keeps a null field and shows empty.
void TDBGridModel::RebuildColumns() {
  active_.clear();
  fields_.clear();
  TDataSet* ds = DataSet();
  if (!columns_.empty()) {
    for (const TDBGridColumn& c : columns_) {
      if (!c.visible) continue;
      active_.push_back(c);
      fields_.push_back(ds ? ds->FindField(c.fieldName) : nullptr);
    }
  } else if (ds) {
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField* f = ds->Fields(i);
      // Invisible fields get no column when no columns were set.
      if (!f->Visible()) continue;
      TDBGridColumn c;
      c.fieldName = f->FieldName();
      active_.push_back(c);
      fields_.push_back(f);
    }
  }
}

// --- Rows ---

int TDBGridModel::DataRowCount() const {
  TDataSet* ds = DataSet();
  if (!ds) return 0;
  int n = ds->RecordCount();
  // A negative record count is treated as no rows.
  return std::max(n, 0);
}

bool TDBGridModel::IsInsertRow(int row) const { return inserting_ && row == rowCount_ - 1; }

int TDBGridModel::CurrentRow() const {
  TDataSet* ds = DataSet();
  if (!ds) return -1;
  // The pending new record is always the last row, whatever RecNo says.
  if (inserting_) return rowCount_ - 1;
  if (ds->IsEmpty()) return -1;
  int recNo = ds->RecNo();
  // RecNo is 1-based: RecNo 5 is row 4; zero or less means no known row.
  return recNo > 0 ? recNo - 1 : -1;
}

void TDBGridModel::ResetCount() {
  // Row numbers may now mean other records, so the cache is dropped.
  cache_.clear();
  cacheOrder_.clear();
  inserting_ = DataSet() && DataSet()->State() == dsInsert;
  rowCount_ = DataRowCount() + (inserting_ ? 1 : 0);
}

// The counter marks this reset as the model's own; lastCurrent_ is set after it so the next scroll
// repaints the right markers.
void TDBGridModel::OnActiveChanged() {
  ++updating_;
  beginResetModel();
  RebuildColumns();
  ResetCount();
  endResetModel();
  --updating_;
  lastCurrent_ = CurrentRow();
  emit stateChanged();
  emit currentRowChanged(lastCurrent_);
}

void TDBGridModel::OnDataSetChanged() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  bool inserting = ds->State() == dsInsert;
  int wanted = DataRowCount() + (inserting ? 1 : 0);
  cache_.clear();
  cacheOrder_.clear();
  // A row count or insert state change needs a reset; otherwise the rows are repainted in place,
  // keeping the view's selection and scroll.
  if (wanted != rowCount_ || inserting != inserting_) {
    ++updating_;
  beginResetModel();
    ResetCount();
    endResetModel();
  --updating_;
    lastCurrent_ = CurrentRow();
    emit currentRowChanged(lastCurrent_);
    return;
  }
  if (rowCount_ > 0 && !active_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount_ - 1, static_cast<int>(active_.size()) - 1));
    // The vertical header too, since the marker may have moved.
    emit headerDataChanged(Qt::Vertical, 0, rowCount_ - 1);
  }
  int current = CurrentRow();
  lastCurrent_ = current;
  emit currentRowChanged(current);
}

// Only the old and new marker rows repaint: moving from row 3 to row 7 refreshes headers 3 and 7;
// the cache stays, as no record changed.
void TDBGridModel::OnScrolled() {
  int current = CurrentRow();
  int previous = lastCurrent_;
  lastCurrent_ = current;
  for (int row : {previous, current})
    if (row >= 0 && row < rowCount_) emit headerDataChanged(Qt::Vertical, row, row);
  emit currentRowChanged(current);
}

void TDBGridModel::OnRecordChanged(TField*) {
  // The whole row: a changed field may feed calculated and lookup columns.
  int row = CurrentRow();
  if (row < 0 || row >= rowCount_ || active_.empty()) return;
  emit dataChanged(index(row, 0), index(row, static_cast<int>(active_.size()) - 1));
  emit headerDataChanged(Qt::Vertical, row, row);
}

void TDBGridModel::OnEditingChanged() {
  TDataSet* ds = DataSet();
  bool inserting = ds && ds->State() == dsInsert;
  if (inserting && !inserting_) {
    ++updating_;
    // The new row goes after the last one: 10 rows become 11, with the new record at row 10; post
    // or cancel removes it again.
    beginInsertRows({}, rowCount_, rowCount_);
    inserting_ = true;
    ++rowCount_;
    endInsertRows();
    --updating_;
  } else if (!inserting && inserting_) {
    ++updating_;
    beginRemoveRows({}, rowCount_ - 1, rowCount_ - 1);
    inserting_ = false;
    --rowCount_;
    endRemoveRows();
    --updating_;
  }
  int row = CurrentRow();
  if (row >= 0 && row < rowCount_) emit headerDataChanged(Qt::Vertical, row, row);
  lastCurrent_ = row;
  emit stateChanged();
  // Only an insert moves the view to the new row.
  if (inserting) emit currentRowChanged(row);
}

const TDBGridModel::CachedRow* TDBGridModel::Row(int row) const {
  auto it = cache_.find(row);
  if (it != cache_.end()) return &it->second;
  TDataSet* ds = DataSet();
  // A read already in progress cannot start another, so the cell shows empty for now.
  if (!ds || ds->ReadingRecords()) return nullptr;
  // Blocks start at multiples of kBlockRows: if it were 50, row 123 would read records 101 to 150.
  int start = row / kBlockRows * kBlockRows;
  try {
    // The fields are read inside the callback, while the dataset presents record recNo, which is
    // cached at row recNo-1.
    int read = ds->ReadRecords(start + 1, kBlockRows, [&](int recNo) {
      CachedRow r;
      r.texts.reserve(static_cast<int>(fields_.size()));
      for (TField* f : fields_) {
        r.texts.push_back(f ? ToQString(f->DisplayText()) : QString());
        r.nulls.push_back(!f || f->IsNull());
      }
      cache_[recNo - 1] = std::move(r);
    });
    recordsRead_ += read;
  } catch (...) {
    // A record that cannot be shown (a failing calculated field) shows empty; the error is not
    // the painter's to report.
    return nullptr;
  }
  // cacheOrder_ keeps block starts oldest first; eviction drops whole blocks until the cache fits,
  // never the block just read.
  cacheOrder_.push_back(start);
  while (static_cast<int>(cache_.size()) > kMaxCachedRows && cacheOrder_.size() > 1) {
    int old = cacheOrder_.front();
    cacheOrder_.erase(cacheOrder_.begin());
    if (old == start) continue;
    for (int r = old; r < old + kBlockRows; ++r) cache_.erase(r);
  }
  it = cache_.find(row);
  // A row past the last record returns null, which shows as empty text.
  return it == cache_.end() ? nullptr : &it->second;
}

QString TDBGridModel::CellText(int row, int column) const {
  TField* f = ColumnField(column);
  if (!f) return {};
  // The current record (and the pending new one) is read live, so edits show as typed.
  if (row == CurrentRow()) {
    try {
      return ToQString(f->DisplayText());
    } catch (...) {
      return {};
    }
  }
  if (IsInsertRow(row)) return {};
  const CachedRow* r = Row(row);
  // A column past the cached texts shows empty.
  return r && column < r->texts.size() ? r->texts[column] : QString();
}

int TDBGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rowCount_;
}

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(active_.size());
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount_ ||
      index.column() >= static_cast<int>(active_.size()))
    return {};
  const TDBGridColumn& c = active_[index.column()];
  TField* f = ColumnField(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    case Qt::EditRole:
      // The current row edits from the field's edit text, not its display text.
      if (f && index.row() == CurrentRow()) {
        try {
          return ToQString(f->Text());
        } catch (...) {
          return QString();
        }
      }
      return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      // A column's own alignment wins over the numeric default.
      if (c.alignment) return QVariant::fromValue(*c.alignment);
      return QVariant::fromValue(Qt::Alignment(
          (IsNumericField(f) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::BackgroundRole:
      return c.color.isValid() ? QVariant(c.color) : QVariant();
    case Qt::ForegroundRole:
      return c.fontColor.isValid() ? QVariant(c.fontColor) : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  TField* f = ColumnField(index.column());
  TDataSet* ds = DataSet();
  // Editable only for a writable data field in a writable column of a modifiable dataset that is
  // already editing or set to AutoEdit; calculated and lookup fields never are.
  if (!readOnly_ && ds && f && index.column() < static_cast<int>(active_.size()) &&
      !active_[index.column()].readOnly && f->FieldKind() == fkData && !f->ReadOnly() &&
      ds->CanModify() && (DataSource()->AutoEdit() || IsEditState(ds->State())))
    flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= static_cast<int>(active_.size())) return {};
    const TDBGridColumn& c = active_[section];
    // The caption is the column's title, else the field's display label, else the field name.
    if (!c.title.isEmpty()) return c.title;
    TField* f = ColumnField(section);
    return f ? ToQString(f->DisplayLabel()) : ToQString(c.fieldName);
  }
  // The row indicator: the current record, marked by the dataset's state.
  if (section < 0 || section >= rowCount_ || section != CurrentRow()) return QString();
  TDataSet* ds = DataSet();
  if (ds && ds->State() == dsInsert) return QStringLiteral("*");
  if (ds && ds->State() == dsEdit) return QStringLiteral("I");
  return QString(QChar(0x25B6));
}

// --- Moving and editing ---

void TDBGridModel::SetCurrentRow(int row) {
  TDataSet* ds = DataSet();
  // Rows out of range, the current row and the pending new row are ignored.
  if (!ds || row < 0 || row >= rowCount_ || row == CurrentRow() || IsInsertRow(row)) return;
  if (IsEditState(ds->State())) {
    // Posting may move records around (a changed key, a new record), so the target is found
    // again by its bookmark once the pending edit is stored.
    TBookmark target;
    // Only an edited record gets its target bookmarked; while inserting, the new record is not yet
    // among the rows.
    if (ds->State() == dsEdit) ds->ReadRecords(row + 1, 1, [&](int) { target = ds->GetBookmark(); });
    // Posts the pending edit; a refusal raises and the move does not happen.
    ds->CheckBrowseMode();
    if (!target.empty() && ds->BookmarkValid(target)) {
      ds->GotoBookmark(target);
      return;
    }
    // Without a usable bookmark the row is clamped to the last record.
    row = std::min(row, DataRowCount() - 1);
  }
  int recNo = ds->RecNo();
  ds->SetRecNo(row + 1);
  // A dataset without record numbers moves by distance.
  if (ds->RecNo() != row + 1 && recNo > 0) ds->MoveBy(row + 1 - recNo);
}

bool TDBGridModel::BeginEdit(int row) {
  TDataSet* ds = DataSet();
  if (!ds) return false;
  if (row != CurrentRow()) SetCurrentRow(row);
  // Moving posts a pending edit and can be refused; not on the row means no edit.
  if (row != CurrentRow()) return false;
  return link_->Edit();
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  TField* f = ColumnField(index.column());
  try {
    if (!BeginEdit(index.row())) return false;
    std::string text = value.toString().toStdString();
    // An unchanged text is not written, so merely leaving a cell does not modify the record.
    if (text != f->Text()) f->SetText(text);
    TDataSet* ds = DataSet();
    // Only a record with changes is posted at once.
    if (postOnCommit_ && ds && ds->Modified()) ds->Post();
  } catch (...) {
    // The field's own message (a text it cannot take, a refused post), through the dialogs.
    ShowException(std::current_exception());
    return false;
  }
  return true;
}

}  // namespace ll
