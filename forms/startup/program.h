// The program from start to end: single instance, main window, splash, data load, the other
// windows, the stored options, the message loop and the shutdown.
//
// Start-up order: the application's title; the main window, whose application manager ends a
// second copy at once (exit code 0, before the database is touched); the splash window; the
// data module with its data load; every other window once; then the main window is shown, the
// stored options applied (tips shown when on) and the message loop runs. A failed data load
// shows its message and ends the program without showing the main window (exit code 1).
// SIGTERM, SIGINT and the end of the desktop session end the program at once, without the
// question and without compaction.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace ll {

class TControlStore;
class TfrmMain;

struct TProgramOptions {
  // Name of the single-instance socket; empty: one per user and program folder.
  QString instanceName;
  // Each of the two fixed waits of the data load.
  int loadWaitMs = 2000;
  // Where the options live; empty: the user's own store.
  std::shared_ptr<TControlStore> store;
  // Called with the main window after the options were applied, just before the message loop
  // runs (tests schedule their steps here).
  std::function<void(TfrmMain&)> onRunning;
  // Makes new books when a first run finds no database file (the user chooses empty or
  // demonstration books); empty: a missing database is a load error.
  std::function<void(const std::string& file, bool demo)> newBooksMaker;
};

// Runs the program in the existing QApplication; returns the exit code.
int RunLedgerlark(const TProgramOptions& options);

// Routes SIGTERM and SIGINT to `handler`, which then runs on the user-interface thread.
void InstallTerminationSignals(std::function<void()> handler);

}  // namespace ll
