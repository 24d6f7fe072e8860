// TShutdownRunner: the end of the program. Closing the main window asks "Close down and exit
// Ledgerlark application?"; on Yes the data module closes and compacts the database behind the
// processing window captioned "Compacting DataBase..", and the program is asked to terminate,
// also when the compaction failed (its message is shown) or raised (the error is shown). The end
// of the desktop session or a termination signal ends at once: the database is closed, without
// the question and without compaction.
#pragma once

namespace ll {

class TDataModule1;
class TStartupView;

class TShutdownRunner {
 public:
  static constexpr const char* kCloseQuestion = "Close down and exit Ledgerlark application?";
  static constexpr const char* kCompactCaption = "Compacting DataBase..";

  explicit TShutdownRunner(TStartupView& view) : view_(view) {}

  void SetDataModule(TDataModule1* dataModule) { dataModule_ = dataModule; }
  // The closing question and the shutdown; false when the user keeps the program running.
  bool Run();
  // The end of the session: at once, without the question and without compaction.
  void EndAtOnce();
  // Whether the program is ending (the main window may then close without asking).
  bool Ending() const { return ending_; }

 private:
  TStartupView& view_;
  TDataModule1* dataModule_ = nullptr;
  bool ending_ = false;
};

}  // namespace ll
