/*
 * Plays a TSound by writing its generated wave file into a temporary folder on first use and
 * keeping one QSoundEffect per sound for later plays. Play checks Audible first, so a session with
 * no audio output neither writes files nor creates effects.
 */
#include "framework/widgets/qt_sound_player.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>

namespace ll {

TQtSoundPlayer::TQtSoundPlayer(QObject* parent) : QObject(parent) {}

TQtSoundPlayer::~TQtSoundPlayer() = default;

bool TQtSoundPlayer::Audible() const {
  if (!checked_) {
    // The answer is computed once and cached, which needs writing members from a const method.
    auto* self = const_cast<TQtSoundPlayer*>(this);
    self->checked_ = true;
    // Headless sessions (no audio output) stay silent without asking the back end for more.
    self->audible_ = !QMediaDevices::defaultAudioOutput().isNull();
  }
  return audible_;
}

QSoundEffect* TQtSoundPlayer::Effect(TSound sound) {
  auto index = static_cast<size_t>(sound);
  if (index >= effects_.size()) return nullptr;
  if (effects_[index]) return effects_[index];
  if (!folder_) {
    folder_ = std::make_unique<QTemporaryDir>();
    if (!folder_->isValid()) return nullptr;
  }
  QString path = folder_->filePath(QString::fromLatin1(SoundFileName(sound)));
  QFile file(path);
  // On a failed write nothing is cached, so the next Play of that sound tries again.
  if (!file.open(QIODevice::WriteOnly) || file.write(SoundWave(sound)) < 0) return nullptr;
  file.close();
  auto* effect = new QSoundEffect(this);
  effect->setSource(QUrl::fromLocalFile(path));
  effect->setVolume(0.6f);
  effects_[index] = effect;
  return effect;
}

void TQtSoundPlayer::Play(TSound sound) {
  if (!Audible()) return;
  if (QSoundEffect* effect = Effect(sound)) effect->play();
}

}  // namespace ll
