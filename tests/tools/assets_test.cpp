// Tests of the generated assets: sounds and music deterministic, readable by
// the engine, with the lengths the game's waits rely on; the overlay's pictures
// leaving clear what the game draws beside them.
#include <gtest/gtest.h>
#include <png.h>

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

// The screen rectangle a picture drawn at (x, y) covers with its opaque
// pixels (alpha 128 and above); empty (right < left) when it has none.
struct Covered {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Covered OpaqueArea(const std::string& file, int x, int y, int* height = nullptr)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Covered area;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return area;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return area;
    if (height) *height = static_cast<int>(image.height);
    for (int py = 0; py < static_cast<int>(image.height); ++py) {
        for (int px = 0; px < static_cast<int>(image.width); ++px) {
            if (pixels[(static_cast<size_t>(py) * image.width + px) * 4 + 3] < 128) continue;
            area.left = std::min(area.left, x + px), area.right = std::max(area.right, x + px);
            area.top = std::min(area.top, y + py), area.bottom = std::max(area.bottom, y + py);
        }
    }
    return area;
}

TEST_F(AssetsTest, OverlayPicturesLeaveWhatIsDrawnBesideThemInSight)
{
    ASSERT_TRUE(WritePictures("."));
    // The board strip (drawn at y 600) stays above the credit window (y 648 on).
    int height = 0;
    const Covered strip = OpaqueArea("sugo.png", 0, 600, &height);
    EXPECT_GE(strip.top, 600);
    EXPECT_LE(600 + height, 647);
    // Result messages (at (512, 660)) leave the square marker (x 457-567) clear.
    for (int m = 1; m <= 8; ++m) {
        const Covered message = OpaqueArea("m" + std::to_string(m) + ".png", 512, 660);
        ASSERT_GE(message.right, message.left) << m;
        EXPECT_GT(message.left, 567) << m;
    }
    // The press challenge (trembling up to 10 px about (0, 0)) leaves the reels
    // (x 410-615, down to y 95) in sight.
    const Covered challenge = OpaqueArea("renda.png", 0, 0);
    ASSERT_GE(challenge.right, challenge.left);
    EXPECT_GT(challenge.top - 10, 95);
}

}  // namespace

