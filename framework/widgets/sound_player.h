// The program's short sounds, played by their index. Windows are handed a player in their
// constructor and call Play; the main window's player plays the generated wave sounds through
// the audio device and stays silent without one. Tests hand windows a recording player.
#pragma once

#include <vector>

namespace ll {

enum class TSound : int {
  Start = 0,
  Click = 1,
  CancelAction = 2,  // an invoice is deleted
  ErrorBeep = 3,     // a payment exceeds the amount due
  Reminder = 4,      // reminders are due; a batch print run starts
  MsgType = 5,       // a key press in the invoice search boxes
  MsgBell = 6,       // a payment is saved
  Update = 7,
};

class TSoundPlayer {
 public:
  virtual ~TSoundPlayer() = default;
  virtual void Play(TSound sound) = 0;
};

// Plays nothing; remembers what it was asked to play (for tests and for tools without windows).
class TRecordingSoundPlayer : public TSoundPlayer {
 public:
  void Play(TSound sound) override { played.push_back(sound); }
  std::vector<TSound> played;
};

}  // namespace ll
