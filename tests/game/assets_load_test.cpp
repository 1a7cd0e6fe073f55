// Tests of the game's asset loading against the generated assets: the medal
// model follows the option, a missing file only leaves its own handle empty,
// the packed folders serve the same names, and a language's own models.
#include "game/show/assets.h"
#include "game/shell/asset_loading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/file/archive.h"
#include "engine/model/model.h"
#include "engine/sound/sound.h"
#include "game/rules/game_state.h"
#include "game/show/language.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

namespace fs = std::filesystem;

class AssetLoadTest : public test::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        gameState = GameState{};
        gameWork = GameWork{};
    }
    void TearDown() override
    {
        SetArchiveExtension("");
        GraphicsTest::TearDown();
    }
    static void CopyFolder(const char* name)
    {
        fs::copy(fs::path(BUILD_FOLDER) / name, name, fs::copy_options::recursive);
    }
};

TEST_F(AssetLoadTest, TheMedalModelFollowsTheOption)
{
    fs::create_directory("data");
    fs::copy(fs::path(BUILD_FOLDER) / "data" / "coin3.mqo", "data/coin3.mqo");   // coin.mqo is absent
    gameState.medalModelOption = 1;
    LoadAssets();
    EXPECT_NE(gameAssets.medal, kInvalidHandle);
    EXPECT_EQ(GetModelFrameCount(gameAssets.medal), 1);
    gameWork = GameWork{};
    gameState.medalModelOption = 0;
    LoadAssets();
    EXPECT_EQ(gameAssets.medal, kInvalidHandle);   // the detailed model is the missing file
    gameState.medalModelOption = 7;
    gameWork = GameWork{};
    LoadAssets();
    EXPECT_EQ(gameAssets.medal, 0);   // neither is loaded
}

TEST_F(AssetLoadTest, AMissingEffectLeavesOnlyItsOwnHandleEmpty)
{
    CopyFolder("image");
    fs::remove("image/kouka5.wav");
    LoadAssets();
    ASSERT_TRUE(IsSoundSystemRunning());   // SDL's dummy audio driver under the tests
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(gameAssets.sound[n] == kInvalidHandle, n == 5) << n;
    EXPECT_NE(gameAssets.panel, kInvalidHandle);
    EXPECT_NE(gameAssets.fever[13], kInvalidHandle);
}

TEST_F(AssetLoadTest, ThePacksServeTheSameNames)
{
    fs::copy(fs::path(BUILD_FOLDER) / "data.pack", "data.pack");
    fs::copy(fs::path(BUILD_FOLDER) / "image.pack", "image.pack");
    SetArchiveExtension("pack");
    LoadAssets();
    const GameAssets& a = gameAssets;
    for (const Handle h : {a.table, a.pusher, a.medal, a.ball, a.dropper, a.rouletteDisc, a.rouletteBase, a.rouletteBall, a.cabinet, a.lift,
                           a.frontPanel, a.reel[2], a.poolDigit[3], a.panel, a.boardTrack, a.digit[9], a.win[3], a.message[8], a.fever[1]}) {
        EXPECT_NE(h, kInvalidHandle);
    }
    EXPECT_EQ(GetModelFrameCount(a.pusher), 7);        // body and six lamps
    EXPECT_EQ(GetModelFrameCount(a.digitSource), 10);  // the ten digits
}

// In English the cabinet is its language's model (data/en/dis.mqo, whose
// marquee reads in English), with its other textures taken from data/ by
// "../": from the folders (the Japanese model removed, so only the English
// one can load) and from the packs.
TEST_F(AssetLoadTest, TheCabinetComesFromTheLanguagesFolderWithTheSharedTextures)
{
    struct Case {
        Language language;
        bool packed;
        bool loads;
    };
    const Case cases[] = {{Language::English, false, true}, {Language::Japanese, false, false}, {Language::English, true, true}};
    for (const Case& c : cases) {
        fs::remove_all("data");
        fs::remove("data.pack");
        if (c.packed) {
            fs::copy(fs::path(BUILD_FOLDER) / "data.pack", "data.pack");
            SetArchiveExtension("pack");
        } else {
            CopyFolder("data");
            fs::remove("data/dis.mqo");
            SetArchiveExtension("");
        }
        SetLanguage(c.language);
        gameWork = GameWork{};
        ForgetGameAssets();
        // The pack holds the Japanese model too: the English one must be the one taken.
        const std::string cabinet = LanguageAssetPath("data\\dis.mqo");
        EXPECT_EQ(cabinet, c.language == Language::English ? "data\\en\\dis.mqo" : "data\\dis.mqo");
        LoadAssets();
        EXPECT_EQ(gameAssets.cabinet != kInvalidHandle, c.loads) << static_cast<int>(c.language) << " packed " << c.packed;
    }
    SetLanguage(Language::Japanese);
}

}  // namespace
