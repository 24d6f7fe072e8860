// TQtSoundPlayer: the main window's sound holder. Plays the eight generated sounds through Qt
// Multimedia. The wave files are written once into a private temporary folder (the sound
// effects read from files); with no audio output device, or when the files cannot be written,
// it plays nothing and reports nothing.
#pragma once

#include <QObject>

#include <array>
#include <memory>

#include "framework/widgets/sound_player.h"
#include "framework/widgets/sound_waves.h"

class QSoundEffect;
class QTemporaryDir;

namespace ll {

class TQtSoundPlayer : public QObject, public TSoundPlayer {
  Q_OBJECT
 public:
  explicit TQtSoundPlayer(QObject* parent = nullptr);
  ~TQtSoundPlayer() override;

  void Play(TSound sound) override;
  // Whether an audio output exists, so sounds are heard.
  bool Audible() const;

 private:
  QSoundEffect* Effect(TSound sound);

  bool checked_ = false;
  bool audible_ = false;
  std::unique_ptr<QTemporaryDir> folder_;
  std::array<QSoundEffect*, kSoundCount> effects_{};
};

}  // namespace ll
