// The typed settings over the control store: defaults, stored forms, and values that are not
// what they should be.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/settings/app_settings.h"
#include "app/tax_settings.h"
#include "framework/core/format_settings.h"

namespace ll {
namespace {

class AppSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetFormats();
    SetTaxRate(0);
    SetTaxInclusive(false);
  }
  // The declaration order matters: dir_ is built before store_ and store_ before settings_, since
  // each is made from the one above it.
  QTemporaryDir dir_;
  TControlStore store_{dir_.filePath("settings.ini")};
  TAppSettings settings_{store_};
};

TEST_F(AppSettingsTest, AnEmptyStoreGivesTheDefaults) {
  // A missing key reads as its default, not as empty or zero. The default e-mail message keeps its
  // CR LF line breaks.
  TTaxSettings tax = settings_.Tax();
  EXPECT_EQ(tax.rate, 0);
  EXPECT_TRUE(tax.inclusive);
  EXPECT_FALSE(settings_.HasTax());
  EXPECT_TRUE(settings_.UseMapi());
  EXPECT_TRUE(settings_.Tips());
  EXPECT_EQ(settings_.DateFormat(), "dd/MM/yyyy");
  EXPECT_EQ(settings_.Text(settings_keys::kEMailName), "Corvalen Sales");
  EXPECT_EQ(settings_.Text(settings_keys::kEMailSubject), "Copy of Invoice Attached SMTP");
  EXPECT_EQ(settings_.Text(settings_keys::kSmtpUserPass), "");
  EXPECT_TRUE(settings_.Text(settings_keys::kEMailMessage)
                  .startsWith("ATTACHED IS INVOICE IN ADOBE ACROBAT PDF FILE \r\nFORMAT\r\n\r\n"));
}

// One stored key and a value that reading must reject.
struct GarbageCase {
  const char* key;
  const char* stored;
};

class GarbageTest : public AppSettingsTest, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(GarbageTest, GivesTheDefault) {
  // Only one key is bad in each case, yet every typed value is checked against its default, so a
  // bad value in one key must not disturb the others.
  store_.WriteString(GetParam().key, GetParam().stored);
  TTaxSettings tax = settings_.Tax();
  EXPECT_EQ(tax.rate, 0);
  EXPECT_TRUE(tax.inclusive);
  EXPECT_TRUE(settings_.UseMapi());
  EXPECT_TRUE(settings_.Tips());
  EXPECT_EQ(settings_.DateFormat(), "dd/MM/yyyy");
}

// The rates are non-numbers, malformed, below 0, above 100 or beyond double range. The flags use
// words or fractions rather than the stored "0" and "-1". The pattern is not one of the accepted
// ones.
INSTANTIATE_TEST_SUITE_P(
    Values, GarbageTest,
    ::testing::Values(GarbageCase{"TAX_Rate", "ten"}, GarbageCase{"TAX_Rate", "1.2.3"},
                      GarbageCase{"TAX_Rate", "12,5.0"}, GarbageCase{"TAX_Rate", "-5"},
                      GarbageCase{"TAX_Rate", "150"}, GarbageCase{"TAX_Rate", "nan"},
                      GarbageCase{"TAX_Rate", "1e999"}, GarbageCase{"TAX_Inclusive", "yes"},
                      GarbageCase{"TAX_Inclusive", ""}, GarbageCase{"UseMAPI", "true"},
                      GarbageCase{"Tips", "1.5"}, GarbageCase{"DateFormatOption", "yyyy-MM-dd"}));

TEST_F(AppSettingsTest, TheRateIsReadWithEitherSeparatorAndWrittenWithTheProcessOne) {
  // Reading accepts either separator and surrounding spaces, whatever the process's separator is.
  // Writing uses the process's DecimalSeparator, writes a whole rate with no decimals ("10"), and
  // writes inclusive as "-1" for true and "0" for false.
  for (char separator : {'.', ','}) {
    Formats().DecimalSeparator = separator;
    for (const char* stored : {"12.5", "12,5", " 12.5 "}) {
      store_.WriteString("TAX_Rate", stored);
      EXPECT_EQ(settings_.Tax().rate, 12.5) << stored << " under " << separator;
    }
    settings_.SetTax(TTaxSettings{12.5, false});
    EXPECT_EQ(store_.ReadString("TAX_Rate", ""), separator == '.' ? "12.5" : "12,5");
    EXPECT_EQ(store_.ReadString("TAX_Inclusive", ""), "0");
    settings_.SetTax(TTaxSettings{10, true});
    EXPECT_EQ(store_.ReadString("TAX_Rate", ""), "10");
    EXPECT_EQ(store_.ReadString("TAX_Inclusive", ""), "-1");
    EXPECT_TRUE(settings_.Tax().inclusive);
  }
}

TEST_F(AppSettingsTest, TheTaxDialogsOkSetsTheProcessValuesAndTheStoreAndStartUpReadsThem) {
  // ApplyTaxSettings sets both the process values and the store. Clearing the process values and
  // then loading shows that the store alone brings them back.
  ApplyTaxSettings(settings_, TTaxSettings{15, false});
  EXPECT_EQ(TaxRate(), 15);
  EXPECT_FALSE(TaxInclusive());
  SetTaxRate(0);
  SetTaxInclusive(true);
  LoadTaxSettings(settings_);
  EXPECT_EQ(TaxRate(), 15);
  EXPECT_FALSE(TaxInclusive());
}

TEST_F(AppSettingsTest, FlagsAndTheDatePatternRoundTrip) {
  settings_.SetUseMapi(false);
  settings_.SetTips(false);
  // The text read back is the accepted pattern's own spelling, not the one given.
  settings_.SetDateFormat("m/d/YY");
  EXPECT_EQ(store_.ReadString("UseMAPI", ""), "0");
  EXPECT_FALSE(settings_.UseMapi());
  EXPECT_FALSE(settings_.Tips());
  EXPECT_EQ(settings_.DateFormat(), "M/d/yy");  // matched ignoring case
}

}  // namespace
}  // namespace ll
