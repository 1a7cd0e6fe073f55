// Tests of the generated sounds and music: deterministic, readable by the
// engine, with the lengths the game's waits rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/sound/sound.h"
#include "tests/temp_folder.h"
#include "tools/assets/generators.h"

namespace {

using AssetsTest = test::TempFolderTest;

TEST_F(AssetsTest, EffectsAreSameEveryRunAndLastAsTheGameExpects)
{
    ASSERT_TRUE(WriteSoundEffects("."));
    std::vector<std::vector<uint8_t>> first;
    for (int n = 1; n <= 12; ++n) first.push_back(ReadBytes("kouka" + std::to_string(n) + ".wav"));
    ASSERT_TRUE(WriteSoundEffects("."));
    // Seconds, as waits on sounds 4, 8, 9 and 12 hold the game that long.
    const std::pair<int, double> lengths[] = {{4, 1.0}, {8, 1.0}, {9, 2.0}, {12, 1.5}};
    for (int n = 1; n <= 12; ++n) {
        const std::vector<uint8_t> bytes = ReadBytes("kouka" + std::to_string(n) + ".wav");
        EXPECT_EQ(bytes, first[static_cast<size_t>(n - 1)]) << n;
        DecodedSound sound{};
        ASSERT_TRUE(ReadPcmWave(bytes.data(), bytes.size(), sound)) << n;
        EXPECT_EQ(sound.sampleRate, 44100);
        const double seconds = static_cast<double>(sound.pcmSize) / (sound.sampleRate * 2);
        for (const auto& [effect, want] : lengths) {
            if (effect == n) {
                EXPECT_NEAR(seconds, want, 0.01) << n;
            }
        }
        EXPECT_LT(seconds, 2.1) << n;
        int16_t peak = 0;
        for (size_t i = 0; i + 1 < sound.pcmSize; i += 2) {
            const int16_t s = static_cast<int16_t>(sound.pcm[i] | (sound.pcm[i + 1] << 8));
            peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
        }
        EXPECT_GT(peak, 15000) << n;   // audible
        EXPECT_LT(peak, 32000) << n;   // not clipped
    }
}

TEST_F(AssetsTest, MusicIsStandardMidiOfTheRightLength)
{
    ASSERT_TRUE(WriteMusic("."));
    const std::vector<uint8_t> again = ReadBytes("music3.mid");
    ASSERT_TRUE(WriteMusic("."));
    EXPECT_EQ(ReadBytes("music3.mid"), again);
    for (int n = 1; n <= 4; ++n) {
        const std::vector<uint8_t> bytes = ReadBytes("music" + std::to_string(n) + ".mid");
        ASSERT_GT(bytes.size(), 1000u) << n;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
        EXPECT_EQ(bytes[11], 5);   // the tempo track and four instrument tracks
    }
}

}  // namespace
