/*
 * Checks how fields turn text into values and back, how display formats, nulls and validation
 * behave, and how SQL text yields parameters. The fixture opens an in-memory dataset with one
 * field of each kind and appends a record, so every test writes into a fresh inserted row whose
 * values start null. Formats are reset before and after each test, so the expected currency and
 * date texts hold whatever ran before. The text table feeds one input per case and compares both
 * the stored text and the display text.
 */
#include "framework/db/field.h"

#include <gtest/gtest.h>

#include "framework/core/exceptions_convert.h"
#include "framework/core/format_settings.h"
#include "framework/db/params.h"
#include "memory_dataset.h"

namespace ll {
namespace {

using testing::MemoryDataSet;

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so that "$8.33" and the month-first dates below come from the default settings,
    // not from a test that changed them.
    ResetFormats();
    ds_.FieldDefs().Add("S", TFieldType::ftString, 5);
    ds_.FieldDefs().Add("I", TFieldType::ftInteger);
    ds_.FieldDefs().Add("F", TFieldType::ftFloat);
    ds_.FieldDefs().Add("C", TFieldType::ftCurrency);
    ds_.FieldDefs().Add("B", TFieldType::ftBoolean);
    ds_.FieldDefs().Add("D", TFieldType::ftDate);
    ds_.Open();
    // Append puts the dataset into insert state on a new row with every value null, which the null
    // test relies on and which lets each setter write without an Edit call.
    ds_.Append();
  }
  void TearDown() override { ResetFormats(); }
  MemoryDataSet ds_;
};

struct TextCase {
  const char* field;
  const char* input;
  const char* asString;
  const char* display;
};

class FieldText : public FieldTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FieldText, TextInTextOut) {
  const TextCase& c = GetParam();
  TField* f = ds_.FieldByName(c.field);
  f->SetAsString(c.input);
  EXPECT_EQ(f->AsString(), c.asString) << c.field << " " << c.input;
  EXPECT_EQ(f->DisplayText(), c.display);
}

// Size 5 cuts "abcdefg" to "abcde"; currency keeps 8.3325 as stored text but displays "$8.33"; an
// empty text for the integer field stores null and reads back empty.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldText,
    ::testing::Values(TextCase{"S", "abcdefg", "abcde", "abcde"}, TextCase{"I", " 42 ", "42", "42"},
                      TextCase{"F", "2.5", "2.5", "2.5"}, TextCase{"C", "8.3325", "8.3325", "$8.33"},
                      TextCase{"C", "-1234.5", "-1234.5", "-$1,234.50"},
                      TextCase{"B", "true", "True", "True"}, TextCase{"B", "0", "False", "False"},
                      TextCase{"D", "03/28/2004", "03/28/2004", "03/28/2004"},
                      TextCase{"I", "", "", ""}));

// Each refused text raises before anything is stored, so the 7 written first is still there;
// "31/02/2004" fails under the month-first order seen in the table.
TEST_F(FieldTest, BadTextRaisesAndKeepsTheValue) {
  TField* i = ds_.FieldByName("I");
  i->SetAsInteger(7);
  EXPECT_THROW(i->SetAsString("x7"), EConvertError);
  EXPECT_THROW(ds_.FieldByName("D")->SetAsString("31/02/2004"), EConvertError);
  EXPECT_THROW(ds_.FieldByName("B")->SetAsString("maybe"), EConvertError);
  EXPECT_EQ(i->AsInteger(), 7);
}

TEST_F(FieldTest, DisplayFormatsApply) {
  TField* d = ds_.FieldByName("D");
  d->SetAsDateTime(EncodeDate(2004, 3, 28));
  d->SetDisplayFormat("dd/MM/yyyy");
  EXPECT_EQ(d->DisplayText(), "28/03/2004");
  TField* f = ds_.FieldByName("F");
  f->SetAsFloat(1234.5);
  f->SetDisplayFormat("#,##0.00");
  EXPECT_EQ(f->DisplayText(), "1,234.50");
  // Text() is the edit text and ignores the display format, so 1234.5 stays unformatted.
  EXPECT_EQ(f->Text(), "1234.5");
}

TEST_F(FieldTest, NullsReadAsZeroEmptyAndFalse) {
  TField* i = ds_.FieldByName("I");
  EXPECT_TRUE(i->IsNull());
  EXPECT_EQ(i->AsInteger(), 0);
  EXPECT_EQ(ds_.FieldByName("S")->AsString(), "");
  EXPECT_FALSE(ds_.FieldByName("B")->AsBoolean());
  EXPECT_EQ(ds_.FieldByName("C")->AsCurrency(), Currency());
}

TEST_F(FieldTest, ValidationRefusesAndRestores) {
  TField* i = ds_.FieldByName("I");
  i->SetAsInteger(1);
  i->OnValidate = [](TField* f) {
    if (f->AsInteger() < 0) throw EDatabaseError("negative");
  };
  // The handler sees the new value through the field; its throw refuses the change and the earlier
  // 1 comes back.
  EXPECT_THROW(i->SetAsInteger(-5), EDatabaseError);
  EXPECT_EQ(i->AsInteger(), 1);
}

TEST(Params, MarkersOutsideQuotesBecomeParameters) {
  TParams p;
  // The quoted ':NotOne' and the doubled "::x" make no parameter, and ":start" repeats Start
  // without case, so two remain.
  p.ParseSQL("SELECT * FROM T WHERE A = :Start AND B = ':NotOne' AND C > :start AND D = :End_2 ::x");
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p[0].Name, "Start");
  EXPECT_EQ(p[1].Name, "End_2");
  p.ParamByName("start").SetAsInteger(5);
  // A second parse keeps the value of a name it sees again and drops names that are gone.
  p.ParseSQL("SELECT :Start, :Other");
  EXPECT_EQ(p.ParamByName("Start").AsInteger(), 5);  // kept
  EXPECT_THROW(p.ParamByName("End_2"), EDatabaseError);
}

}  // namespace
}  // namespace ll
