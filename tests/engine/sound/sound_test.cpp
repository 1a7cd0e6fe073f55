// Tests of sound handles and the mixer: buffer rotation, the volume law, the
// playing test, the PCM WAV reader, and the level of a mixed tone.
#include "engine/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/time_random.h"
#include "engine/platform/audio/mixer.h"

namespace {

// A PCM WAV file image: a sine tone of the given length.
std::vector<uint8_t> Wave(int rate, int channels, int bits, double seconds, double amplitude = 0.5, bool fmtFirst = true)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<uint8_t> pcm;
    for (int f = 0; f < frames; ++f) {
        const double v = amplitude * std::sin(2 * M_PI * 441.0 * f / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                pcm.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
            } else {
                const int16_t s = static_cast<int16_t>(std::lround(v * 32767));
                pcm.push_back(static_cast<uint8_t>(s));
                pcm.push_back(static_cast<uint8_t>(s >> 8));
            }
        }
    }
    std::vector<uint8_t> file;
    auto put = [&](const char* text) { for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(text[k])); };
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(v >> (8 * k))); };
    auto u16 = [&](uint16_t v) { file.push_back(static_cast<uint8_t>(v)); file.push_back(static_cast<uint8_t>(v >> 8)); };
    put("RIFF");
    u32(0);
    put("WAVE");
    if (!fmtFirst) {
        put("LIST");
        u32(3);
        for (const uint8_t b : {'a', 'b', 'c', '\0'}) file.push_back(b);
    }
    put("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * bits / 8));
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(static_cast<uint16_t>(bits));
    put("junk");
    u32(5);
    for (const uint8_t b : {1, 2, 3, 4, 5, 0}) file.push_back(b);   // odd size: padded
    put("data");
    u32(static_cast<uint32_t>(pcm.size()));
    for (const uint8_t b : pcm) file.push_back(b);
    return file;
}

class SoundTest : public ::testing::Test {
public:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(MixerStart(false, error));   // offline: the test renders the mix itself
        ASSERT_EQ(InitializeSoundSystem(), 0);
    }
    void TearDown() override { TerminateSoundSystem(); }

    // Renders n frames and returns the RMS level of the left channel.
    double RenderRms(int frames)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        MixerRender(out.data(), frames);
        double sum = 0;
        for (int f = 0; f < frames; ++f) sum += (out[f * 2] / 32768.0) * (out[f * 2] / 32768.0);
        return std::sqrt(sum / frames);
    }
};

TEST(VolumeLawTest, GameVolumesBecomeHundredthsOfADecibel)
{
    const std::pair<int, int> cases[] = {{0, -10000}, {-5, -10000}, {20, -1105}, {255, 0}, {300, 0}, {128, -299}, {1, -2406}};
    for (const auto& [volume, attenuation] : cases) EXPECT_EQ(VolumeToAttenuation(volume), attenuation) << volume;
}

TEST(WaveReaderTest, ReadsPcmAndRejectsWhatIsNotPcmWave)
{
    DecodedSound sound{};
    for (const auto& [rate, channels, bits] : {std::tuple{44100, 1, 16}, {22050, 2, 16}, {11025, 1, 8}, {8000, 2, 8}}) {
        const std::vector<uint8_t> file = Wave(rate, channels, bits, 0.1);
        ASSERT_TRUE(ReadPcmWave(file.data(), file.size(), sound)) << rate;
        EXPECT_EQ(sound.sampleRate, rate);
        EXPECT_EQ(sound.channels, channels);
        EXPECT_EQ(sound.bitsPerSample, bits);
        EXPECT_EQ(sound.pcmSize, static_cast<size_t>(rate / 10) * channels * bits / 8);
    }
    const std::vector<uint8_t> listFirst = Wave(44100, 1, 16, 0.1, 0.5, false);
    EXPECT_FALSE(ReadPcmWave(listFirst.data(), listFirst.size(), sound));   // "fmt " must come first
    std::vector<uint8_t> truncated = Wave(44100, 1, 16, 0.1);
    truncated.resize(40);
    EXPECT_FALSE(ReadPcmWave(truncated.data(), truncated.size(), sound));
    std::vector<uint8_t> lying = Wave(44100, 1, 16, 0.1);
    lying.resize(lying.size() - 1001);   // the data chunk claims more than the file holds
    ASSERT_TRUE(ReadPcmWave(lying.data(), lying.size(), sound));
    EXPECT_LE(sound.pcm + sound.pcmSize, lying.data() + lying.size());
    std::vector<uint8_t> noAlign = Wave(44100, 2, 16, 0.1);
    noAlign[32] = 0;   // block align 0
    EXPECT_FALSE(ReadPcmWave(noAlign.data(), noAlign.size(), sound));
}

TEST_F(SoundTest, PlaysRotateOverTheBuffersAndAFourthRestartsTheFirst)
{
    const std::vector<uint8_t> file = Wave(44100, 1, 16, 1.0, 0.25);   // three at once stay under the limiter
    const Handle sound = LoadSoundFromMemory(file.data(), file.size(), 3);
    ASSERT_NE(sound, kInvalidHandle);
    EXPECT_EQ(GetSoundBufferCount(sound), 3);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PlaySoundHandle(sound, 1, 1), 0);
        RenderRms(4410);   // 0.1 s between plays
    }
    EXPECT_EQ(IsSoundPlaying(sound), 1);
    EXPECT_GT(RenderRms(441), 0.25 / std::sqrt(2.0) * 1.8);   // three copies overlap (a little out of phase)
    PlaySoundHandle(sound, 1, 1);   // buffers went 1, 2, 0; the fourth play takes 1 again, from the top
    RenderRms(44100 - 3 * 4410 - 441 + 100);   // the copies started second and third have ended
    EXPECT_EQ(IsSoundPlaying(sound), 1);
    RenderRms(44100);
    EXPECT_EQ(IsSoundPlaying(sound), 0);

    EXPECT_EQ(StopSound(sound), 0);
    EXPECT_EQ(DeleteSoundHandle(sound), 0);
    EXPECT_EQ(IsSoundPlaying(sound), -1);
    EXPECT_EQ(PlaySoundHandle(sound, 1, 1), -1);
    EXPECT_EQ(SetSoundVolume(20, sound), -1);
}

TEST_F(SoundTest, BufferCountIsClampedToTen)
{
    const std::vector<uint8_t> file = Wave(22050, 2, 8, 0.05);
    const Handle sound = LoadSoundFromMemory(file.data(), file.size(), 25);
    EXPECT_EQ(GetSoundBufferCount(sound), 10);
    EXPECT_EQ(LoadSoundFromMemory(file.data(), 10, 3), kInvalidHandle);
}

TEST_F(SoundTest, MixedLevelFollowsTheVolumeAndStopSilences)
{
    const std::vector<uint8_t> file = Wave(44100, 1, 16, 2.0, 0.5);
    const Handle sound = LoadSoundFromMemory(file.data(), file.size(), 1);
    ASSERT_NE(sound, kInvalidHandle);
    PlaySoundHandle(sound, 3, 1);
    const double full = RenderRms(44100 / 2);
    EXPECT_NEAR(20 * std::log10(full / (0.5 / std::sqrt(2.0))), 0.0, 0.5);
    SetSoundVolume(20, sound);   // -11.05 dB
    const double quiet = RenderRms(44100 / 2);
    EXPECT_NEAR(20 * std::log10(quiet / full), -11.05, 0.5);
    StopSound(sound);
    EXPECT_EQ(RenderRms(4410), 0.0);
    PlaySoundHandle(sound, 3, 1);   // looping: still playing after the data's length
    RenderRms(44100 * 3);
    EXPECT_EQ(IsSoundPlaying(sound), 1);
}

TEST_F(SoundTest, ResampledSoundsKeepTheirPitchLength)
{
    const std::vector<uint8_t> file = Wave(11025, 1, 8, 0.5);   // half a second at a quarter of the device rate
    const Handle sound = LoadSoundFromMemory(file.data(), file.size(), 1);
    PlaySoundHandle(sound, 1, 1);
    RenderRms(44100 / 2 - 200);
    EXPECT_EQ(IsSoundPlaying(sound), 1);
    RenderRms(400);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
}

// A 16-bit mono PCM WAV at 44100 Hz: a 441 Hz tone whose amplitude is
// levels[i] during second i (fractions of a second allowed at the end).
std::vector<uint8_t> SteppedWave(const std::vector<double>& levels, double seconds)
{
    std::vector<int16_t> samples(static_cast<size_t>(44100 * seconds));
    for (size_t f = 0; f < samples.size(); ++f) {
        const double level = levels[std::min(f / 44100, levels.size() - 1)];
        samples[f] = static_cast<int16_t>(std::lround(level * 32767 * std::sin(2 * M_PI * 441.0 * f / 44100)));
    }
    std::vector<uint8_t> file = Wave(44100, 1, 16, 0.0);
    file.resize(file.size() - 4);   // the empty data chunk's size is written again
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(bytes >> (8 * k)));
    for (const int16_t v : samples) {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return file;
}

// Plays a stream the way the game loop does: the mix advances a tenth of a
// second between services. Returns the tone level of each tenth (RMS x sqrt 2)
// until the stream stops or `limit` seconds passed.
std::vector<double> PlayStreamTenths(SoundTest& test, Handle sound, double limit, int playType = 1)
{
    EXPECT_EQ(PlaySoundHandle(sound, playType, 1), 0);
    std::vector<double> tenths;
    while (IsSoundPlaying(sound) == 1 && tenths.size() < limit * 10) {
        tenths.push_back(test.RenderRms(4410) * std::sqrt(2.0));
        StreamService();
    }
    return tenths;
}

TEST_F(SoundTest, StreamSoundPlaysItsSourcesInOrderThroughTheRing)
{
    // Ten seconds of changing level: longer than the six-second ring, so every
    // part of it is written more than once.
    std::vector<double> levels;
    for (int i = 0; i < 10; ++i) levels.push_back(0.08 * (i + 1));
    const std::vector<uint8_t> file = SteppedWave(levels, 10.0);
    const Handle sound = MakeStreamSoundHandle();
    ASSERT_NE(sound, kInvalidHandle);
    ASSERT_EQ(AddSreamSound(sound, file.data(), file.size(), 0), 0);
    const std::vector<double> tenths = PlayStreamTenths(*this, sound, 20.0);
    ASSERT_GE(tenths.size(), 100u);
    EXPECT_LE(tenths.size(), 102u);   // stopped right after the end of the data
    for (int second = 0; second < 10; ++second) {
        EXPECT_NEAR(tenths[second * 10 + 5], levels[second], 0.01) << "second " << second;
    }
    EXPECT_EQ(IsSoundPlaying(sound), 0);
}

TEST_F(SoundTest, StreamSourcesRepeatThenFollowAndALoopingPlayStartsAgain)
{
    const std::vector<uint8_t> loud = SteppedWave({0.6}, 0.5);
    const std::vector<uint8_t> soft = SteppedWave({0.2}, 1.0);
    const Handle sound = MakeStreamSoundHandle();
    ASSERT_EQ(AddSreamSound(sound, loud.data(), loud.size(), 1), 0);   // played twice
    ASSERT_EQ(AddSreamSound(sound, soft.data(), soft.size(), 0), 0);
    std::vector<double> tenths = PlayStreamTenths(*this, sound, 10.0);
    ASSERT_GE(tenths.size(), 20u);
    EXPECT_LE(tenths.size(), 22u);
    EXPECT_NEAR(tenths[2], 0.6, 0.01);
    EXPECT_NEAR(tenths[8], 0.6, 0.01);
    EXPECT_NEAR(tenths[12], 0.2, 0.01);
    EXPECT_NEAR(tenths[18], 0.2, 0.01);

    tenths = PlayStreamTenths(*this, sound, 5.0, 3);   // looping: loud, loud, soft, loud ...
    EXPECT_EQ(tenths.size(), 50u);
    EXPECT_NEAR(tenths[22], 0.6, 0.01);
    EXPECT_NEAR(tenths[38], 0.2, 0.01);
    EXPECT_NEAR(tenths[45], 0.6, 0.01);
    EXPECT_EQ(StopSound(sound), 0);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    EXPECT_EQ(DeleteSoundHandle(sound), 0);
}

TEST_F(SoundTest, StreamSourcesAreRefusedWhenTheyCannotJoin)
{
    const std::vector<uint8_t> mono = Wave(44100, 1, 16, 0.2);
    const std::vector<uint8_t> stereo = Wave(44100, 2, 16, 0.2);
    const Handle sound = MakeStreamSoundHandle();
    EXPECT_EQ(PlaySoundHandle(sound, 1, 1), -1);                        // nothing to play yet
    EXPECT_EQ(AddSreamSound(sound, mono.data(), 10, 0), -1);           // not a sound file
    EXPECT_EQ(AddSreamSound(sound, mono.data(), mono.size(), 0), 0);
    EXPECT_EQ(AddSreamSound(sound, stereo.data(), stereo.size(), 0), -1);   // another format
    EXPECT_EQ(AddSreamSound(sound, mono.data(), mono.size(), 0), 0);
    EXPECT_EQ(AddSreamSound(sound, mono.data(), mono.size(), 0), 0);
    EXPECT_EQ(AddSreamSound(sound, mono.data(), mono.size(), 0), -1);   // three sources at most
    const Handle other = MakeStreamSoundHandle();
    AddSreamSound(other, mono.data(), mono.size(), -1);
    PlaySoundHandle(other, 1, 1);
    EXPECT_EQ(AddSreamSound(other, mono.data(), mono.size(), 0), -1);   // already playing
    const Handle effect = LoadSoundFromMemory(mono.data(), mono.size(), 1);
    EXPECT_EQ(AddSreamSound(effect, mono.data(), mono.size(), 0), -1);  // not a stream sound
    EXPECT_EQ(SetCreateSoundDataType(1), -1);
}

TEST(SoundDeviceTest, PlayTypeZeroReturnsAfterTheEnd)
{
    // A real output device (SDL's dummy driver under ctest) consumes the mix in time.
    ASSERT_EQ(InitializeSoundSystem(), 0);
    const std::vector<uint8_t> file = Wave(44100, 1, 16, 0.3);
    const Handle sound = LoadSoundFromMemory(file.data(), file.size(), 3);
    ASSERT_NE(sound, kInvalidHandle);
    const int64_t start = GetNowMicroseconds();
    EXPECT_EQ(PlaySoundHandle(sound, 0, 1), 0);
    const double seconds = (GetNowMicroseconds() - start) / 1e6;
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 3.0);
    TerminateSoundSystem();
    EXPECT_EQ(IsSoundPlaying(sound), -1);   // no sound system: every operation fails
    EXPECT_EQ(LoadSoundFromMemory(file.data(), file.size(), 1), kInvalidHandle);
}

// Sound files made by Debian's encoders (sox, lame), decoded by the engine.
std::vector<uint8_t> Encode(std::string command, const std::string& file)
{
    const std::string path = "/tmp/vaduvadoz-sound-" + std::to_string(getpid()) + "-" + file;
    for (size_t at; (at = command.find("OUT")) != std::string::npos;) command.replace(at, 3, path);
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::remove((path + ".wav").c_str());
    return bytes;
}

// An ID3v2 tag of `size` bytes (its padding, as album art would take the room).
std::vector<uint8_t> Id3Tag(size_t size)
{
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0, static_cast<uint8_t>((size >> 21) & 0x7F), static_cast<uint8_t>((size >> 14) & 0x7F),
                                static_cast<uint8_t>((size >> 7) & 0x7F), static_cast<uint8_t>(size & 0x7F)};
    tag.resize(10 + size, 0);
    return tag;
}

TEST_F(SoundTest, AdpcmUlawFloatOggAndMp3DecodeToTheirTone)
{
    const std::string tone = "synth 0.5 sine 441 vol 0.5";
    const std::string mp3 = "sox -n -r 44100 -c 1 -b 16 OUT.wav " + tone + " && lame --silent OUT.wav OUT";
    struct Case {
        const char* file;
        std::string command;
        size_t tag;   // an ID3v2 tag of this size put in front
    };
    const Case cases[] = {
        {"tone.wav", "sox -n -r 22050 -c 1 -e ima-adpcm OUT " + tone, 0},
        {"ulaw.wav", "sox -n -r 8000 -c 1 -e u-law OUT " + tone, 0},
        {"float.wav", "sox -n -r 44100 -c 2 -e floating-point -b 32 OUT " + tone, 0},
        {"tone.ogg", "sox -n -r 44100 -c 2 -C 3 OUT " + tone, 0},
        {"tone.mp3", mp3, 0},
        {"art.mp3", mp3, 100 * 1024},
    };
    for (const auto& [file, command, tagSize] : cases) {
        std::vector<uint8_t> bytes = Encode(command, file);
        if (bytes.empty()) GTEST_SKIP() << "no encoder for " << file << " (scripts/setup installs sox and lame)";
        if (tagSize) {
            std::vector<uint8_t> tagged = Id3Tag(tagSize);
            tagged.insert(tagged.end(), bytes.begin(), bytes.end());
            bytes = tagged;
        }
        const Handle sound = LoadSoundFromMemory(bytes.data(), bytes.size(), 1);
        ASSERT_NE(sound, kInvalidHandle) << file;
        PlaySoundHandle(sound, 1, 1);
        RenderRms(2000);   // past the codec's start-up
        EXPECT_NEAR(RenderRms(8820), 0.5 / std::sqrt(2.0), 0.06) << file;
        DeleteSoundHandle(sound);
        // Cut short: refused, or decoded as far as it goes.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 3));
        const Handle partial = LoadSoundFromMemory(cut.data(), cut.size(), 1);
        if (partial != kInvalidHandle) DeleteSoundHandle(partial);
    }
    const std::vector<uint8_t> junk(5000, 0x5A);
    EXPECT_EQ(LoadSoundFromMemory(junk.data(), junk.size(), 1), kInvalidHandle);
}

// The player's levels scale the effects and the music source apart, mute
// silences both, and the levels hold across a restart of the sound system.
// The worst a payout shower gives: ten effects at full scale at once over
// loud music. No sample reaches full scale, the peaks sit at the limiter's
// ceiling; once they stop, a quiet sound plays at its own level again.
TEST_F(SoundTest, TheMixNeverReachesFullScale)
{
    const std::vector<uint8_t> loud = Wave(44100, 2, 16, 1.0, 1.0);
    const std::vector<uint8_t> quiet = Wave(44100, 1, 16, 2.0, 0.25);
    const MixerSource music = [](float* mix, int frames, void*) {
        for (int i = 0; i < frames * 2; ++i) mix[i] += (i / 2) % 100 < 50 ? 0.9f : -0.9f;
    };
    MixerSetSource(music, nullptr);
    std::vector<Handle> clinks;
    for (int i = 0; i < 10; ++i) {
        clinks.push_back(LoadSoundFromMemory(loud.data(), loud.size(), 1));
        PlaySoundHandle(clinks.back(), 3, 0);
    }
    std::vector<int16_t> out(44100 * 2);
    MixerRender(out.data(), 44100);
    int fullScale = 0, highest = 0;
    for (const int16_t s : out) {
        fullScale += s == 32767 || s == -32768;
        highest = std::max(highest, std::abs(static_cast<int>(s)));
    }
    EXPECT_EQ(fullScale, 0);
    EXPECT_NEAR(highest, 0.891 * 32767, 40);
    MixerSetSource(nullptr, nullptr);
    for (const Handle h : clinks) StopSound(h);
    RenderRms(44100);   // the limiter lets go
    const Handle alone = LoadSoundFromMemory(quiet.data(), quiet.size(), 1);
    PlaySoundHandle(alone, 3, 1);
    EXPECT_NEAR(RenderRms(44100 / 2), 0.25 / std::sqrt(2.0), 0.002) << "a quiet sound is not turned down";
}

TEST_F(SoundTest, PlayerLevelsScaleEffectsAndMusicApart)
{
    const std::vector<uint8_t> file = Wave(44100, 1, 16, 2.0, 0.5);
    const Handle sound = LoadSoundFromMemory(file.data(), file.size(), 1);
    ASSERT_NE(sound, kInvalidHandle);
    PlaySoundHandle(sound, 3, 1);
    const double full = RenderRms(44100 / 4);
    // A music source of a constant level, as the synthesizer adds its frames.
    const MixerSource music = [](float* mix, int frames, void*) {
        for (int i = 0; i < frames * 2; ++i) mix[i] += 0.25f;
    };
    MixerSetSource(music, nullptr);
    StopSound(sound);
    const double musicLevel = RenderRms(4410);
    EXPECT_NEAR(musicLevel, 0.25, 0.001);

    struct Case {
        PlayerSoundLevels levels;
        double effectsGain, musicGain;
    };
    const Case cases[] = {
        {{100, 100, 100, false}, 1.0, 1.0},
        {{100, 50, 100, false}, 1.0, 0.25},     // the level squared
        {{100, 100, 50, false}, 0.25, 1.0},
        {{50, 100, 100, false}, 0.25, 0.25},    // the master scales both
        {{100, 100, 0, false}, 0.0, 1.0},
        {{100, 100, 100, true}, 0.0, 0.0},
        {{180, -5, 100, false}, 1.0, 0.0},      // clamped to 100 and 0
    };
    for (const Case& c : cases) {
        SetPlayerSoundLevels(c.levels);
        EXPECT_NEAR(RenderRms(4410), musicLevel * c.musicGain, 0.002) << c.levels.master << " " << c.levels.music;
        MixerSetSource(nullptr, nullptr);
        PlaySoundHandle(sound, 3, 1);
        EXPECT_NEAR(RenderRms(44100 / 4), full * c.effectsGain, 0.01 * full + 0.001);
        StopSound(sound);
        MixerSetSource(music, nullptr);
    }
    MixerSetSource(nullptr, nullptr);
    SetPlayerSoundLevels(PlayerSoundLevels{100, 100, 0, false});
    TerminateSoundSystem();
    std::string error;
    ASSERT_TRUE(MixerStart(false, error));
    ASSERT_EQ(InitializeSoundSystem(), 0);
    const Handle again = LoadSoundFromMemory(file.data(), file.size(), 1);
    PlaySoundHandle(again, 3, 1);
    EXPECT_EQ(RenderRms(4410), 0.0);   // the silenced effects stay silenced
    SetPlayerSoundLevels(PlayerSoundLevels{});
}

}  // namespace
