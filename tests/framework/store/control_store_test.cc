/*
 * Checks TControlStore against an INI file in a private temporary folder. Raw writes text straight
 * through QSettings so a test can plant any value, then a store opened on the same file reads it.
 * Flags read as true for any non-zero integer, possibly surrounded by spaces, and give the
 * caller's default for anything else; writes go to the Settings group as text and are read back by
 * a new store.
 */
#include "framework/store/control_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ll {
namespace {

class ControlStoreTest : public ::testing::Test {
 protected:
  QString File() const { return dir_.filePath("Ledgerlark.conf"); }
  // Writes a raw text under the key, as another program or an older version might have.
  void Raw(const QString& key, const QString& text) {
    // This QSettings is destroyed at the end of Raw, which writes the value to the file before the
    // store under test opens it.
    QSettings settings(File(), QSettings::IniFormat);
    settings.setValue("Settings/" + key, text);
  }
  QTemporaryDir dir_;
};

struct FlagCase {
  // Each case plants `stored` (or nothing), reads with `defaultValue` and expects `expected`.
  const char* stored;  // nullptr: no value
  bool defaultValue;
  bool expected;
};

class FlagReadTest : public ControlStoreTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagReadTest, NonZeroIntegersAreTrueAndAnythingElseGivesTheDefault) {
  if (GetParam().stored) Raw("Tips", GetParam().stored);
  TControlStore store(File());
  EXPECT_EQ(store.ReadBool("Tips", GetParam().defaultValue), GetParam().expected);
}

// For example " 0 " with default true reads false, so spaces are trimmed before parsing, while
// "yes" and "" fall back to the default. The name generator yields Case0 to Case9.
INSTANTIATE_TEST_SUITE_P(
    Texts, FlagReadTest,
    ::testing::Values(FlagCase{nullptr, true, true}, FlagCase{nullptr, false, false},
                      FlagCase{"1", false, true}, FlagCase{"0", true, false},
                      FlagCase{"-1", false, true}, FlagCase{"7", false, true},
                      FlagCase{"yes", true, true}, FlagCase{"yes", false, false},
                      FlagCase{"", true, true}, FlagCase{" 0 ", true, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ControlStoreTest, ValuesAreTextInTheSettingsGroupAndSurviveReopening) {
  {
    TControlStore store(File());
    store.WriteBool("Tips", false);
    store.WriteString("SMTPServer", "mail.example.com");
    store.WriteString("TAX_Rate", "12.5");
  }
  QSettings raw(File(), QSettings::IniFormat);
  // A false flag is stored as the text "0".
  EXPECT_EQ(raw.value("Settings/Tips").toString(), "0");
  EXPECT_EQ(raw.value("Settings/SMTPServer").toString(), "mail.example.com");
  TControlStore again(File());
  EXPECT_FALSE(again.ReadBool("Tips", true));
  EXPECT_DOUBLE_EQ(again.ReadFloat("TAX_Rate", 0), 12.5);
  // A key that was never written returns the given default unchanged.
  EXPECT_EQ(again.ReadString("EMailName", "ERROR"), "ERROR");
  EXPECT_TRUE(again.Contains("SMTPServer"));
  EXPECT_FALSE(again.Contains("EMailName"));
}

}  // namespace
}  // namespace ll
