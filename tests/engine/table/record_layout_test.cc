// Stored sizes, record sizes and typed values of the record image.
#include "engine/table/record_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/table/table_errors.h"

namespace ll {
namespace {

// One row of the stored-size table: the size a definition declares and the bytes StoredSizeOf must
// give it. For example, a string declared 64 is stored in 65 bytes, fixed-size types ignore the
// declared 0, and blob-stored types take no bytes in the record.
struct SizeCase {
  TFieldType type;
  int32_t declared;
  int32_t stored;
};

class StoredSize : public ::testing::TestWithParam<SizeCase> {};

// ReportedSizeOf must turn the stored size back into the declared one for string, wide string and
// bytes fields, so 65 maps back to 64 and 12 back to 10. For every other type it reports 0.
TEST_P(StoredSize, MatchesTheFormat) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(StoredSizeOf({"F", c.type, c.declared, false}), c.stored);
  EXPECT_EQ(ReportedSizeOf(c.type, c.stored),
            c.type == TFieldType::ftString || c.type == TFieldType::ftWideString ||
                    c.type == TFieldType::ftBytes
                ? c.declared
                : 0);
}

// Bytes fields are stored at their declared size, 7 to 7, while a wide string declared 10 takes
// 12.
INSTANTIATE_TEST_SUITE_P(
    Types, StoredSize,
    ::testing::Values(SizeCase{TFieldType::ftString, 64, 65}, SizeCase{TFieldType::ftSmallint, 0, 2},
                      SizeCase{TFieldType::ftInteger, 0, 4}, SizeCase{TFieldType::ftWord, 0, 2},
                      SizeCase{TFieldType::ftBoolean, 0, 2}, SizeCase{TFieldType::ftFloat, 0, 8},
                      SizeCase{TFieldType::ftCurrency, 0, 8}, SizeCase{TFieldType::ftBCD, 0, 8},
                      SizeCase{TFieldType::ftDate, 0, 8}, SizeCase{TFieldType::ftTime, 0, 8},
                      SizeCase{TFieldType::ftDateTime, 0, 8}, SizeCase{TFieldType::ftBytes, 7, 7},
                      SizeCase{TFieldType::ftMemo, 0, 0}, SizeCase{TFieldType::ftBlob, 0, 0},
                      SizeCase{TFieldType::ftGraphic, 0, 0}, SizeCase{TFieldType::ftFmtMemo, 0, 0},
                      SizeCase{TFieldType::ftWideString, 10, 12},
                      SizeCase{TFieldType::ftLargeint, 0, 8}));

// A definition that must be refused, with the exact exception text it must raise.
struct BadDef {
  TFieldDef def;
  const char* message;
};

class RefusedDefinition : public ::testing::TestWithParam<BadDef> {};

// The name is checked before the size. So the empty-name case fails in CheckFieldName, while the
// others, all named "A", reach StoredSizeOf. Reaching FAIL means nothing threw.
TEST_P(RefusedDefinition, RaisesTheFixedText) {
  const BadDef& c = GetParam();
  try {
    CheckFieldName(c.def.name);
    StoredSizeOf(c.def);
    FAIL() << "accepted";
  } catch (const ETarnError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// 254 characters, one past the 253-character name that must be accepted below.
const std::string kLong(254, 'x');
// Shared ending of the field and index name messages. The texts are compared character for
// character, so it must stay exactly as the code raises it.
const std::string kInvalidTail =
    "\". Make sure that the name doen't contain a period (.),bracket ([]) leading or trailing "
    "space, or non-printable character such as a carriage return";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDefinition,
    ::testing::Values(
        BadDef{{"A", TFieldType::ftVarBytes, 4}, "Error in TTarnDataManager.CreateTable - Unsupported DB type!"},
        BadDef{{"A", TFieldType::ftString, -1}, "Error in TTarnDataManager.CreateTable - illegal string size !"},
        BadDef{{"A", TFieldType::ftWideString, -2}, "Error in TTarnDataManager.CreateTable - illegal wide string size !"},
        BadDef{{"A", TFieldType::ftBytes, 0}, "Error in TTarnDataManager.CreateTable - illegal ftBytes size !"},
        BadDef{{"", TFieldType::ftInteger, 0}, "TTarnDataManager.CreateTable - field name is empty."}));

TEST(FieldName, LongAndMalformedNamesAreRefused) {
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {kLong, "Field name must have <= 253 chars. Please shorten field name \"" + kLong + "\""},
      {"a.b", "Invalid field name \"a.b" + kInvalidTail},
      {"a[1]", "Invalid field name \"a[1]" + kInvalidTail},
      {" lead", "Invalid field name \" lead" + kInvalidTail},
      {"trail ", "Invalid field name \"trail " + kInvalidTail},
      {"cr\r", "Invalid field name \"cr\r" + kInvalidTail},
  };
  // ADD_FAILURE records a name that was accepted and lets the loop go on to the remaining cases.
  for (const auto& c : cases) {
    try {
      CheckFieldName(c.name);
      ADD_FAILURE() << c.name;
    } catch (const ETarnError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // 253 characters is the longest name allowed and must pass.
  EXPECT_NO_THROW(CheckFieldName(std::string(253, 'y')));
  try {
    CheckIndexName("x.y");
    ADD_FAILURE();
  } catch (const ETarnError& e) {
    EXPECT_EQ(e.what(), "Invalid index name \"x.y" + kInvalidTail);
  }
  try {
    CheckIndexName("");
    ADD_FAILURE();
  } catch (const ETarnError& e) {
    // An empty index name gets its own message, not the invalid-name one.
    EXPECT_STREQ(e.what(), "Index name cannot be not blank. Please set non-blank index name.");
  }
}

TEST(RecordLayout, SizeIsFieldAreaPlusPaddedTrailer) {
  // S = T + max(32, B + 17): the trailer grows once the null bitmap passes 15 bytes.
  for (int fields : {1, 8, 9, 120, 121, 200}) {
    // Each integer field takes 4 bytes, so the field area T is 4 * fields.
    std::vector<TFieldInfo> infos(fields, TFieldInfo{"f", TFieldType::ftInteger, 4});
    TRecordLayout layout(infos);
    // Worked through the formula: 120 fields give B = 15 and a 32-byte trailer (512 bytes in all),
    // while 121 fields give B = 16 and a 33-byte trailer (484 + 33 = 517).
    int b = (fields + 7) / 8;
    EXPECT_EQ(layout.BitmapSize(), b);
    EXPECT_EQ(layout.RecordSize(), 4 * fields + std::max(32, b + 17)) << fields;
    // A new record has every field null and the bitmap's bits past the last field clear.
    auto rec = layout.NewRecord(3);
    for (int i = 0; i < fields; ++i) EXPECT_TRUE(layout.IsNull(rec.data(), i)) << fields;
    // With 9 fields, B = 2 and bits 9 to 15 are checked. Bit n sits in byte n / 8 at position n %
    // 8, lowest bit first.
    for (int bit = fields; bit < b * 8; ++bit)
      EXPECT_EQ((rec[size_t(layout.NullOffset() + bit / 8)] >> (bit % 8)) & 1, 0) << fields;
    // The id handed to NewRecord is written into the image.
    EXPECT_EQ(layout.Id(rec.data()), 3);
  }
}

TEST(RecordLayout, ValuesRoundTripAndStringsAreCut) {
  // Stored sizes are given directly: S holds 11 bytes and keeps 10 characters, and W holds 8 bytes
  // and keeps 3 UTF-16 characters, one unit fewer than the bytes hold.
  TRecordLayout layout({{"S", TFieldType::ftString, 11}, {"I", TFieldType::ftInteger, 4},
                        {"B", TFieldType::ftBoolean, 2}, {"C", TFieldType::ftCurrency, 8},
                        {"D", TFieldType::ftDate, 8}, {"W", TFieldType::ftWideString, 8},
                        {"L", TFieldType::ftLargeint, 8}});
  auto rec = layout.NewRecord(7);
  for (int i = 0; i < layout.FieldCount(); ++i) EXPECT_TRUE(layout.IsNull(rec.data(), i));
  EXPECT_EQ(layout.Id(rec.data()), 7);
  layout.SetValue(rec.data(), 0, std::string("Credit Card Visa"));  // 16 characters into 10
  layout.SetValue(rec.data(), 1, int64_t{-5});
  layout.SetValue(rec.data(), 2, true);
  layout.SetValue(rec.data(), 3, 12.5);
  layout.SetValue(rec.data(), 4, TDateValue{738000});
  layout.SetValue(rec.data(), 5, std::u16string(u"abcdef"));  // room for 3
  layout.SetValue(rec.data(), 6, int64_t{1} << 40);
  // std::get throws if GetValue returns another alternative, so these lines also fix the type each
  // field reads back as: integers as int64_t, currency as double, dates as TDateValue.
  EXPECT_EQ(std::get<std::string>(layout.GetValue(rec.data(), 0)), "Credit Car");
  EXPECT_EQ(std::get<int64_t>(layout.GetValue(rec.data(), 1)), -5);
  EXPECT_EQ(std::get<bool>(layout.GetValue(rec.data(), 2)), true);
  EXPECT_EQ(std::get<double>(layout.GetValue(rec.data(), 3)), 12.5);
  EXPECT_EQ(std::get<TDateValue>(layout.GetValue(rec.data(), 4)).days, 738000);
  EXPECT_EQ(std::get<std::u16string>(layout.GetValue(rec.data(), 5)), u"abc");
  EXPECT_EQ(std::get<int64_t>(layout.GetValue(rec.data(), 6)), int64_t{1} << 40);
  // Passing monostate makes only that field null; the null state of the others is untouched.
  layout.SetValue(rec.data(), 1, std::monostate{});
  EXPECT_TRUE(layout.IsNull(rec.data(), 1));
  EXPECT_FALSE(layout.IsNull(rec.data(), 0));
  // A value of the wrong kind for a field is refused with ETarnError rather than converted.
  EXPECT_THROW(layout.SetValue(rec.data(), 4, std::string("x")), ETarnError);
}

// Records as written pass the plausibility check; one changed byte of what no writer makes fails.
struct DamageCase {
  // The name becomes the test's name suffix through the generator at the end of the instantiation.
  const char* name;
  std::function<void(const TRecordLayout&, std::vector<uint8_t>&)> damage;
};

// Stored sizes are set by hand rather than derived from declared sizes; S keeps 9 bytes and W 6.
TRecordLayout PlausibleLayout() {
  std::vector<TFieldInfo> f(7);
  f[0].name = "S"; f[0].type = TFieldType::ftString; f[0].storedSize = 9;
  f[1].name = "B"; f[1].type = TFieldType::ftBoolean; f[1].storedSize = 2;
  f[2].name = "D"; f[2].type = TFieldType::ftDate; f[2].storedSize = 8;
  f[3].name = "T"; f[3].type = TFieldType::ftTime; f[3].storedSize = 8;
  f[4].name = "C"; f[4].type = TFieldType::ftCurrency; f[4].storedSize = 8;
  f[5].name = "N"; f[5].type = TFieldType::ftInteger; f[5].storedSize = 4;
  f[6].name = "W"; f[6].type = TFieldType::ftWideString; f[6].storedSize = 6;
  return TRecordLayout(f);
}

// Every field but N gets a value, so each checked kind holds real data and the damage cases have
// one null field to write into.
std::vector<uint8_t> PlausibleRecord(const TRecordLayout& l) {
  auto rec = l.NewRecord(5);
  l.SetValue(rec.data(), 0, std::string("abc"));
  l.SetValue(rec.data(), 1, true);
  l.SetValue(rec.data(), 2, TDateValue{739000});
  l.SetValue(rec.data(), 3, TTimeValue{3600000});
  l.SetValue(rec.data(), 4, 1234.5678);
  // N stays null
  l.SetValue(rec.data(), 6, std::u16string(u"x"));
  return rec;
}

class Plausible : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Plausible, ADamagedRecordIsRefused) {
  TRecordLayout l = PlausibleLayout();
  auto rec = PlausibleRecord(l);
  // Asserted first, so a failing case comes from the damage and not from the starting record.
  ASSERT_TRUE(l.Plausible(rec.data(), true));
  GetParam().damage(l, rec);
  EXPECT_FALSE(l.Plausible(rec.data(), true));
}

// Copies the host-order bytes of v into the image, whatever the alignment of p.
void PutDouble(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

// With 7 fields only bits 0 to 6 of the first bitmap byte belong to fields, so 0x80 sets bit 7,
// which no field owns. "abc" ends with its terminator at byte 3, so byte 6 lies in the zero tail
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Plausible,
    ::testing::Values(
        DamageCase{"NullBitBeyondTheFields",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.NullOffset())] |= 0x80; }},
        DamageCase{"NullFieldNotZero",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.Field(5).offset)] = 1; }},
        DamageCase{"TrailerNotZero",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.CheckOffset()) + 3] = 7; }},
        DamageCase{"StringWithoutTerminator",
                   [](const TRecordLayout& l, auto& r) {
                     // Fills all 9 bytes of S, leaving no zero byte to end the string.
                     std::memset(r.data() + l.Field(0).offset, 'a', 9);
                   }},
        DamageCase{"BytesAfterTheTerminator",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.Field(0).offset) + 6] = 'z'; }},
        DamageCase{"BooleanTwo",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.Field(1).offset)] = 2; }},
        DamageCase{"DateBeyondYear9999",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.Field(2).offset) + 3] = 0x10; }},
        DamageCase{"DateUnusedBytes",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.Field(2).offset) + 5] = 1; }},
        DamageCase{"TimeBeyondMidnight",
                   [](const TRecordLayout& l, auto& r) { r[size_t(l.Field(3).offset) + 3] = 0x10; }},
        DamageCase{"CurrencyBetweenTenThousandths",
                   [](const TRecordLayout& l, auto& r) { PutDouble(r.data() + l.Field(4).offset, 1.23456789); }},
        DamageCase{"CurrencyBelowATenThousandth",
                   [](const TRecordLayout& l, auto& r) { PutDouble(r.data() + l.Field(4).offset, 1e-200); }},
        DamageCase{"CurrencyBeyondItsRange",
                   [](const TRecordLayout& l, auto& r) { PutDouble(r.data() + l.Field(4).offset, 8.2e18); }},
        DamageCase{"CurrencyNotANumber",
                   [](const TRecordLayout& l, auto& r) { PutDouble(r.data() + l.Field(4).offset, std::nan("")); }},
        DamageCase{"WideStringWithoutTerminator",
                   [](const TRecordLayout& l, auto& r) { std::memset(r.data() + l.Field(6).offset, 'w', 6); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The fresh all-null image from NewRecord must pass as well.
TEST(PlausibleValues, EveryValueAWriterMakesPasses) {
  TRecordLayout l = PlausibleLayout();
  auto rec = l.NewRecord(1);
  EXPECT_TRUE(l.Plausible(rec.data(), true));
  for (double amount : {0.0, -0.0, 0.0001, -0.0001, 0.1 + 0.2, 922337203685477.5807, -12345678.9999}) {
    // Rounding to a ten-thousandth, as a writer does. For example, 0.1 + 0.2 is
    // 0.30000000000000004 and is stored as 0.3, and -0.0 stays a negative zero.
    double stored = std::round(amount * 10000.0) / 10000.0;
    l.SetValue(rec.data(), 4, stored);
    EXPECT_TRUE(l.Plausible(rec.data(), true)) << amount;
  }
  // "exactly8" fills 8 of S's 9 bytes. A null field with non-zero bytes fails (the
  // NullFieldNotZero case), so this pass requires SetNull to clear the value's bytes.
  l.SetValue(rec.data(), 0, std::string("exactly8"));
  l.SetNull(rec.data(), 0, true);
  EXPECT_TRUE(l.Plausible(rec.data(), true));
  // Edge values: day 1, and 86399999 ms, the last millisecond before midnight (24 * 3600 * 1000 -
  // 1).
  l.SetValue(rec.data(), 2, TDateValue{1});
  l.SetValue(rec.data(), 3, TTimeValue{86399999});
  EXPECT_TRUE(l.Plausible(rec.data(), true));
}

}  // namespace
}  // namespace ll
