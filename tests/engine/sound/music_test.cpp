// Tests of the background music: a short Standard MIDI File made here plays
// through the synthesizer into the (offline) mix, ends, restarts when
// looping, stops, and one piece replaces another.
#include "engine/sound/music.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cmath>
#include <vector>

#include "engine/platform/audio/mixer.h"
#include "engine/platform/midi/midi_player.h"
#include "engine/sound/sound.h"
#include "tests/engine/sound/melody.h"
#include "tests/temp_folder.h"

namespace {

class MusicTest : public test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(MixerStart(false, error));
        ASSERT_EQ(InitializeSoundSystem(), 0);
        std::filesystem::create_directory("image");
        WriteBytes("image/music1.mid", test::Melody(60, 2));
        WriteBytes("image/music2.mid", test::Melody(72, 2));
    }
    void TearDown() override
    {
        TerminateMusic();   // as the engine's shutdown does, before the sounds
        TerminateSoundSystem();
        TempFolderTest::TearDown();
    }
    // Renders seconds of the mix (running the music service between blocks) and gives its RMS.
    double Render(double seconds)
    {
        const int frames = static_cast<int>(seconds * kMixerRate);
        std::vector<int16_t> block(2048 * 2);
        double sum = 0;
        for (int done = 0; done < frames; done += 2048) {
            MixerRender(block.data(), 2048);
            MusicService();
            StreamService();
            for (int i = 0; i < 2048; ++i) sum += (block[i * 2] / 32768.0) * (block[i * 2] / 32768.0);
        }
        return std::sqrt(sum / frames);
    }
};

TEST_F(MusicTest, APiecePlaysEndsAndRestartsWhenLooping)
{
    if (MidiSoundfontPath().empty() && !std::getenv("VADUVADOZ_SOUNDFONT")) {
        std::string error;
        if (!MidiStart(error)) GTEST_SKIP() << error;
    }
    ASSERT_EQ(PlayBackgroundMusic(GamePath("image\\music1.mid"), 1), 0);
    EXPECT_GT(Render(0.5), 0.005);    // the note sounds
    Render(1.5);                      // past the end (one second) and its release
    EXPECT_LT(Render(0.3), 0.001);    // silent: played once

    ASSERT_EQ(PlayBackgroundMusic(GamePath("image\\music1.mid"), 3), 0);
    Render(1.6);
    EXPECT_GT(Render(0.4), 0.005);    // started again from its beginning

    ASSERT_EQ(PlayBackgroundMusic(GamePath("image\\music2.mid"), 3), 0);   // replaces the first
    EXPECT_GT(Render(0.5), 0.005);
    EXPECT_EQ(StopBackgroundMusic(), 0);
    Render(1.0);
    EXPECT_LT(Render(0.3), 0.001);
    EXPECT_EQ(StopBackgroundMusic(), 0);   // twice: nothing more to do
}

TEST_F(MusicTest, MissingPiecesAndBadHandlesFail)
{
    EXPECT_EQ(PlayBackgroundMusic(GamePath("image\\music9.mid"), 3), -1);
    EXPECT_EQ(IsMusicPlaying(12345), -1);
    const std::vector<uint8_t> bytes = test::Melody(60, 1);
    const Handle music = LoadMusicMem(bytes.data(), bytes.size());
    ASSERT_NE(music, kInvalidHandle);
    EXPECT_EQ(DeleteMusicHandle(music), 0);
    EXPECT_EQ(PlayMusicHandle(music, 3), -1);
    EXPECT_EQ(IsMusicPlaying(music), -1);
    WriteBytes("image/noise.mid", std::vector<uint8_t>(300, 0x11));
    EXPECT_EQ(PlayBackgroundMusic(GamePath("image\\noise.mid"), 3), -1);   // neither MIDI nor a sound
}

TEST_F(MusicTest, ASoundFileAsMusicPlaysAsALoopingStreamSound)
{
    // One second of a 441 Hz tone as 16-bit mono PCM WAV, under a MIDI name.
    std::vector<uint8_t> file;
    auto put = [&](const char* text) { file.insert(file.end(), text, text + 4); };
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(v >> (8 * k))); };
    put("RIFF");
    u32(0);
    put("WAVE");
    put("fmt ");
    u32(16);
    u32(1 | (1 << 16));   // PCM, mono
    u32(44100);
    u32(88200);
    u32(2 | (16 << 16));  // block align 2, 16 bits
    put("data");
    u32(88200);
    for (int f = 0; f < 44100; ++f) {
        const auto v = static_cast<int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 441.0 * f / 44100)));
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    WriteBytes("image/tone.mid", file);
    ASSERT_EQ(PlayBackgroundMusic(GamePath("image\\tone.mid"), 3), 0);
    for (int second = 0; second < 8; ++second) EXPECT_NEAR(Render(1.0), 16000 / 32768.0 / std::sqrt(2.0), 0.01) << second;
    EXPECT_EQ(StopBackgroundMusic(), 0);
    EXPECT_LT(Render(0.3), 0.001);
}

}  // namespace
