// The Inventory page over the demonstration catalogue: rows saved when a cell is committed or
// the row is left (not at every key stroke), a row without a code dropped when left, the
// duplicate-code message shown once per refused save, deletion by sub-page, search by code.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "forms/inventory/catalogue_grid.h"
#include "forms/inventory/inventory_page.h"
#include "framework/dbaware/db_grid_model.h"
#include "tests/forms/customer_windows_fixture.h"

namespace ll {
namespace {

const QString kDuplicateProduct = QStringLiteral(
    "Duplicate product item code detected. Change is required before this entry can be saved.");

class InventoryPageTest : public DemoBooksWindowTest {
 protected:
  void SetUp() override {
    DemoBooksWindowTest::SetUp();
    if (HasFatalFailure()) return;
    page_ = std::make_unique<TInventoryPage>(*dm_);
    page_->resize(760, 480);
    Activate(page_.get());
  }
  void TearDown() override {
    page_.reset();
    DemoBooksWindowTest::TearDown();
  }
  // The stored product of that code, read past the table's pending edit.
  TVariant Stored(const char* code, const char* field) {
    TTarnTable check;
    check.SetDatabaseName(TDataModule1::kDatabaseName);
    check.SetSessionName("Default");
    check.SetTableName("Products");
    check.Open();
    TVariant v = check.Lookup("Number", TVariant(code), field);
    check.Close();
    return v;
  }
  int StoredCount(const char* code) {
    TTarnTable check;
    check.SetDatabaseName(TDataModule1::kDatabaseName);
    check.SetSessionName("Default");
    check.SetTableName("Products");
    check.Open();
    int n = 0;
    for (check.First(); !check.Eof(); check.Next()) n += check.FieldByName("Number")->AsString() == code;
    check.Close();
    return n;
  }
  // Clicks the cell (row, column) of the product grid.
  void ClickCell(int row, int column) {
    TCatalogueGrid* grid = page_->ExRxDBGrid3;
    QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
  }
  void AddAndType(const QString& code) {
    QTest::mouseClick(page_->btnAddProduct, Qt::LeftButton);
    ASSERT_EQ(dm_->tblProducts->State(), dsInsert);
    Type(page_->ExRxDBGrid3, code);
  }

  std::unique_ptr<TInventoryPage> page_;
};

TEST_F(InventoryPageTest, ANewProductIsSavedWhenItsCellsAreCommittedNotAtEveryKey) {
  int before = dm_->tblProducts->RecordCount();
  AddAndType("P1");
  EXPECT_EQ(dm_->tblProducts->State(), dsInsert);  // the code is still being typed
  EXPECT_TRUE(Stored("P1", "Index").IsNullOrEmpty());
  Key(Qt::Key_Tab);  // commits "P1" and moves to the description
  EXPECT_FALSE(dm_->tblProducts->Modified());
  EXPECT_FALSE(Stored("P1", "Index").IsNullOrEmpty());
  Type(QApplication::focusWidget(), QStringLiteral("Fuse 10A"));
  EXPECT_TRUE(Stored("P1", "Description").AsString().empty());  // half-typed: not yet
  Key(Qt::Key_Tab);
  EXPECT_EQ(Stored("P1", "Description").AsString(), "Fuse 10A");
  Type(QApplication::focusWidget(), QStringLiteral("12.5"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Stored("P1", "Price").AsCurrency(), Currency::Parse("12.5"));
  EXPECT_EQ(dm_->tblProducts->RecordCount(), before + 1);
  EXPECT_TRUE(script_->Shown().empty()) << script_->MessageTexts().join("|").toStdString();
  ExpectBooksClean();
}

// A duplicate code is refused with one message, however the cell is left.
struct DuplicateCase {
  const char* name;
  bool clickOtherRow;  // else Tab
};

class DuplicateCodeTest : public InventoryPageTest,
                          public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateCodeTest, TheMessageShowsOnceAndTheRowStaysPending) {
  AddAndType("SMK");
  if (GetParam().clickOtherRow) {
    ClickCell(0, 1);
  } else {
    Key(Qt::Key_Tab);
  }
  QApplication::processEvents();
  EXPECT_EQ(Count(kDuplicateProduct), 1);
  EXPECT_EQ(script_->Shown().size(), 1u);
  EXPECT_EQ(dm_->tblProducts->State(), dsInsert);
  EXPECT_EQ(StoredCount("SMK"), 1);
  // A new code then saves it.
  dm_->tblProductsNumber->SetAsString("SMK2");
  page_->ExRxDBGrid3->SaveRow();
  EXPECT_EQ(dm_->tblProducts->State(), dsBrowse);
  EXPECT_EQ(StoredCount("SMK2"), 1);
  EXPECT_EQ(Count(kDuplicateProduct), 1);
  ExpectBooksClean();
}

INSTANTIATE_TEST_SUITE_P(Leaving, DuplicateCodeTest,
                         ::testing::Values(DuplicateCase{"Tab", false},
                                           DuplicateCase{"OtherRow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InventoryPageTest, ANewRowWithoutACodeIsDroppedWhenLeft) {
  int before = dm_->tblProducts->RecordCount();
  QTest::mouseClick(page_->btnAddProduct, Qt::LeftButton);
  Key(Qt::Key_Tab);  // to the description, the code left empty
  Type(QApplication::focusWidget(), QStringLiteral("No code"));
  Key(Qt::Key_Tab);
  EXPECT_EQ(dm_->tblProducts->State(), dsInsert);  // kept while in the row
  ClickCell(0, 1);
  QApplication::processEvents();
  EXPECT_EQ(dm_->tblProducts->State(), dsBrowse);
  EXPECT_EQ(dm_->tblProducts->RecordCount(), before);
  EXPECT_EQ(page_->ExRxDBGrid3->GridModel()->CurrentRow(), 0);
  EXPECT_TRUE(script_->Shown().empty()) << script_->MessageTexts().join("|").toStdString();
  ExpectBooksClean();
}

// "&Delete" deletes the entry of the sub-page shown, after its own question.
struct DeleteCase {
  const char* name;
  int subPage;
  const char* question;
};

class CatalogueDeleteTest : public InventoryPageTest,
                            public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(CatalogueDeleteTest, DeletesOnlyFromTheShownList) {
  const DeleteCase& c = GetParam();
  page_->PageControl2->setCurrentIndex(c.subPage);
  int products = dm_->tblProducts->RecordCount();
  int services = dm_->tblServices->RecordCount();
  script_->AnswerMessage(mrYes);
  QTest::mouseClick(c.subPage == 0 ? page_->btnDeleteProduct : page_->btnDeleteService,
                    Qt::LeftButton);
  EXPECT_EQ(script_->MessageTexts(), QStringList{QString::fromLatin1(c.question)});
  EXPECT_EQ(dm_->tblProducts->RecordCount(), products - (c.subPage == 0));
  EXPECT_EQ(dm_->tblServices->RecordCount(), services - (c.subPage == 1));
  ExpectBooksClean();  // the invoice lines that copied the entry are untouched
}

INSTANTIATE_TEST_SUITE_P(SubPages, CatalogueDeleteTest,
                         ::testing::Values(DeleteCase{"Products", 0, "Delete selected product?"},
                                           DeleteCase{"Services", 1, "Delete selected service?"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first code, in the list's order, that begins with `prefix` (upper case).
std::string FirstCodeWith(TDataSet& table, const std::string& prefix) {
  for (table.First(); !table.Eof(); table.Next()) {
    std::string code = table.FieldByName("Number")->AsString();
    if (code.rfind(prefix, 0) == 0) return code;
  }
  return {};
}

TEST_F(InventoryPageTest, SearchByCodeIgnoresCaseAndKeepsTheRowOnNoMatch) {
  const std::string e = FirstCodeWith(*dm_->tblProducts, "E");
  const std::string ex = FirstCodeWith(*dm_->tblProducts, "EX");
  ASSERT_FALSE(ex.empty());
  ASSERT_NE(e, ex);  // typing on moves
  dm_->tblProducts->First();
  QTest::keyClicks(page_->Edit1, "e");
  EXPECT_EQ(dm_->tblProductsNumber->AsString(), e);
  QTest::keyClicks(page_->Edit1, "x");
  EXPECT_EQ(dm_->tblProductsNumber->AsString(), ex);
  QTest::keyClicks(page_->Edit1, "q");
  EXPECT_EQ(dm_->tblProductsNumber->AsString(), ex);
  page_->Edit1->clear();  // an empty text selects the first product
  dm_->tblProducts->First();
  std::string first = dm_->tblProductsNumber->AsString();
  dm_->tblProducts->Last();
  page_->Edit1->setText("x");
  page_->Edit1->clear();
  EXPECT_EQ(dm_->tblProductsNumber->AsString(), first);
  EXPECT_EQ(page_->ExRxDBGrid3->currentIndex().row(), 0);
  EXPECT_TRUE(script_->Shown().empty());
}

class InventoryScreenshots : public InventoryPageTest {};

TEST_F(InventoryScreenshots, Screenshots) {
  int percent = ScalePercent(page_.get());
  for (int sub = 0; sub < 2; ++sub) {
    page_->PageControl2->setCurrentIndex(sub);
    QApplication::processEvents();
    for (QPushButton* b : page_->findChildren<QPushButton*>()) {
      if (b->isVisible()) EXPECT_GE(b->width(), b->minimumSizeHint().width());
    }
    ASSERT_TRUE(page_->grab().save(
        ScreenshotPath(QStringLiteral("inventory_page_%1_%2.png").arg(sub).arg(percent))));
  }
}

}  // namespace
}  // namespace ll
