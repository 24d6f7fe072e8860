// The real ledgerlark program, killed with SIGKILL at random moments while its automation run
// enters invoices and payments through the windows, fifty times over the same books. After each
// kill the books load as the program loads them, the books check finds no error, and every
// invoice the run had logged as finished is there with its three lines and its payment of 10.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/books_check.h"
#include "app/data_module.h"
#include "app/invoices/stored_records.h"
#include "app/settings/app_settings.h"
#include "framework/store/control_store.h"
#include "tests/app/test_database.h"

namespace ll {
namespace {

constexpr int kKills = 50;
constexpr int kLinesPerInvoice = 3;
const Currency kPayment(10);

class ProgramKillTest : public ProgramFolderTest {
 protected:
  // The program and this test share a private options store (its tax settings and tips off).
  static void SetUpTestSuite() {
    static QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    ProgramFolderTest::SetUpTestSuite();
  }

  void SetUp() override {
    ProgramFolderTest::SetUp();
    program_ = dir_.filePath("ledgerlark");
    if (::link(LEDGERLARK_EXE, program_.toLocal8Bit().constData()) != 0) {
      ASSERT_TRUE(QFile::copy(LEDGERLARK_EXE, program_));
    }
    // The demonstration books; the set-up tool stores their tax settings.
    QProcess setup;
    setup.start(LEDGERLARK_SETUP, {dir_.path(), "--demo"});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().constData();
    TControlStore store;
    TAppSettings settings(store);
    ASSERT_TRUE(settings.HasTax());
    tax_ = settings.Tax();
    settings.SetTips(false);  // the tips box would wait for a user
  }

  // Starts the program's automation run and waits until it reports it is ready.
  void StartRun(QProcess& process, QByteArray& err) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(env);
    process.setProgram(program_);
    process.setArguments({"--automation", dir_.filePath("finished.log")});
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(ReadUntil(process, err, "automation: ready", 60000)) << err.constData();
  }

  // Reads standard error until it holds `text` (true), the program ends or `ms` pass.
  static bool ReadUntil(QProcess& process, QByteArray& seen, const char* text, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!(text && seen.contains(text)) && timer.elapsed() < ms) {
      process.waitForReadyRead(20);
      seen += process.readAllStandardError();
      if (process.state() == QProcess::NotRunning) break;
    }
    seen += process.readAllStandardError();
    return text && seen.contains(text);
  }

  std::vector<int> Finished() const {
    std::vector<int> numbers;
    std::ifstream in(dir_.filePath("finished.log").toStdString());
    for (int n; in >> n;) numbers.push_back(n);
    return numbers;
  }

  // The books as the program finds them at its next start.
  void ExpectBooksIntact(const std::vector<int>& finished) {
    TDataModule1 dm(nullptr, 0);
    ASSERT_TRUE(dm.LoadData()) << script_->MessageTexts().join(" | ").toStdString();
    TBooksCheckResult books = CheckBooks(TDataModule1::kDatabaseName, tax_);
    for (const TBooksFinding& f : books.findings) {
      if (f.kind == TBooksFinding::Kind::Error) ADD_FAILURE() << "books check: " << f.text;
    }
    for (int number : finished) {
      std::optional<TStoredPayment> stored = StoredPaymentOf(dm, number);
      ASSERT_TRUE(stored) << "invoice " << number << " is missing";
      EXPECT_EQ(StoredLineCount(dm, number), kLinesPerInvoice) << "invoice " << number;
      EXPECT_EQ(stored->paid, kPayment) << "invoice " << number;
    }
  }

  QString program_;
  TTaxSettings tax_;
};

TEST_F(ProgramKillTest, EveryFinishedInvoiceSurvivesFiftyKillsAndTheBooksStayClean) {
  std::mt19937 random(20261213);
  QElapsedTimer total;
  total.start();
  size_t finishedBefore = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    QProcess process;
    QByteArray err;
    StartRun(process, err);
    if (HasFatalFailure()) return;
    // A round takes about a second in a sanitizer build: most kills land inside one.
    const int delay = static_cast<int>(random() % 1500);
    ReadUntil(process, err, nullptr, delay);
    ASSERT_EQ(process.state(), QProcess::Running) << "the run ended by itself:\n" << err.constData();
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    ASSERT_TRUE(process.waitForFinished(10000));

    std::vector<int> finished = Finished();
    ASSERT_GE(finished.size(), finishedBefore);
    finishedBefore = finished.size();
    ExpectBooksIntact(finished);
    if (HasFailure()) break;
  }
  // Most runs finished invoices: the kills did not all land in the start-up.
  EXPECT_GE(finishedBefore, static_cast<size_t>(kKills / 10));
  std::printf("%d kills, %zu invoices finished, %.1f s\n", kKills, finishedBefore,
              total.elapsed() / 1000.0);
}

}  // namespace
}  // namespace ll
