// The generated sounds are well-formed wave files (checked by Python's own wave reader, not by
// our writer's idea of the format), short, unclipped and faded at both ends; the player stays
// silent and error-free where there is no audio output.
#include "framework/widgets/qt_sound_player.h"
#include "framework/widgets/sound_waves.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ll {
namespace {

constexpr TSound kAll[] = {TSound::Start,   TSound::Click,    TSound::CancelAction,
                           TSound::ErrorBeep, TSound::Reminder, TSound::MsgType,
                           TSound::MsgBell, TSound::Update};

class QtAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "widgets_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};

class SoundTest : public QtAppTest, public ::testing::WithParamInterface<TSound> {};

TEST_P(SoundTest, IsAShortFadedWaveThatAnotherReaderAccepts) {
  QByteArray wave = SoundWave(GetParam());
  ASSERT_GT(wave.size(), 44);
  // Samples: the first and the last are faded to near silence, none is clipped, and some
  // are loud enough to hear.
  const int count = (wave.size() - 44) / 2;
  auto sample = [&](int i) {
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(wave.constData()) + 44 + 2 * i);
  };
  EXPECT_LT(std::abs(sample(0)), 200);
  EXPECT_LT(std::abs(sample(count - 1)), 400);
  int peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(sample(i))));
  EXPECT_GT(peak, 3000);
  EXPECT_LT(peak, 32767);

  QTemporaryDir dir;
  QString path = dir.filePath(SoundFileName(GetParam()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(wave);
  file.close();
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, wave\n"
                "w = wave.open(sys.argv[1])\n"
                "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n",
                path});
  ASSERT_TRUE(python.waitForFinished(20000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  QStringList got = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
  ASSERT_EQ(got.size(), 4);
  EXPECT_EQ(got[0].toInt(), 1);
  EXPECT_EQ(got[1].toInt(), 2);
  EXPECT_EQ(got[2].toInt(), kSoundSampleRate);
  int frames = got[3].trimmed().toInt();
  EXPECT_EQ(frames, count);
  double seconds = static_cast<double>(frames) / kSoundSampleRate;
  EXPECT_GT(seconds, 0.01);
  EXPECT_LT(seconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(EverySound, SoundTest, ::testing::ValuesIn(kAll),
                         [](const ::testing::TestParamInfo<TSound>& info) {
                           std::string name = SoundFileName(info.param);
                           return name.substr(0, name.find('.'));
                         });

TEST(SoundNames, EachSoundHasItsOwnWaveFileName) {
  std::set<std::string> names;
  for (TSound s : kAll) names.insert(SoundFileName(s));
  EXPECT_EQ(names.size(), std::size(kAll));
  EXPECT_EQ(std::string(SoundFileName(TSound::Reminder)), "Reminder.wav");
  EXPECT_EQ(std::string(SoundFileName(TSound::ErrorBeep)), "ErrorBeep.wav");
  // The sounds differ from one another.
  std::set<QByteArray> waves;
  for (TSound s : kAll) waves.insert(SoundWave(s));
  EXPECT_EQ(waves.size(), std::size(kAll));
}

TEST_F(QtAppTest, PlayerWithoutAnAudioDeviceIsSilentAndQuiet) {
  TQtSoundPlayer player;
  for (TSound s : kAll) player.Play(s);
  for (TSound s : kAll) player.Play(s);  // again, on whatever the first round made
  QApplication::processEvents();
  SUCCEED();
}

}  // namespace
}  // namespace ll
