// Tests of the playing frame's drawing: what DrawScene draws for a table of
// states (from the draw-call trace), the motion drawn between two rule
// frames, and that the real drawing changes the state exactly as the
// simulator's frame does, byte for byte.
#include "game/show/assets.h"
#include "game/show/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/core/time_random.h"
#include "engine/file/archive.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "game/shell/asset_loading.h"
#include "game/rules/bonus.h"
#include "game/record/journal.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/slot.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tools/sim/simulation.h"

namespace {

namespace fs = std::filesystem;

class SceneTest : public test::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        fs::copy(fs::path(BUILD_FOLDER) / "data.pack", "data.pack");
        fs::copy(fs::path(BUILD_FOLDER) / "image.pack", "image.pack");
        SetArchiveExtension("pack");
    }
    void TearDown() override
    {
        SetDrawCallTrace(nullptr);
        SetArchiveExtension("");
        GraphicsTest::TearDown();
    }

    // A new game's state, its assets loaded (once a test).
    void NewGame()
    {
        const GameAssets assets = gameAssets;
        gameState = GameState{};
        gameWork = GameWork{};
        ApplyStartupDefaults();
        if (loaded_) gameAssets = assets;
        else LoadAssets();
        loaded_ = true;
        gameWork.gamePhase = 1;
        SeedRandom(7);
    }
    bool loaded_ = false;

    // The draw calls of one DrawScene.
    std::vector<DrawCall> Draw()
    {
        std::vector<DrawCall> calls;
        SetDrawCallTrace(&calls);
        ClearScreen();
        DrawScene();
        SetDrawCallTrace(nullptr);
        return calls;
    }
};

const GameAssets& Assets()
{
    return gameAssets;
}

// The calls that draw `image` (2D calls and models alike).
std::vector<DrawCall> CallsOf(const std::vector<DrawCall>& calls, Handle image, DrawCall::Kind kind)
{
    std::vector<DrawCall> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const DrawCall& c) { return c.image == image && c.kind == kind; });
    return found;
}

bool DrawnAt(const std::vector<DrawCall>& calls, Handle image, int x, int y, DrawCall::Kind kind = DrawCall::kImage)
{
    return std::any_of(calls.begin(), calls.end(),
                       [&](const DrawCall& c) { return c.image == image && c.kind == kind && c.x == x && c.y == y; });
}

std::vector<std::string> Texts(const std::vector<DrawCall>& calls)
{
    std::vector<std::string> texts;
    for (const DrawCall& c : calls) {
        if (c.kind == DrawCall::kText) texts.push_back(c.text);
    }
    return texts;
}

TEST_F(SceneTest, ANewGameShowsTheMachineThePanelAndTheCredit)
{
    NewGame();
    gameState.credit = 4321;
    gameState.ballStock = 2;
    gameState.stock = 4;
    const std::vector<DrawCall> calls = Draw();
    const GameAssets& a = Assets();
    for (const Handle model : {a.cabinet, a.table, a.dropper, a.frontPanel, a.rouletteBase, a.rouletteDisc}) {
        EXPECT_EQ(CallsOf(calls, model, DrawCall::kModel).size(), 1u) << model;
    }
    EXPECT_EQ(CallsOf(calls, a.pusher, DrawCall::kModel).size(), 4u);   // the body and three pocket lamps
    EXPECT_EQ(CallsOf(calls, a.rouletteBall, DrawCall::kModel).size(), 0u);
    EXPECT_TRUE(DrawnAt(calls, a.panel, 0, 580));
    EXPECT_TRUE(DrawnAt(calls, a.boardTrack, 226, 600));
    EXPECT_TRUE(DrawnAt(calls, a.boardFrame, 457, 680));
    EXPECT_TRUE(DrawnAt(calls, a.ballIcon, 20, 708));
    const int credit[5] = {0, 4, 3, 2, 1};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(DrawnAt(calls, a.digit[credit[i]], 50 + 50 * i, 680, DrawCall::kImageRotated)) << i;
    EXPECT_EQ(Texts(calls), (std::vector<std::string>{"×2", "ストック4"}));
    EXPECT_TRUE(CallsOf(calls, a.challenge, DrawCall::kImage).empty());
    for (const Handle m : a.message) EXPECT_TRUE(CallsOf(calls, m, DrawCall::kImage).empty());
}

// One state change on a new game, and what the overlay must show for it.
struct OverlayCase {
    const char* name;
    void (*set)(GameState&, GameWork&);
    void (*check)(const std::vector<DrawCall>&, const GameState&);
};

const OverlayCase kOverlayCases[] = {
    {"a result message",
     [](GameState& s, GameWork&) { s.messageIndex = 5; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         EXPECT_TRUE(DrawnAt(calls, Assets().message[5], 512, 660));
     }},
    {"a message index out of range draws none",
     [](GameState& s, GameWork&) { s.messageIndex = 9; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         for (const Handle m : Assets().message) EXPECT_TRUE(CallsOf(calls, m, DrawCall::kImage).empty());
     }},
    {"the board's last square",
     [](GameState& s, GameWork&) { s.boardPosition = -2560; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         EXPECT_TRUE(DrawnAt(calls, Assets().boardTrack, 226 - 2560, 600));
     }},
    {"the challenge picture trembles within ten pixels",
     [](GameState&, GameWork& w) { w.challengeImageShown = 1; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         const std::vector<DrawCall> shown = CallsOf(calls, Assets().challenge, DrawCall::kImage);
         ASSERT_EQ(shown.size(), 1u);
         EXPECT_GE(shown[0].x, -10);
         EXPECT_LE(shown[0].x, 9);
         EXPECT_GE(shown[0].y, -10);
         EXPECT_LE(shown[0].y, 9);
     }},
    {"jackpot mode counts up and shows the pool",
     [](GameState& s, GameWork&) {
         s.slotState = kSlotBallCue;
         s.jackpotCounted = 1230;
         s.jackpotToCount = 500;
         s.jackpotPool = 876;
     },
     [](const std::vector<DrawCall>& calls, const GameState& s) {
         EXPECT_EQ(s.jackpotCounted, 1233);   // counted up by 3 while more than 200 are left
         const GameAssets& a = Assets();
         const int counted[4] = {1, 2, 3, 3};
         for (int i = 0; i < 4; ++i) EXPECT_TRUE(DrawnAt(calls, a.digit[counted[i]], 150 * i, 10)) << i;
         EXPECT_TRUE(DrawnAt(calls, a.win[1], 500, 10));
         EXPECT_TRUE(DrawnAt(calls, a.win[2], 20, 500));
         const int pool[4] = {0, 8, 7, 6};
         for (int i = 0; i < 4; ++i) EXPECT_TRUE(DrawnAt(calls, a.digit[pool[i]], 340 + 75 * i, 575, DrawCall::kImageRotated)) << i;
         EXPECT_TRUE(CallsOf(calls, a.reel[0], DrawCall::kModel).empty());   // the reels give way to the roulette
         EXPECT_TRUE(CallsOf(calls, a.win[3], DrawCall::kImageRotated).empty());
     }},
    {"a jackpot won",
     [](GameState& s, GameWork&) { s.slotState = kSlotCameraBack; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         EXPECT_TRUE(DrawnAt(calls, Assets().win[3], 512, 320, DrawCall::kImageRotated));
     }},
    {"the jackpot intro",
     [](GameState& s, GameWork&) { s.slotState = kSlotCameraToRoulette; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         EXPECT_TRUE(DrawnAt(calls, Assets().jackpotIntro, 0, 0));
     }},
    {"the fever's opening curtains",
     [](GameState& s, GameWork&) {
         s.slotState = kSlotFever;
         s.feverPhase = kFeverSecondCurtain;
         s.feverWidthA = 100;
         s.feverWidthB = 40;
     },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         EXPECT_TRUE(DrawnAt(calls, Assets().fever[1], 412, 0, DrawCall::kImageQuad));
         EXPECT_TRUE(DrawnAt(calls, Assets().fever[2], 472, 0, DrawCall::kImageQuad));
     }},
    {"the fever's timed play shows the time left and the count",
     [](GameState& s, GameWork&) {
         s.slotState = kSlotFever;
         s.feverPhase = kFeverClosingCurtain;
         s.feverClock = 1250;
         s.feverCount = 37;
         s.feverWidthA = 300;
     },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         const GameAssets& a = Assets();
         const int left[4] = {4, 7, 5, 0};   // 6000 - 1250
         const int xs[4] = {30, 100, 165, 230};
         for (int i = 0; i < 4; ++i) EXPECT_TRUE(DrawnAt(calls, a.digit[left[i]], xs[i], 30, DrawCall::kImageRotated)) << i;
         EXPECT_TRUE(DrawnAt(calls, a.digit[3], 30, 80, DrawCall::kImageRotated));
         EXPECT_TRUE(DrawnAt(calls, a.digit[7], 100, 80, DrawCall::kImageRotated));
         EXPECT_TRUE(DrawnAt(calls, a.fever[6], 212, 0, DrawCall::kImageQuad));
     }},
    {"the fever's multiplier",
     [](GameState& s, GameWork&) {
         s.slotState = kSlotFever;
         s.feverPhase = kFeverMultiplierRoulette;
         s.feverMultiplier = 3;
     },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         EXPECT_TRUE(DrawnAt(calls, Assets().fever[13], 0, 0));
         EXPECT_TRUE(DrawnAt(calls, Assets().fever[11], 0, 0));
     }},
    {"the fever's closing sum",
     [](GameState& s, GameWork&) {
         s.slotState = kSlotFever;
         s.feverPhase = kFeverSum;
         s.feverCount = 12;
         s.feverMultiplier = 2;
     },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         const std::vector<std::string> texts = Texts(calls);
         EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("12枚×5×3倍＝180WIN")), texts.end());
     }},
    {"a large payout queue shows the digits its wheels have",
     [](GameState& s, GameWork&) { s.payoutQueue = 12345; },
     [](const std::vector<DrawCall>& calls, const GameState&) {
         const GameAssets& a = Assets();
         EXPECT_TRUE(CallsOf(calls, a.payoutDigit[0], DrawCall::kModel).empty());   // 12 thousands: no such frame
         const int frames[3] = {3, 4, 5};
         for (int i = 1; i < 4; ++i) {
             const std::vector<DrawCall> wheel = CallsOf(calls, a.payoutDigit[i], DrawCall::kModel);
             ASSERT_EQ(wheel.size(), 1u) << i;
             EXPECT_EQ(wheel[0].frame, frames[i - 1]) << i;
         }
     }},
};

TEST_F(SceneTest, TheOverlayShowsWhatEachStateMeans)
{
    for (const OverlayCase& c : kOverlayCases) {
        SCOPED_TRACE(c.name);
        NewGame();
        c.set(gameState, gameWork);
        const std::vector<DrawCall> calls = Draw();
        c.check(calls, gameState);
    }
}

// Where each thing is drawn between two rule frames.
TEST(SceneMotionTest, WhatMovesIsDrawnBetweenItsTwoPlacesAndWhatAppearsWhereItIs)
{
    EXPECT_FLOAT_EQ(Between(10, 20, 0.25f), 12.5f);
    EXPECT_EQ(Between(0.1f, 0.7f, 1), 0.7f);   // the newer frame exactly, not a sum that rounds
    const struct {
        float a, b, t, want;
    } angles[] = {
        {10, 30, 0.5f, 20},
        {350, 10, 0.5f, 360},      // the disc turning past 360 back to 0: the short way
        {-348, 0, 0.5f, -354},     // a reel wrapping from below -360 to 0
        {0, -12, 0.25f, -3},
        {123.5f, 3.25f, 1, 3.25f},
    };
    for (const auto& c : angles) EXPECT_FLOAT_EQ(AngleBetween(c.a, c.b, c.t), c.want) << c.a << " " << c.b;

    static GameState a, b;   // static: a state is 28 KB
    a = GameState{};
    b = GameState{};
    auto put = [](GameState& s, int i, int state, float x, float y, float z, float tilt, int ball) {
        s.medalState[i] = state, s.medalX[i] = x, s.medalY[i] = y, s.medalZ[i] = z, s.medalTilt[i] = tilt, s.medalIsBall[i] = ball;
    };
    put(a, 0, 6, 100, -200, 600, 0, 0), put(b, 0, 6, 104, -200, 598, 0, 0);       // pushed along
    put(a, 1, 2, 200, -120, 900, -37.5f, 0), put(b, 1, 3, 200, -125, 900, 0, 0);   // falling onto the stage
    put(b, 2, 1, 300, -115, 986, 0, 0);                                          // dropped this frame
    put(a, 3, 6, 300, -200, 560, 0, 0);                                          // paid out this frame
    put(a, 4, 6, 120, -200, 540, 0, 0), put(b, 4, 1, 410, -115, 986, 0, 0);      // paid out and the slot taken again
    put(a, 5, 6, 150, -200, 600, 0, 1), put(b, 5, 6, 152, -200, 600, 0, 0);      // a ball gone, a medal in its slot
    MedalPlace place{};
    ASSERT_TRUE(MedalBetween(a, b, 0, 0.5f, place));
    EXPECT_FLOAT_EQ(place.x, 102);
    EXPECT_FLOAT_EQ(place.z, 599);
    ASSERT_TRUE(MedalBetween(a, b, 1, 0.5f, place));
    EXPECT_FLOAT_EQ(place.y, -122.5f);
    EXPECT_FLOAT_EQ(place.tilt, -18.75f);
    for (const int appears : {2, 4, 5}) {
        ASSERT_TRUE(MedalBetween(a, b, appears, 0.5f, place)) << appears;
        EXPECT_EQ(place.x, b.medalX[appears]) << appears;
    }
    EXPECT_FALSE(MedalBetween(a, b, 3, 0.5f, place));
    EXPECT_FALSE(MedalBetween(a, b, 6, 0.5f, place));
}

// The picture between two rule frames: a medal moved 50 units to the right
// is drawn half way between its places, and the newer frame's picture is the
// one a single drawing of it gives.
TEST_F(SceneTest, AMedalIsDrawnBetweenItsTwoRuleFramePlaces)
{
    NewGame();
    for (int32_t& state : gameState.medalState) state = 0;
    gameState.medalState[0] = 6;
    gameState.medalX[0] = 250, gameState.medalY[0] = -200, gameState.medalZ[0] = 600;
    auto picture = [&](float t) {
        ClearScreen();
        DrawSceneBetween(t);
        ReadBack();
        return pixels_;
    };
    ForgetSceneMotion();
    StepAndKeepScene();
    const std::vector<uint32_t> alone = picture(1);
    gameState.medalX[0] = 300;
    StepAndKeepScene();
    const std::vector<uint32_t> older = picture(0), half = picture(0.5f), newer = picture(1);
    gameState.medalState[0] = 0;
    StepAndKeepScene();
    const std::vector<uint32_t> empty = picture(1);
    // The medal's pixels: those that differ from the empty table, above the
    // panel and in front of the roulette (whose disc turns each frame).
    auto centre = [&](const std::vector<uint32_t>& p) {
        double sum = 0;
        int n = 0;
        for (int y = 300; y < 580; ++y) {
            for (int x = 0; x < 1024; ++x) {
                if (p[y * 1024 + x] != empty[y * 1024 + x]) sum += x, ++n;
            }
        }
        EXPECT_GT(n, 50);
        return n ? sum / n : 0;
    };
    const double from = centre(older), between = centre(half), to = centre(newer);
    EXPECT_EQ(older, alone);
    EXPECT_GT(to - from, 30);
    EXPECT_NEAR(between, (from + to) / 2, (to - from) / 8) << from << " " << to;

    DrawScene();   // a single drawing of the rule frame is the last display frame
    ReadBack();
    const std::vector<uint32_t> single = pixels_;
    EXPECT_EQ(picture(1), single);
}

// A damaged save is drawn as it is played: no read outside an asset table,
// nothing undefined (these matter under the sanitizers), and the credit
// limit holds after every drawn frame.
TEST_F(SceneTest, DamagedSavesAreDrawnFrameAfterFrame)
{
    const uint32_t patterns[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x7FC00000u /* NaN */,
                                 0x7F800000u /* +inf */, 0xFF800000u /* -inf */, 0x4F000000u /* 2^31 */, 0};
    for (const uint32_t pattern : patterns) {
        SCOPED_TRACE(pattern);
        NewGame();
        std::mt19937 bytes(pattern);
        auto* words = reinterpret_cast<uint32_t*>(&gameState);
        for (size_t i = 0; i < sizeof gameState / 4; ++i) words[i] = pattern ? pattern : static_cast<uint32_t>(bytes());
        for (int frame = 0; frame < 20; ++frame) {
            StepPlayingFrame();
            std::vector<DrawCall> calls;
            SetDrawCallTrace(&calls);
            ClearScreen();
            DrawScene();
            DrawSceneBetween(0.5f);   // and between it and the frame before
            SetDrawCallTrace(nullptr);
            EndPlayingFrame();
            EndJournalFrame();
            ASSERT_LE(gameState.credit, 99999);
            ASSERT_FALSE(calls.empty());   // the panel at least
        }
    }
}

std::vector<char> FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A save reached by the simulator, then played on through the simulator's
// frame and through the real drawing, several display frames to each rule
// frame: the two records must be the same.
struct EquivalenceCase {
    const char* name;
    uint32_t seed;
    const char* until;                 // "" : a busy table after 600 frames
    std::vector<std::string> keys;     // extra --hold / --tap words
    bool (*exercised)();               // a drawn state the run must pass through
};

TEST_F(SceneTest, TheRealDrawingChangesTheStateAsTheSimulatorDoes)
{
    const std::vector<EquivalenceCase> cases = {
        {"a busy table", 1, "", {}, [] { return gameState.ballState == 0; }},
        {"a spin", 1, "spin", {}, [] { return gameState.slotState == kSlotStopping; }},
        {"the press challenge", 1, "challenge", {}, [] { return gameWork.challengeImageShown == 1; }},
        {"jackpot mode", 1, "roulette", {"--hold", "T", "--tap", "F3/50"},
         [] { return gameState.slotState >= 12 && gameState.slotState <= 17 && gameState.ballState != 0; }},
        {"the fever game", 5, "fever-time", {}, [] { return gameState.slotState == kSlotFever; }},
    };
    for (const EquivalenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = {"vaduvadoz-sim", "--credit", "99999", "--hold", "A", "--aim", "sweep",
                                          "--space-when-asked", "--seed", std::to_string(c.seed), "--save", "start.dat"};
        words.insert(words.end(), c.keys.begin(), c.keys.end());
        if (*c.until) words.insert(words.end(), {"--until", c.until, "--frames", "100000"});
        else words.insert(words.end(), {"--frames", "600"});
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        SimulationOptions start;
        std::string error;
        ASSERT_TRUE(ParseSimulationArguments(static_cast<int>(argv.size()), argv.data(), start, error)) << error;
        const SimulationResult reached = RunSimulation(start);
        ASSERT_TRUE(reached.saved);
        ASSERT_TRUE(!*c.until || reached.reachedUntil);

        SimulationOptions on = start;
        on.until.clear();
        on.loadPath = NativePath("start.dat");
        on.frames = 120;
        on.seed = 99;
        on.beforePlay = [] {
            // The pictures and models; no effects, as in the simulator: the
            // rules that wait for an effect would otherwise follow the wall clock.
            LoadAssets();
            for (Handle& effect : gameAssets.sound) effect = kInvalidHandle;
        };
        on.savePath = NativePath("simulated.dat");
        RunSimulation(on);
        const int simulatedNext = RandomUpTo(1000000);

        int exercised = 0;
        on.savePath = NativePath("drawn.dat");
        on.drawFrame = [&] {   // smooth motion: three display frames for the rule frame
            StepAndKeepScene();
            for (const float t : {1 / 3.0f, 2 / 3.0f, 1.0f}) {
                ClearScreen();
                DrawSceneBetween(t);
            }
            exercised += c.exercised();
        };
        RunSimulation(on);
        EXPECT_GT(exercised, 0);
        EXPECT_EQ(RandomUpTo(1000000), simulatedNext);
        const std::vector<char> simulated = FileBytes("simulated.dat"), drawn = FileBytes("drawn.dat");
        ASSERT_EQ(simulated.size(), sizeof(GameState));
        const auto differ = std::mismatch(simulated.begin(), simulated.end(), drawn.begin(), drawn.end());
        EXPECT_TRUE(differ.first == simulated.end() && differ.second == drawn.end())
            << "first difference at byte " << (differ.first - simulated.begin());
        for (size_t i = 0; i < simulated.size() && i < drawn.size(); ++i) {
            if (simulated[i] != drawn[i]) { ADD_FAILURE() << "offset " << i; break; }
        }
    }
}

}  // namespace
