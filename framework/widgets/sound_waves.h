// The program's eight short sounds, made here as wave data (16-bit mono PCM, 22,050 samples a
// second): tones, chirps and bells computed from sine waves, each with a short fade at both ends
// so it starts and stops without a click. Nothing is read from a file.
#pragma once

#include <QByteArray>

#include "framework/widgets/sound_player.h"

namespace ll {

inline constexpr int kSoundSampleRate = 22050;
inline constexpr int kSoundCount = 8;

// The file name each sound goes by ("Start.wav", "Click.wav", ...).
const char* SoundFileName(TSound sound);
// A complete RIFF/WAVE file of the sound.
QByteArray SoundWave(TSound sound);

}  // namespace ll
