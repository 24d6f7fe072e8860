/*
 * Pins every TFieldType predicate to a table with one row per type, run through a
 * value-parameterised test, and checks FieldTypeName. Besides matching its row, each type must
 * keep two rules: no type is both text and binary, and any type kept in blob storage is one of the
 * two. Two rows built from bare numbers expect false from every predicate.
 */
#include "framework/core/field_type.h"

#include <gtest/gtest.h>

namespace ll {
namespace {

using FT = TFieldType;

// One row per type: where it is kept and how it behaves.
struct TypeCase {
  FT type;
  // These hold the expected answers of the nine predicates, in the same order as the columns of
  // the table.
  bool blobStored, recordString, text, binary, integer, floating, dateTime, numeric, storable;
};

// Short names let each row of the table fit on one aligned line.
constexpr bool T = true, F = false;
// clang-format off
const TypeCase kCases[] = {
  //  type             blobSt recStr text  binary int  float date  num   storable
  {FT::ftUnknown,      F,     F,     F,    F,     F,   F,    F,    F,    F},
  {FT::ftString,       F,     T,     T,    F,     F,   F,    F,    F,    T},
  {FT::ftWideString,   F,     T,     T,    F,     F,   F,    F,    F,    T},
  {FT::ftMemo,         T,     F,     T,    F,     F,   F,    F,    F,    T},
  {FT::ftFmtMemo,      T,     F,     T,    F,     F,   F,    F,    F,    T},
  {FT::ftBlob,         T,     F,     F,    T,     F,   F,    F,    F,    T},
  {FT::ftGraphic,      T,     F,     F,    T,     F,   F,    F,    F,    T},
  {FT::ftBytes,        F,     F,     F,    T,     F,   F,    F,    F,    T},
  {FT::ftVarBytes,     F,     F,     F,    T,     F,   F,    F,    F,    F},
  {FT::ftSmallint,     F,     F,     F,    F,     T,   F,    F,    T,    T},
  {FT::ftInteger,      F,     F,     F,    F,     T,   F,    F,    T,    T},
  {FT::ftWord,         F,     F,     F,    F,     T,   F,    F,    T,    T},
  {FT::ftLargeint,     F,     F,     F,    F,     T,   F,    F,    T,    T},
  {FT::ftAutoInc,      F,     F,     F,    F,     T,   F,    F,    T,    F},
  {FT::ftBoolean,      F,     F,     F,    F,     F,   F,    F,    T,    T},
  {FT::ftFloat,        F,     F,     F,    F,     F,   T,    F,    T,    T},
  {FT::ftCurrency,     F,     F,     F,    F,     F,   T,    F,    T,    T},
  {FT::ftBCD,          F,     F,     F,    F,     F,   T,    F,    T,    T},
  {FT::ftDate,         F,     F,     F,    F,     F,   F,    T,    T,    T},
  {FT::ftTime,         F,     F,     F,    F,     F,   F,    T,    T,    T},
  {FT::ftDateTime,     F,     F,     F,    F,     F,   F,    T,    T,    T},
  {static_cast<FT>(19), F,    F,     F,    F,     F,   F,    F,    F,    F},
  {static_cast<FT>(200), F,   F,     F,    F,     F,   F,    F,    F,    F},
};
// clang-format on

class FieldTypePredicates : public ::testing::TestWithParam<TypeCase> {};

// SCOPED_TRACE adds the type's name to any failure in this row, so a failing assertion shows which
// type it came from.
TEST_P(FieldTypePredicates, AnswerAsTheTypeIsKeptAndBehaves) {
  const TypeCase& c = GetParam();
  SCOPED_TRACE(std::string(FieldTypeName(c.type)));
  EXPECT_EQ(IsBlobStoredType(c.type), c.blobStored);
  EXPECT_EQ(IsRecordStringType(c.type), c.recordString);
  EXPECT_EQ(IsTextType(c.type), c.text);
  EXPECT_EQ(IsBinaryType(c.type), c.binary);
  EXPECT_EQ(IsIntegerType(c.type), c.integer);
  EXPECT_EQ(IsFloatType(c.type), c.floating);
  EXPECT_EQ(IsDateTimeType(c.type), c.dateTime);
  EXPECT_EQ(IsNumericType(c.type), c.numeric);
  EXPECT_EQ(IsStorableType(c.type), c.storable);
  // Text and bytes never overlap, and everything in the blob files is one or the other.
  EXPECT_FALSE(IsTextType(c.type) && IsBinaryType(c.type));
  if (IsBlobStoredType(c.type)) EXPECT_TRUE(IsTextType(c.type) || IsBinaryType(c.type));
}

// In the table, ftVarBytes and ftAutoInc are the only binary or integer types that are not
// storable. ftBoolean and the three date and time types count as numeric. Only ftString and
// ftWideString are record strings, while the memo types are text kept in blob storage.
INSTANTIATE_TEST_SUITE_P(AllTypes, FieldTypePredicates, ::testing::ValuesIn(kCases));

TEST(FieldTypeName, NamesKnownNumbersAndFallsBackForOthers) {
  EXPECT_EQ(FieldTypeName(FT::ftMemo), "ftMemo");
  EXPECT_EQ(FieldTypeName(FT::ftWideString), "ftWideString");
  EXPECT_EQ(FieldTypeName(FT::ftLargeint), "ftLargeint");
  // 26 and 255 match no known name, so both fall back to "ftUnknown".
  EXPECT_EQ(FieldTypeName(static_cast<FT>(26)), "ftUnknown");
  EXPECT_EQ(FieldTypeName(static_cast<FT>(255)), "ftUnknown");
}

}  // namespace
}  // namespace ll
