// Stored controls and the privacy of the store's file.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/store/control_store.h"
#include "framework/store/stored_control.h"

namespace ll {
namespace {

// Returns the file's permission bits from stat, masked to 0777 (0644 for owner read-write and
// others read), or -1 if stat fails.
int Mode(const QString& file) {
  struct stat st {};
  return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

class StoredControlTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  // dir_ is declared before store_, so the folder exists when the store is built; the store's file
  // lies in a "sub" folder that does not exist yet.
  TControlStore store_{dir_.filePath("sub/settings.ini")};
  QString text_ = QStringLiteral("design");
  // The getter and setter lambdas read and write text_, so a test sees what the control would show
  // and sets what it would hold.
  TStoredControl Control(TStoredControl::Kind kind) {
    return TStoredControl(store_, "Key", kind, [this] { return text_; },
                          [this](const QString& t) { text_ = t; });
  }
};

TEST_F(StoredControlTest, AMissingValueKeepsTheDesignTextAndTheFirstShutdownStoresIt) {
  TStoredControl edit = Control(TStoredControl::Kind::Edit);
  edit.Load();
  EXPECT_EQ(text_, "design");
  EXPECT_FALSE(store_.Contains("Key"));
  // Destroying writes the control's text, including a design text that was never stored.
  edit.Destroying();
  EXPECT_EQ(store_.ReadString("Key", ""), "design");
}

TEST_F(StoredControlTest, AStoredValueIsTakenAndEveryChangeIsWritten) {
  store_.WriteString("Key", "stored");
  TStoredControl edit = Control(TStoredControl::Kind::Edit);
  edit.Load();
  EXPECT_EQ(text_, "stored");
  for (const char* typed : {"s", "se", "sec"}) {
    text_ = typed;
    // Each Changed call writes the current text at once, so after every keystroke the store holds
    // it.
    edit.Changed();
    EXPECT_EQ(store_.ReadString("Key", ""), typed);
  }
}

TEST_F(StoredControlTest, AMemoIsStoredWithCrLfBetweenLines) {
  TStoredControl memo = Control(TStoredControl::Kind::Memo);
  text_ = "one\ntwo\n\nthree";
  // Line breaks become CR LF when written and plain LF again on Load; the empty line is kept.
  memo.Changed();
  EXPECT_EQ(store_.ReadString("Key", ""), "one\r\ntwo\r\n\r\nthree");
  text_.clear();
  memo.Load();
  EXPECT_EQ(text_, "one\ntwo\n\nthree");
}

TEST_F(StoredControlTest, AListSelectsTheEntryIgnoringCaseAndIsNotWrittenAtShutdown) {
  QStringList items{"dd/MM/yyyy", "M/d/yy"};
  // The match is on the whole entry ignoring case; "yyyy" is only part of entry 0, so it gives -1.
  EXPECT_EQ(TStoredControl::MatchingEntry(items, "m/D/YY"), 1);
  EXPECT_EQ(TStoredControl::MatchingEntry(items, "yyyy"), -1);
  TStoredControl list = Control(TStoredControl::Kind::List);
  // A List control writes nothing at shutdown, so the key stays absent.
  list.Destroying();
  EXPECT_FALSE(store_.Contains("Key"));
}

TEST_F(StoredControlTest, TheStoreFileIsReadableByItsOwnerOnly) {
  // The first write creates the file with mode 0600.
  store_.WriteString("SMTPUserPass", "secret");
  EXPECT_EQ(Mode(store_.FileName()), 0600);
  // A file made readable by others before is narrowed by the next write.
  QFile::setPermissions(store_.FileName(), kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
  // This assert confirms the widening took effect, so the later 0600 shows the write narrowed it.
  ASSERT_EQ(Mode(store_.FileName()), 0644);
  store_.WriteString("SMTPUserPass", "secret2");
  EXPECT_EQ(Mode(store_.FileName()), 0600);
  EXPECT_EQ(store_.ReadString("SMTPUserPass", ""), "secret2");
}

}  // namespace
}  // namespace ll
