/*
 * Checks the scripted dialog service that tests install in place of real dialogs. Questions take
 * answers from a queue, and input and file dialogs take them from queues of their own. Unanswered
 * questions get a cautious answer and are flagged, and every shown dialog is logged. The tests
 * also check how ShowException words its error boxes, and that exceptions thrown from event
 * handlers reach the box while the event loop keeps running.
 */
#include "framework/core/exceptions.h"
#include "framework/dialogs/dialog_service.h"
#include "framework/dialogs/exception_catching_application.h"
#include "framework/dialogs/scripted_dialog_service.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ll {
namespace {

class DialogServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "dialogs_test";
    static char* argv[] = {name, nullptr};
    // The application is made only when none exists yet. The exception-catching kind is what lets
    // the last test's throwing timers reach the error box.
    if (!QApplication::instance()) app_ = new TExceptionCatchingApplication(argc, argv);
  }
  void SetUp() override {
    auto scripted = std::make_unique<TScriptedDialogService>();
    script_ = scripted.get();
    // Each test gets an empty service, and script_ stays valid until TearDown removes it.
    SetDialogService(std::move(scripted));
  }
  void TearDown() override { SetDialogService(nullptr); }

  static inline QApplication* app_ = nullptr;
  TScriptedDialogService* script_ = nullptr;
};

TEST_F(DialogServiceTest, AnswersComeFromTheQueueInOrderAndOkBoxesTakeNone) {
  // Only Confirm consumes answers, because ShowMessage and Warning take none. So mrNo goes to
  // "First?" and mrYes to "Second?", and the log keeps all four texts in call order.
  script_->AnswerMessage(mrNo);
  script_->AnswerMessage(mrYes);
  Dialogs().ShowMessage("Saved");
  EXPECT_EQ(Dialogs().Confirm("First?", mbYesNo), mrNo);
  Dialogs().Warning("Careful");
  EXPECT_EQ(Dialogs().Confirm("Second?", mbYesNo), mrYes);
  EXPECT_EQ(script_->MessageTexts(), (QStringList{"Saved", "First?", "Careful", "Second?"}));
  EXPECT_EQ(script_->Shown()[2].type, TMsgDlgType::mtWarning);
  EXPECT_EQ(script_->Shown()[1].buttons, mbYesNo);
  EXPECT_FALSE(script_->HadUnansweredQuestion());
  EXPECT_EQ(script_->PendingAnswers(), 0u);
}

struct UnansweredCase {
  TMsgDlgButtons buttons;
  int expected;
};

class UnansweredQuestionTest : public DialogServiceTest,
                               public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredQuestionTest, GetsTheCautiousAnswerAndIsFlagged) {
  // With nothing queued the answer is the cautious one. mbYesNo gives mrNo, any set containing
  // Cancel gives mrCancel, and mbOK | mbRetry gives mrOk.
  EXPECT_EQ(Dialogs().MessageDlg("Delete everything?", TMsgDlgType::mtConfirmation,
                                 GetParam().buttons),
            GetParam().expected);
  EXPECT_TRUE(script_->HadUnansweredQuestion());
}

// Test names come from the numeric value of the button set, which differs across the four cases.
INSTANTIATE_TEST_SUITE_P(Buttons, UnansweredQuestionTest,
                         ::testing::Values(UnansweredCase{mbYesNo, mrNo},
                                           UnansweredCase{mbOKCancel, mrCancel},
                                           UnansweredCase{mbYesNoCancel, mrCancel},
                                           UnansweredCase{mbOK | mbRetry, mrOk}),
                         [](const auto& info) { return "Buttons" + std::to_string(info.param.buttons); });

TEST_F(DialogServiceTest, InputAndFileDialogsHaveTheirOwnQueues) {
  // One file answer and two input answers are queued, the second input answer being a cancel. Each
  // queue is drained on its own.
  script_->AnswerFile(QString("/tmp/x.qxb"));
  script_->AnswerInput(QString("42"));
  script_->AnswerInput(std::nullopt);
  EXPECT_EQ(Dialogs().InputQuery("Number", "Enter number", "1"), QString("42"));
  // A cancelled InputBox returns its default text.
  EXPECT_EQ(Dialogs().InputBox("Number", "Enter number", "7"), QString("7"));  // cancelled
  TFileDialogRequest request;
  request.title = "Backup";
  EXPECT_EQ(Dialogs().FileDialog(request), QString("/tmp/x.qxb"));
  // The file queue is empty now, so the dialog gets no answer and is logged as unanswered.
  EXPECT_EQ(Dialogs().FileDialog(request), std::nullopt);
  ASSERT_EQ(script_->Shown().size(), 4u);
  EXPECT_EQ(script_->Shown()[0].kind, TShownDialog::Kind::Input);
  EXPECT_EQ(script_->Shown()[0].text, "Enter number");
  EXPECT_EQ(script_->Shown()[3].kind, TShownDialog::Kind::File);
  EXPECT_TRUE(script_->Shown()[2].answered);
  EXPECT_FALSE(script_->Shown()[3].answered);
  // Input and file dialogs appear in Shown but not among the message texts.
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
}

struct ErrorBoxCase {
  const char* message;
  const char* shown;
};

class DefaultErrorBoxTest : public DialogServiceTest,
                            public ::testing::WithParamInterface<ErrorBoxCase> {};

TEST_P(DefaultErrorBoxTest, ShowsTheMessageWithItsClosingStop) {
  // The cases show a full stop added unless the text already ends in '.' or '!'.
  EXPECT_TRUE(ShowException(std::make_exception_ptr(Exception(GetParam().message))));
  ASSERT_EQ(script_->Shown().size(), 1u);
  EXPECT_EQ(script_->Shown()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(script_->Shown()[0].text, QString(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DefaultErrorBoxTest,
    ::testing::Values(ErrorBoxCase{"Field 'Customer' must have a value",
                                   "Field 'Customer' must have a value."},
                      ErrorBoxCase{"APPLICATION DATA LOAD ERROR DETECTED!",
                                   "APPLICATION DATA LOAD ERROR DETECTED!"},
                      ErrorBoxCase{"Unique index name = \"InvoiceIndex\".",
                                   "Unique index name = \"InvoiceIndex\"."},
                      ErrorBoxCase{"Native error: 01084", "Native error: 01084."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DialogServiceTest, SilentAbortShowsNothing) {
  // EAbort and a null exception pointer are silent: ShowException returns false and logs nothing.
  EXPECT_FALSE(ShowException(std::make_exception_ptr(EAbort())));
  EXPECT_FALSE(ShowException(nullptr));
  EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(DialogServiceTest, ExceptionsLeavingEventHandlersReachTheErrorBoxAndTheLoopGoesOn) {
  bool ranAfter = false;
  // Both zero-delay timers throw before the 5 ms timer quits the loop, so reaching it proves the
  // loop survived. The abort shows nothing, and the runtime error's text gains its full stop.
  QTimer::singleShot(0, [] { throw std::runtime_error("Disk full"); });
  QTimer::singleShot(0, [] { throw EAbort(); });
  QTimer::singleShot(5, [&] {
    ranAfter = true;
    QApplication::quit();
  });
  QApplication::exec();
  EXPECT_TRUE(ranAfter);
  EXPECT_EQ(script_->MessageTexts(), QStringList{"Disk full."});
}

}  // namespace
}  // namespace ll
