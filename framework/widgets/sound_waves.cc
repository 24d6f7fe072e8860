#include "framework/widgets/sound_waves.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ll {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFadeSeconds = 0.005;

// One piece of a sound: a tone gliding from `from` to `to` Hz over `seconds`, with `decay` the
// rate of an exponential fade (0: level), `overtone` the share of the second harmonic, and
// `level` the loudness from 0 to 1. A piece with `from` 0 is silence.
struct Piece {
  double seconds;
  double from;
  double to;
  double decay = 0;
  double overtone = 0;
  double level = 0.5;
};

void Render(const Piece& piece, std::vector<double>& out) {
  int count = static_cast<int>(piece.seconds * kSoundSampleRate);
  int fade = std::max(1, static_cast<int>(kFadeSeconds * kSoundSampleRate));
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kSoundSampleRate;
    if (piece.from <= 0) {
      out.push_back(0);
      continue;
    }
    double frequency = piece.from + (piece.to - piece.from) * (static_cast<double>(i) / count);
    phase += 2 * kPi * frequency / kSoundSampleRate;
    double value = std::sin(phase) + piece.overtone * std::sin(2 * phase);
    value /= 1 + piece.overtone;
    double envelope = piece.level * std::exp(-piece.decay * t);
    // Fades at both ends keep the speaker from clicking.
    envelope *= std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(count - i) / fade});
    out.push_back(value * envelope);
  }
}

std::vector<Piece> Recipe(TSound sound) {
  switch (sound) {
    case TSound::Start:  // a rising major triad
      return {{0.12, 523.25, 523.25, 3, 0.3}, {0.12, 659.25, 659.25, 3, 0.3},
              {0.25, 783.99, 783.99, 5, 0.3}};
    case TSound::Click:
      return {{0.015, 2000, 1500, 200, 0, 0.6}};
    case TSound::CancelAction:  // a falling chirp
      return {{0.25, 800, 300, 4, 0.2}};
    case TSound::ErrorBeep:  // two low buzzes
      return {{0.14, 220, 220, 0, 0.8, 0.45}, {0.06, 0, 0}, {0.14, 220, 220, 0, 0.8, 0.45}};
    case TSound::Reminder:  // a bell struck twice
      return {{0.3, 880, 880, 8, 0.5}, {0.3, 880, 880, 6, 0.5}};
    case TSound::MsgType:  // a short tick
      return {{0.02, 3000, 2600, 150, 0, 0.35}};
    case TSound::MsgBell:  // one clear bell
      return {{0.4, 1046.5, 1046.5, 7, 0.4}};
    case TSound::Update:  // a rising chirp
      return {{0.3, 400, 1200, 2, 0.2}};
  }
  return {};
}

void PutLe16(QByteArray& bytes, quint16 value) {
  char b[2];
  qToLittleEndian(value, b);
  bytes.append(b, 2);
}

void PutLe32(QByteArray& bytes, quint32 value) {
  char b[4];
  qToLittleEndian(value, b);
  bytes.append(b, 4);
}

}  // namespace

const char* SoundFileName(TSound sound) {
  switch (sound) {
    case TSound::Start: return "Start.wav";
    case TSound::Click: return "Click.wav";
    case TSound::CancelAction: return "CancelAction.wav";
    case TSound::ErrorBeep: return "ErrorBeep.wav";
    case TSound::Reminder: return "Reminder.wav";
    case TSound::MsgType: return "MsgType.wav";
    case TSound::MsgBell: return "MsgBell.wav";
    case TSound::Update: return "Update.wav";
  }
  return "";
}

QByteArray SoundWave(TSound sound) {
  std::vector<double> samples;
  for (const Piece& piece : Recipe(sound)) Render(piece, samples);
  const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
  QByteArray wave;
  wave.reserve(static_cast<int>(44 + dataBytes));
  wave.append("RIFF", 4);
  PutLe32(wave, 36 + dataBytes);
  wave.append("WAVE", 4);
  wave.append("fmt ", 4);
  PutLe32(wave, 16);                    // size of the format block
  PutLe16(wave, 1);                     // PCM
  PutLe16(wave, 1);                     // mono
  PutLe32(wave, kSoundSampleRate);
  PutLe32(wave, kSoundSampleRate * 2);  // bytes a second
  PutLe16(wave, 2);                     // bytes a sample frame
  PutLe16(wave, 16);                    // bits a sample
  wave.append("data", 4);
  PutLe32(wave, dataBytes);
  for (double s : samples) {
    double clamped = std::clamp(s, -1.0, 1.0);
    PutLe16(wave, static_cast<quint16>(static_cast<qint16>(std::lround(clamped * 32767))));
  }
  return wave;
}

}  // namespace ll
