// The grid model and view over a real engine table: model consistency, edits posted on leaving
// the row, Esc, display formats, refused texts, the current row both ways, and a large table
// read a screenful at a time.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

#include "dbaware_fixture.h"
#include "engine/dataset/tarn_cursor.h"
#include "framework/dbaware/db_grid.h"

namespace ll {
namespace {

class GridTest : public DbAwareTest {
 protected:
  int Column(const TDBGridModel& m, const std::string& field) {
    for (int c = 0; c < m.columnCount(); ++c)
      if (m.ColumnField(c) && m.ColumnField(c)->FieldName() == field) return c;
    return -1;
  }
  QString Cell(const TDBGridModel& m, int row, const std::string& field) {
    return m.data(m.index(row, Column(m, field))).toString();
  }
  // The stored value of a field of record `recNo`, read by another dataset on the table.
  std::string Stored(int recNo, const std::string& field) {
    TTarnTable other;
    OpenCustomers(other);
    other.SetRecNo(recNo);
    return other.FieldByName(field)->AsString();
  }
};

// The model stays consistent (as Qt's checker sees it) through every kind of dataset change.
TEST_F(GridTest, ModelStaysConsistentThroughDatasetChanges) {
  Fill(30);
  TDBGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetDataSource(&source_);
  OpenCustomers(customers_);
  EXPECT_EQ(model.rowCount(), 30);
  customers_.SetRecNo(12);
  customers_.Insert();
  EXPECT_EQ(model.rowCount(), 31);
  customers_.FieldByName("Name")->SetAsString("Aardvark");
  customers_.Post();
  EXPECT_EQ(model.rowCount(), 31);
  customers_.Append();
  customers_.Cancel();
  EXPECT_EQ(model.rowCount(), 31);
  customers_.First();
  customers_.Delete();
  EXPECT_EQ(model.rowCount(), 30);
  customers_.SetFilter("[Active] = true");
  customers_.SetFiltered(true);
  EXPECT_EQ(model.rowCount(), 15);
  customers_.SetIndexFieldNames("Name");
  customers_.Edit();
  customers_.FieldByName("Balance")->SetAsFloat(99);
  customers_.Post();
  customers_.Refresh();
  customers_.Close();
  EXPECT_EQ(model.rowCount(), 0);
}

// Column set-up: titles, alignment (numbers right unless told), colours and read-only columns.
TEST_F(GridTest, ColumnsCarryTitlesAlignmentColoursAndReadOnly) {
  Fill(3);
  OpenCustomers(customers_);
  TDBGridModel model;
  TDBGridColumn name = GridColumn("Name", "Customer", 200);
  TDBGridColumn balance = GridColumn("Balance");
  balance.color = QColor(Qt::yellow);
  balance.fontColor = QColor(Qt::blue);
  balance.readOnly = true;
  TDBGridColumn number = GridColumn("Number");
  number.alignment = Qt::AlignCenter;
  model.SetColumns({name, balance, number});
  model.SetDataSource(&source_);
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Customer");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Balance");
  EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignCenter);
  EXPECT_EQ(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_EQ(model.data(model.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  model.SetReadOnly(true);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

// Cells show the field's display format, for the current row and for rows read in blocks alike.
TEST_F(GridTest, CellsShowDisplayFormats) {
  Fill(5);
  OpenCustomers(customers_);
  customers_.FieldByName("Balance")->SetDisplayFormat("#,##0.00");
  customers_.FieldByName("Born")->SetDisplayFormat("yyyy-MM-dd");
  TDBGridModel model;
  model.SetDataSource(&source_);
  customers_.Edit();
  customers_.FieldByName("Balance")->SetAsFloat(1234.5);
  customers_.Post();
  EXPECT_EQ(Cell(model, 0, "Balance"), "1,234.50");  // the current row, read live
  EXPECT_EQ(Cell(model, 3, "Balance"), "6.00");      // another row, read from the table
  EXPECT_EQ(Cell(model, 3, "Born"), "2000-01-05");
  EXPECT_EQ(model.data(model.index(0, Column(model, "Balance")), Qt::EditRole).toString(),
            QString::fromStdString(customers_.FieldByName("Balance")->Text()));
}

// Reading other records leaves the dataset as it was: no events, the cursor where it was, a
// pending edit with its values, and calculated fields worked out for each record read.
TEST_F(GridTest, ReadingRowsLeavesTheDatasetAlone) {
  Fill(8);
  // With field objects of its own, the dataset shows those fields only.
  TStringField* name = new TStringField(&customers_);
  name->SetFieldName("Name");
  name->SetSize(40);
  name->SetDataSet(&customers_);
  TIntegerField* number = new TIntegerField(&customers_);
  number->SetFieldName("Number");
  number->SetDataSet(&customers_);
  TStringField* label = new TStringField(&customers_);
  label->SetFieldName("Label");
  label->SetFieldKind(fkCalculated);
  label->SetDataSet(&customers_);
  int scrolls = 0;
  customers_.AfterScroll = [&](TDataSet*) { ++scrolls; };
  customers_.OnCalcFields = [](TDataSet* ds) {
    ds->FieldByName("Label")->SetAsString("#" + ds->FieldByName("Number")->AsString());
  };
  OpenCustomers(customers_);
  customers_.SetRecNo(5);
  customers_.Edit();
  customers_.FieldByName("Name")->SetAsString("Pending");
  scrolls = 0;
  std::vector<std::string> names, labels;
  int read = customers_.ReadRecords(3, 10, [&](int) {
    names.push_back(customers_.FieldByName("Name")->AsString());
    labels.push_back(customers_.FieldByName("Label")->AsString());
  });
  EXPECT_EQ(read, 6);  // records 3 to 8
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[2], "Customer 000005");  // the stored record under the pending edit
  EXPECT_EQ(labels[0], "#3");
  EXPECT_EQ(labels[5], "#8");
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(customers_.State(), dsEdit);
  EXPECT_EQ(customers_.RecNo(), 5);
  EXPECT_EQ(customers_.FieldByName("Name")->AsString(), "Pending");
  EXPECT_EQ(customers_.FieldByName("Label")->AsString(), "#5");
  EXPECT_EQ(customers_.ReadRecords(9, 1, [](int) {}), 0);
  customers_.Post();
  EXPECT_EQ(Stored(5, "Name"), "Pending");
}

class GridViewTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    Fill(20);
    OpenCustomers(customers_);
    grid_.SetDataSource(&source_);
    grid_.resize(600, 300);
    grid_.show();
    QApplication::processEvents();
  }
  TDBGridModel& Model() { return *grid_.GridModel(); }
  QModelIndex At(int row, const std::string& field) { return Model().index(row, Column(Model(), field)); }
  TDBGrid grid_;
};

// The grid's row follows the dataset, and the dataset follows the grid.
TEST_F(GridViewTest, CurrentRowFollowsBothWays) {
  EXPECT_EQ(grid_.currentIndex().row(), 0);
  customers_.SetRecNo(15);
  EXPECT_EQ(grid_.currentIndex().row(), 14);
  customers_.Last();
  EXPECT_EQ(grid_.currentIndex().row(), 19);
  grid_.setCurrentIndex(At(4, "Name"));
  EXPECT_EQ(customers_.RecNo(), 5);
  QTest::keyClick(&grid_, Qt::Key_Down);
  EXPECT_EQ(customers_.RecNo(), 6);
  EXPECT_EQ(customers_.FieldByName("Number")->AsInteger(), 6);
}

// An edited cell puts the record in edit state; leaving the row posts it; Esc cancels it.
TEST_F(GridViewTest, EditPostsOnLeavingTheRowAndEscCancels) {
  grid_.setCurrentIndex(At(2, "Name"));
  ASSERT_TRUE(Model().setData(At(2, "Name"), "Changed"));
  EXPECT_EQ(customers_.State(), dsEdit);
  EXPECT_EQ(Cell(Model(), 2, "Name"), "Changed");
  EXPECT_EQ(Stored(3, "Name"), "Customer 000003");  // not stored yet
  grid_.setCurrentIndex(At(7, "Name"));
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_EQ(customers_.RecNo(), 8);
  EXPECT_EQ(Stored(3, "Name"), "Changed");

  ASSERT_TRUE(Model().setData(At(7, "Name"), "Dropped"));
  EXPECT_EQ(customers_.State(), dsEdit);
  QTest::keyClick(&grid_, Qt::Key_Escape);
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_EQ(Cell(Model(), 7, "Name"), "Customer 000008");
  EXPECT_EQ(Stored(8, "Name"), "Customer 000008");
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
}

// Typing into a cell edits the record through the view's own editor.
TEST_F(GridViewTest, TypingIntoACellEditsTheRecord) {
  QApplication::setActiveWindow(&grid_);
  grid_.setCurrentIndex(At(1, "Name"));
  grid_.setFocus();
  QTest::keyClick(&grid_, 'Z');
  EXPECT_EQ(customers_.State(), dsEdit);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor, &grid_);
  QTest::keyClicks(editor, "ed");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the view commits the editor's text on its next turn
  EXPECT_EQ(customers_.FieldByName("Name")->AsString(), "Zed");
  QTest::keyClick(&grid_, Qt::Key_Down);
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_EQ(Stored(2, "Name"), "Zed");

  // Esc in a cell editor of an unchanged record drops the editor and the record's edit state.
  QTest::keyClick(&grid_, 'Y');
  EXPECT_EQ(customers_.State(), dsEdit);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_EQ(Stored(3, "Name"), "Customer 000003");
}

// A text the field cannot take is refused with the field's own message, and the record keeps
// its value.
TEST_F(GridViewTest, RefusedTextShowsTheFieldsMessage) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"Number", "12x", "'12x' is not a valid integer value."},
      {"Born", "31/02/2001", "'31/02/2001' is not a valid date."},
      {"Balance", "1.2.3", "'1.2.3' is not a valid floating point value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    script_->ClearLog();
    QString before = Cell(Model(), 3, c.field);
    EXPECT_FALSE(Model().setData(At(3, c.field), c.text));
    ASSERT_EQ(script_->MessageTexts().size(), 1);
    EXPECT_EQ(script_->MessageTexts().at(0), c.message);
    EXPECT_EQ(Cell(Model(), 3, c.field), before);
    customers_.Cancel();
  }
}

// A post that fails while leaving the row keeps the grid on the row, with the message shown.
TEST_F(GridViewTest, RefusedPostKeepsTheRow) {
  grid_.setCurrentIndex(At(5, "Number"));
  ASSERT_TRUE(Model().setData(At(5, "Number"), "1"));  // the number of the first record
  grid_.setCurrentIndex(At(9, "Name"));
  QApplication::processEvents();
  EXPECT_EQ(customers_.State(), dsEdit);
  EXPECT_EQ(customers_.RecNo(), 6);
  EXPECT_EQ(grid_.currentIndex().row(), 5);
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_EQ(script_->MessageTexts().at(0),
            "TTarnDataSet.InternalPost - key violation.\r\nTable name = \"Customers\".\r\n"
            "Unique index name = \"NumberIndex\".");
  customers_.Cancel();
}

// With post-on-commit, a committed cell is stored at once; a refused post keeps the edit.
TEST_F(GridViewTest, PostOnCommitStoresEachCell) {
  grid_.SetPostOnCommit(true);
  ASSERT_TRUE(Model().setData(At(3, "Balance"), "12.5"));
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_EQ(Stored(4, "Balance"), customers_.FieldByName("Balance")->AsString());
  EXPECT_DOUBLE_EQ(customers_.FieldByName("Balance")->AsFloat(), 12.5);
  EXPECT_FALSE(Model().setData(At(3, "Number"), "1"));  // the number of the first record
  EXPECT_EQ(customers_.State(), dsEdit);
  EXPECT_EQ(script_->MessageTexts().size(), 1);
  customers_.Cancel();
}

// Leaving the grid (not into one of its cell editors) is told, so a window can post the row.
TEST_F(GridTest, LeavingTheGridIsTold) {
  Fill(5);
  OpenCustomers(customers_);
  QWidget window;
  auto* grid = new TDBGrid(&window);
  auto* sink = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(grid);
  layout->addWidget(sink);
  grid->SetDataSource(&source_);
  window.show();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  int exits = 0;
  QObject::connect(grid, &TDBGrid::exited, [&] { ++exits; });
  grid->setFocus();
  grid->setCurrentIndex(grid->GridModel()->index(1, 0));
  QTest::keyClick(grid, 'Q');  // a cell editor takes the focus: not leaving
  QApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), grid);
  EXPECT_EQ(exits, 0);
  sink->setFocus();  // the editor commits and the focus leaves the grid
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), sink);
  EXPECT_EQ(exits, 1);
  grid->setFocus();
  sink->setFocus();
  EXPECT_EQ(exits, 2);
  customers_.Cancel();
  grid->SetDataSource(nullptr);
}

// Insert appends a pending row at the end; posting it keeps the grid on the new record.
TEST_F(GridViewTest, InsertKeyAppendsARow) {
  grid_.setFocus();
  QTest::keyClick(&grid_, Qt::Key_Insert);
  EXPECT_EQ(customers_.State(), dsInsert);
  EXPECT_EQ(Model().rowCount(), 21);
  EXPECT_EQ(grid_.currentIndex().row(), 20);
  ASSERT_TRUE(Model().setData(At(20, "Name"), "Zulu"));
  EXPECT_EQ(customers_.State(), dsInsert);
  EXPECT_EQ(customers_.FieldByName("Name")->AsString(), "Zulu");
  customers_.FieldByName("Number")->SetAsInteger(21);
  customers_.Post();
  EXPECT_EQ(Model().rowCount(), 21);
  EXPECT_EQ(customers_.FieldByName("Name")->AsString(), "Zulu");
  EXPECT_EQ(grid_.currentIndex().row(), customers_.RecNo() - 1);
  EXPECT_EQ(Cell(Model(), grid_.currentIndex().row(), "Name"), "Zulu");
}

// 100,000 records: the grid shows the last rows after a jump without reading more than a few
// screenfuls, and keeps its cache bounded while the view scrolls through.
TEST_F(DbAwareTest, LargeTableIsReadAScreenfulAtATime) {
  const int kRows = 100000;
  TTarnTable big;
  big.SetDatabaseName(db_.DatabaseName());
  big.SetTableName("Big");
  big.FieldDefs().Add("Name", TFieldType::ftString, 24);
  big.FieldDefs().Add("Number", TFieldType::ftInteger);
  big.CreateTable();
  big.Open();
  // Stored through the table's data manager: the same records a dataset would post, without
  // rebuilding the dataset's view after each one.
  TTarnDataManager& dm = *big.Cursor().dm;
  for (int i = 1; i <= kRows; ++i) {
    std::vector<uint8_t> rec = dm.NewRecord();
    dm.Layout().SetValue(rec.data(), 0, std::string("Row " + std::to_string(i)));
    dm.Layout().SetValue(rec.data(), 1, int64_t{i});
    dm.AppendRecord(rec.data());
  }
  big.Refresh();
  big.First();
  TDataSource source;
  source.SetDataSet(&big);
  TDBGrid grid;
  grid.SetDataSource(&source);
  grid.resize(700, 400);
  grid.show();
  QApplication::processEvents();
  TDBGridModel& model = *grid.GridModel();
  EXPECT_EQ(model.rowCount(), kRows);
  big.Last();
  QApplication::processEvents();
  EXPECT_EQ(grid.currentIndex().row(), kRows - 1);
  grid.viewport()->repaint();
  for (int step = 0; step < 50; ++step) {
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() * step / 50);
    grid.viewport()->repaint();
  }
  // About two blocks per screen position, never the table.
  EXPECT_GE(model.RecordsRead(), 50 * 10);  // the painting did read the rows it showed
  EXPECT_LT(model.RecordsRead(), 51 * 2 * TDBGridModel::kBlockRows + 4 * TDBGridModel::kBlockRows);
  EXPECT_LE(model.CachedRows(), TDBGridModel::kMaxCachedRows + TDBGridModel::kBlockRows);
  EXPECT_EQ(big.RecNo(), kRows);  // reading rows never moved the dataset
  EXPECT_EQ(model.data(model.index(kRows / 2, 1)).toString(), QString::number(kRows / 2 + 1));
  grid.SetDataSource(nullptr);
}

}  // namespace
}  // namespace ll
