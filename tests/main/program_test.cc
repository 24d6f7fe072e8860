// The real ledgerlark program, started as users start it: two copies, termination signals.
// Each test runs the program from a private folder (its AppDir, which also names its
// single-instance socket) with private settings, so tests never meet each other.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(appDir_.isValid());
    program_ = appDir_.filePath("ledgerlark");
    // A hard link keeps the copy cheap; the program's folder is where the link lives.
    if (::link(LEDGERLARK_EXE, program_.toLocal8Bit().constData()) != 0) {
      ASSERT_TRUE(QFile::copy(LEDGERLARK_EXE, program_));
    }
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config_.path());
    env.insert("QT_LOGGING_RULES", "ledgerlark.instance.info=true");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
  }

  void Start(QProcess& process) {
    process.setProcessEnvironment(Environment());
    process.setProgram(program_);
    process.setWorkingDirectory(QDir::tempPath());
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Reads standard error until it holds `text` or `ms` pass.
  static bool WaitForOutput(QProcess& process, QByteArray& seen, const char* text, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!seen.contains(text) && timer.elapsed() < ms) {
      process.waitForReadyRead(100);
      seen += process.readAllStandardError();
      if (process.state() == QProcess::NotRunning) {
        seen += process.readAllStandardError();
        break;
      }
    }
    return seen.contains(text);
  }

  QTemporaryDir appDir_{QString(LL_BINARY_DIR) + "/ledgerlark-XXXXXX"};
  QTemporaryDir config_;
  QString program_;
};

TEST_F(ProgramTest, ASecondStartBringsTheFirstForwardAndEndsWithZero) {
  QProcess first;
  Start(first);
  QByteArray firstErr;
  // The first copy serves its socket and stays (showing its start-up message).
  ASSERT_TRUE(WaitForOutput(first, firstErr, "serving", 30000)) << firstErr.constData();

  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  QByteArray secondErr = second.readAllStandardError();
  EXPECT_TRUE(secondErr.contains("another copy runs; asked it to come forward")) << secondErr.constData();
  EXPECT_TRUE(WaitForOutput(first, firstErr, "brought forward by another start", 10000))
      << firstErr.constData();
  EXPECT_EQ(first.state(), QProcess::Running);

  // A termination signal ends the first copy at once, whatever it is showing.
  ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
  EXPECT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
}

TEST_F(ProgramTest, AfterTheFirstCopyEndsANewStartRunsNormally) {
  {
    QProcess first;
    Start(first);
    QByteArray err;
    ASSERT_TRUE(WaitForOutput(first, err, "serving", 30000)) << err.constData();
    first.kill();  // no chance to clean up: its lock and socket stay behind
    first.waitForFinished(10000);
  }
  QProcess next;
  Start(next);
  QByteArray err;
  EXPECT_TRUE(WaitForOutput(next, err, "serving", 30000)) << err.constData();
  ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
  EXPECT_TRUE(next.waitForFinished(20000));
}

}  // namespace
