// A start without any database file: no empty file is left behind, and a first run makes the
// books the user chooses.
#include <QFile>
#include <gtest/gtest.h>

#include "app/application_state.h"
#include "app/data_module.h"
#include "engine/sql/sql_engine.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

constexpr const char* kLoadError = "APPLICATION DATA LOAD ERROR DETECTED!";

class FirstRunTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    sql::InstallSqlEngine();
  }
  QString DatabaseFile() const { return dir_.filePath("Database.qdb"); }
  // A maker that writes empty current books and remembers what it was asked for.
  TNewBooksMaker Maker() {
    // Records the file and demo flag and counts calls, but always writes empty 4.0.3 books into
    // the test folder, whatever demo says.
    return [this](const std::string& file, bool demo) {
      madeFile_ = file;
      madeDemo_ = demo;
      ++made_;
      MakeTestDatabase(dir_.path(), "4.0.3");
    };
  }
  std::string madeFile_;
  bool madeDemo_ = false;
  int made_ = 0;
};

TEST_F(FirstRunTest, WithoutAMakerTheLoadErrorIsShownAndNoFileIsLeft) {
  TDataModule1 dm(nullptr, 1);
  EXPECT_FALSE(dm.LoadData());
  EXPECT_EQ(script_->MessageTexts(), QStringList{kLoadError});
  EXPECT_TRUE(TerminateRequested());
  // With no maker there is no question: the load fails at once and creates no file.
  EXPECT_FALSE(QFile::exists(DatabaseFile()));
}

TEST_F(FirstRunTest, DecliningEndsWithTheLoadErrorAndLeavesNoFile) {
  TDataModule1 dm(nullptr, 1);
  dm.SetNewBooksMaker(Maker());
  script_->AnswerMessage(mrCancel);
  EXPECT_FALSE(dm.LoadData());
  ASSERT_EQ(script_->MessageTexts().size(), 2);
  // The first-run question offers Yes, No and Cancel; Cancel calls no maker.
  EXPECT_EQ(script_->Shown()[0].buttons, mbYesNoCancel);
  EXPECT_EQ(script_->MessageTexts()[1], kLoadError);
  EXPECT_EQ(made_, 0);
  EXPECT_FALSE(QFile::exists(DatabaseFile()));
}

TEST_F(FirstRunTest, YesMakesEmptyBooksAndNoTheDemonstrationOnesThenTheyLoad) {
  for (int answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer);
    // Each round starts without a file and with an empty message log.
    QFile::remove(DatabaseFile());
    script_->ClearLog();
    TDataModule1 dm(nullptr, 1);
    dm.SetNewBooksMaker(Maker());
    script_->AnswerMessage(answer);
    EXPECT_TRUE(dm.LoadData());
    EXPECT_EQ(script_->MessageTexts().size(), 1);  // the question only
    EXPECT_EQ(madeFile_, DatabaseFile().toStdString());
    // Yes asks for empty books, No for demonstration ones.
    EXPECT_EQ(madeDemo_, answer == mrNo);
    EXPECT_TRUE(dm.tblInvoice->Active());
    // Closes the database before the next round removes the file.
    dm.CloseDatabase();
  }
}

TEST_F(FirstRunTest, ADatabaseThatExistsButCannotBeLoadedGetsTheLoadErrorAndStays) {
  {
    QFile f(DatabaseFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An existing but unreadable file is not a first run: no question, no maker, and the file
    // keeps its 4096 bytes.
    f.write(QByteArray(4096, 'x'));
  }
  TDataModule1 dm(nullptr, 1);
  dm.SetNewBooksMaker(Maker());
  EXPECT_FALSE(dm.LoadData());
  EXPECT_EQ(script_->MessageTexts(), QStringList{kLoadError});
  EXPECT_EQ(made_, 0);
  EXPECT_EQ(QFile(DatabaseFile()).size(), 4096);
}

}  // namespace
}  // namespace ll
