// Runs the real ledgerlark-setup program, as a user would before the first start, with the
// settings store in a folder of the test's own.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace ll {

// Writes `folder`/Database.qdb with `arguments` (after the folder); the demonstration books are
// placed around 16 March 2026 so every run gives the same ones. Returns the program's output.
inline QString RunSetupProgram(const QString& folder, const QStringList& arguments,
                               const QString& configHome) {
  QProcess setup;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
  setup.setProcessEnvironment(env);
  setup.start(QStringLiteral(LL_SETUP_PROGRAM), QStringList{folder, QStringLiteral("--force")} + arguments);
  EXPECT_TRUE(setup.waitForFinished(120000));
  EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
  return QString::fromLocal8Bit(setup.readAllStandardOutput());
}

}  // namespace ll
