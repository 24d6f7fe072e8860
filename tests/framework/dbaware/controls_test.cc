// The single-field controls, the lookup combo and the navigator over a real engine table, and
// screenshots of a form holding each control.
#include <QApplication>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaware_fixture.h"
#include "framework/core/date_time.h"
#include "framework/dbaware/calculator_popup.h"
#include "framework/dbaware/db_check_box.h"
#include "framework/dbaware/db_combo_box.h"
#include "framework/dbaware/db_edit.h"
#include "framework/dbaware/db_grid.h"
#include "framework/dbaware/db_memo.h"
#include "framework/dbaware/db_navigator.h"

namespace ll {
namespace {

// A form with one control of each kind bound to the customers, and a focus sink to leave them.
class FormTest : public DbAwareTest {
 protected:
  void SetUp() override {
    DbAwareTest::SetUp();
    Fill(10);
    MakeCountries(countries_);
    countrySource_.SetDataSet(&countries_);
    OpenCustomers(customers_);
    customers_.FieldByName("Balance")->SetDisplayFormat("#,##0.00");
    auto* form = new QFormLayout;
    auto bind = [&](auto* control, const char* name, const char* field) {
      control->setObjectName(QString::fromLatin1(name));
      control->SetDataSource(&source_);
      control->SetDataField(field);
    };
    bind(name_, "txtName", "Name");
    bind(number_, "txtNumber", "Number");
    bind(balance_, "txtBalance", "Balance");
    bind(born_, "dtBorn", "Born");
    bind(active_, "chkActive", "Active");
    bind(notes_, "memNotes", "Notes");
    bind(country_, "cboCountry", "Country");
    bind(level_, "cboLevel", "Name");
    active_->setText("Active");
    country_->SetListSource(&countrySource_);
    country_->SetKeyField("Code");
    country_->SetListField("Name");
    level_->SetItems({"Customer 000001", "Customer 000002", "Other"});
    navigator_->SetDataSource(&source_);
    grid_->SetDataSource(&source_);
    grid_->SetColumns({GridColumn("Name", "Name", 160), GridColumn("Balance", "Balance", 90),
                       GridColumn("Born", "Born", 90), GridColumn("Active", "Active", 60)});
    form->addRow("&Name:", name_);
    form->addRow("N&umber:", number_);
    form->addRow("&Balance:", balance_);
    form->addRow("B&orn:", born_);
    form->addRow("", active_);
    form->addRow("&Country:", country_);
    form->addRow("&Level:", level_);
    form->addRow("No&tes:", notes_);
    auto* layout = new QVBoxLayout(&window_);
    layout->addLayout(form);
    layout->addWidget(grid_, 1);
    layout->addWidget(navigator_);
    layout->addWidget(sink_);
    window_.setObjectName("frmDbAware");
    window_.setWindowTitle("Data-aware controls");
    window_.resize(560, 620);
    window_.show();
    QApplication::setActiveWindow(&window_);
    QApplication::processEvents();
  }
  void TearDown() override {
    window_.close();
    DbAwareTest::TearDown();
  }
  void Leave() {
    sink_->setFocus();
    QApplication::processEvents();
  }

  TTarnTable countries_;
  TDataSource countrySource_;
  QWidget window_;
  TDBEdit* name_ = new TDBEdit(&window_);
  TDBEdit* number_ = new TDBEdit(&window_);
  TDBCalcEdit* balance_ = new TDBCalcEdit(&window_);
  TDBDateEdit* born_ = new TDBDateEdit(&window_);
  TDBCheckBox* active_ = new TDBCheckBox(&window_);
  TDBLookupComboBox* country_ = new TDBLookupComboBox(&window_);
  TDBComboBox* level_ = new TDBComboBox(&window_);
  TDBMemo* notes_ = new TDBMemo(&window_);
  TDBGrid* grid_ = new TDBGrid(&window_);
  TDBNavigator* navigator_ = new TDBNavigator(&window_);
  QLineEdit* sink_ = new QLineEdit(&window_);
};

// Every control shows the current record, in the field's display format, and follows moves.
TEST_F(FormTest, ControlsFollowTheCurrentRecord) {
  customers_.SetRecNo(4);
  EXPECT_EQ(name_->text(), "Customer 000004");
  EXPECT_EQ(number_->text(), "4");
  EXPECT_EQ(balance_->text(), "6.00");
  EXPECT_EQ(born_->text(), "05/01/2000");
  EXPECT_TRUE(active_->isChecked());
  EXPECT_EQ(country_->currentText(), "Chile");  // 4 % 3 + 1 = 2
  EXPECT_EQ(countries_.FieldByName("Code")->AsInteger(), 2);  // the list follows the key
  EXPECT_EQ(level_->currentIndex(), -1);
  customers_.SetRecNo(2);
  EXPECT_EQ(level_->currentText(), "Customer 000002");
  EXPECT_TRUE(active_->isChecked());
  EXPECT_EQ(country_->currentText(), "Kenya");
  navigator_->BtnClick(nbNext);
  EXPECT_EQ(customers_.RecNo(), 3);
  EXPECT_EQ(name_->text(), "Customer 000003");
}

// Focused, an edit shows the edit text; typing starts the edit; leaving writes the text; the
// record is posted when the dataset leaves it.
TEST_F(FormTest, TypingEditsAndLeavingTheRowPosts) {
  balance_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(balance_->text().toStdString(), customers_.FieldByName("Balance")->Text());
  balance_->selectAll();
  QTest::keyClicks(balance_, "2500");
  EXPECT_EQ(customers_.State(), dsEdit);
  Leave();
  EXPECT_EQ(balance_->text(), "2,500.00");
  EXPECT_DOUBLE_EQ(customers_.FieldByName("Balance")->AsFloat(), 2500);
  EXPECT_EQ(customers_.State(), dsEdit);
  navigator_->BtnClick(nbNext);
  EXPECT_EQ(customers_.State(), dsBrowse);
  customers_.First();
  EXPECT_DOUBLE_EQ(customers_.FieldByName("Balance")->AsFloat(), 2500);
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
}

// Esc in any control cancels the record's pending edit.
TEST_F(FormTest, EscCancelsThePendingEdit) {
  name_->setFocus();
  name_->selectAll();
  QTest::keyClicks(name_, "Somebody");
  notes_->setFocus();
  QTest::keyClicks(notes_, "call back");
  EXPECT_EQ(customers_.State(), dsEdit);
  QTest::keyClick(notes_, Qt::Key_Escape);
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_EQ(name_->text(), "Customer 000001");
  EXPECT_EQ(notes_->toPlainText(), "");
  EXPECT_EQ(customers_.FieldByName("Name")->AsString(), "Customer 000001");
}

// A text the field cannot take is refused with the field's message when the edit is left, the
// focus goes back to the edit, and posting is stopped without a second box.
TEST_F(FormTest, RefusedTextShowsTheFieldsMessageOnce) {
  number_->setFocus();
  number_->selectAll();
  QTest::keyClicks(number_, "1-2");
  Leave();
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_EQ(script_->MessageTexts().at(0), "'1-2' is not a valid integer value.");
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), number_);
  script_->ClearLog();
  navigator_->BtnClick(nbPost);  // the pending text is refused again, once, and nothing posts
  EXPECT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_EQ(customers_.State(), dsEdit);
  customers_.Cancel();
  EXPECT_EQ(number_->text(), "1");
}

// Keys a field cannot take at all are dropped without a message; a read-only field takes none.
TEST_F(FormTest, InvalidKeysAndReadOnlyFieldsAreRefused) {
  number_->setFocus();
  number_->selectAll();
  QTest::keyClicks(number_, "a7b");
  EXPECT_EQ(number_->text(), "7");
  customers_.Cancel();
  customers_.FieldByName("Name")->SetReadOnly(true);
  name_->SetReadOnlyField(false);  // re-evaluates read-only from the field
  EXPECT_TRUE(name_->isReadOnly());
  name_->setFocus();
  QTest::keyClicks(name_, "x");
  EXPECT_EQ(customers_.State(), dsBrowse);
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
}

// Check box, drop-down list, lookup combo and date calendar write the field on the user's choice.
TEST_F(FormTest, ChoosingControlsWriteTheField) {
  customers_.SetRecNo(3);
  active_->click();
  EXPECT_EQ(customers_.State(), dsEdit);
  EXPECT_TRUE(customers_.FieldByName("Active")->AsBoolean());
  customers_.Post();

  emit level_->activated(2);  // as a user's choice of "Other"
  EXPECT_EQ(customers_.FieldByName("Name")->AsString(), "Other");
  customers_.Cancel();

  emit country_->activated(2);  // Kenya, code 3
  EXPECT_EQ(customers_.FieldByName("Country")->AsInteger(), 3);
  EXPECT_EQ(country_->currentText(), "Kenya");
  customers_.Post();

  born_->ShowCalendar();
  born_->Calendar()->setSelectedDate(QDate(2024, 2, 29));
  emit born_->Calendar()->activated(QDate(2024, 2, 29));
  EXPECT_EQ(customers_.FieldByName("Born")->AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(born_->text(), "29/02/2024");
  customers_.Post();
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
}

// The calculator works out a result and hands it to the edit as the user's change.
TEST_F(FormTest, CalculatorResultReplacesTheText) {
  balance_->ShowCalculator();
  TCalculatorPopup* calc = balance_->Calculator();
  EXPECT_EQ(calc->Display(), "1.5");
  for (const char* k : {"*", "4", "+", "1", "0"}) calc->Press(k);
  calc->Accept();
  EXPECT_EQ(customers_.State(), dsEdit);
  Leave();
  EXPECT_DOUBLE_EQ(customers_.FieldByName("Balance")->AsFloat(), 16);
  balance_->ShowCalculator();
  for (const char* k : {"/", "0", "="}) calc->Press(k);
  EXPECT_EQ(calc->Display(), "Error");
  calc->hide();
  customers_.Cancel();
}

// The navigator's buttons follow position and state; delete asks first.
TEST_F(FormTest, NavigatorButtonsFollowTheDataset) {
  EXPECT_FALSE(navigator_->Button(nbPrior)->isEnabled());
  EXPECT_TRUE(navigator_->Button(nbNext)->isEnabled());
  EXPECT_FALSE(navigator_->Button(nbPost)->isEnabled());
  navigator_->BtnClick(nbLast);
  EXPECT_FALSE(navigator_->Button(nbNext)->isEnabled());
  EXPECT_TRUE(navigator_->Button(nbPrior)->isEnabled());
  navigator_->BtnClick(nbEdit);
  EXPECT_TRUE(navigator_->Button(nbPost)->isEnabled());
  EXPECT_TRUE(navigator_->Button(nbCancel)->isEnabled());
  navigator_->BtnClick(nbCancel);
  script_->AnswerMessage(mrCancel);
  navigator_->BtnClick(nbDelete);
  EXPECT_EQ(customers_.RecordCount(), 10);
  script_->AnswerMessage(mrOk);
  navigator_->BtnClick(nbDelete);
  EXPECT_EQ(customers_.RecordCount(), 9);
  EXPECT_EQ(script_->MessageTexts(), QStringList({"Delete record?", "Delete record?"}));
  navigator_->SetVisibleButtons(kMoveButtons);
  EXPECT_TRUE(navigator_->Button(nbFirst)->isVisibleTo(navigator_));
  EXPECT_FALSE(navigator_->Button(nbInsert)->isVisibleTo(navigator_));
}

// The form with every control, written as PNG at the scaling of this run (100 %, or 200 % when
// QT_SCALE_FACTOR=2), with no caption clipped.
class Screenshots : public FormTest {};

TEST_F(Screenshots, FormWithEveryControl) {
  customers_.SetRecNo(4);
  notes_->setPlainText("Prefers e-mail.\nPays on time.");
  customers_.Cancel();
  QApplication::processEvents();
  for (QLabel* label : window_.findChildren<QLabel*>())
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  for (QToolButton* b : navigator_->findChildren<QToolButton*>())
    EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();
  int percent = qRound(window_.devicePixelRatioF() * 100);
  QPixmap shot = window_.grab();
  ASSERT_TRUE(shot.save(ScreenshotPath(QStringLiteral("dbaware_form_%1.png").arg(percent))));
  born_->ShowCalendar();
  QApplication::processEvents();
  QPixmap calendar = born_->Calendar()->parentWidget()->grab();
  EXPECT_TRUE(calendar.save(ScreenshotPath(QStringLiteral("dbaware_calendar_%1.png").arg(percent))));
  born_->Calendar()->parentWidget()->hide();
  balance_->ShowCalculator();
  QApplication::processEvents();
  EXPECT_TRUE(balance_->Calculator()->grab().save(
      ScreenshotPath(QStringLiteral("dbaware_calculator_%1.png").arg(percent))));
  balance_->Calculator()->hide();
}

}  // namespace
}  // namespace ll
