// The player's aids against the rules: the guide's payout table says what
// the machine pays, the pop-ups follow what a frame queued, the credit-out
// restart is the program's own restart, and a journal replays it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/bonus.h"
#include "game/show/guide.h"
#include "game/show/hints.h"
#include "game/record/journal.h"
#include "game/rules/slot.h"
#include "tests/game/game_fixture.h"
#include "tests/game/key_letters.h"
#include "game/record/save_file.h"

namespace {

class HintsTest : public test::GameTest {
protected:
    void SetUp() override
    {
        test::GameTest::SetUp();
        ResetHints();
    }
    // One rule frame as the frame loop plays it, the aids watching.
    void PlayObserved()
    {
        PlayFrame();
        ObserveRuleFrame();
    }
    static std::string Medals(int n)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%d枚", n);
        return text;
    }
    static bool Says(const std::string& line, const std::string& what) { return line.find(what) != std::string::npos; }
};

TEST_F(HintsTest, TheGuidesTableSaysWhatEachResultPays)
{
    const std::vector<GuideLine> lines = GuidePayoutLines();
    ASSERT_GE(lines.size(), static_cast<size_t>(kClassCount));
    for (int k = 0; k < kClassCount; ++k) {
        SetUp();
        S.slotState = kSlotResult;
        S.slotClass = k;
        S.lotteryRange = 300;
        S.boardPosition = -512;   // a step from a square, not onto a prize
        const int accumulator = S.jackpotAccumulator;
        StepSlotMachine();
        const int paid = S.payoutQueue, fed = S.jackpotAccumulator - accumulator;
        const std::string& effect = lines[k].effect;
        SCOPED_TRACE("class " + std::to_string(k) + ": " + effect);
        EXPECT_FALSE(lines[k].symbol.empty());
        EXPECT_EQ(Says(effect, Medals(paid)), paid > 0);
        EXPECT_EQ(Says(effect, "JP+" + std::to_string(fed)), fed > 0);
        if (k != kClassOddsShuffle && S.lotteryRange != 300) {
            EXPECT_TRUE(Says(effect, S.lotteryRange < 300 ? "当たりやすく" : "当たりにくく"));
        }
        EXPECT_EQ(Says(effect, "ボーナスボール"), S.slotState == kSlotPusherRetreat);
        EXPECT_EQ(Says(effect, "すごろく"), S.slotState == kSlotBoardStep);
        EXPECT_EQ(Says(effect, "フィーバー"), S.slotState == kSlotFever);
    }
}

TEST_F(HintsTest, TheGuidesBoardSquaresPayAsTheBoardDoes)
{
    std::string board;
    for (const GuideLine& line : GuidePayoutLines()) {
        if (line.symbol.empty()) board += line.effect + "\n";
    }
    int prizes = 0;
    for (int square = 1; square <= kBoardJackpotSquareNumber; ++square) {
        SetUp();
        S.boardPosition = -kBoardSquareWidth * square;
        S.slotState = kSlotBoardStep;
        StepSlotMachine();
        char said[48];
        if (S.slotState == kSlotCameraToRoulette) {
            std::snprintf(said, sizeof said, "%dマス目 ジャックポットモード", square);
        } else {
            std::snprintf(said, sizeof said, "%dマス目 %d枚", square, S.payoutQueue);
        }
        EXPECT_EQ(Says(board, said), S.payoutQueue > 0 || S.slotState == kSlotCameraToRoulette) << square << "\n" << board;
        prizes += S.payoutQueue > 0;
    }
    EXPECT_EQ(prizes, BoardPrizeCount());
}

TEST_F(HintsTest, APopupShowsWhatAFrameQueuedAndTheChallengesOutcome)
{
    PlayObserved();
    EXPECT_EQ(GetWinPopup().framesLeft, 0);
    Hold('T');
    Hold(kVkF1);
    PlayObserved();   // the test keys queue 100 medals
    ReleaseAll();
    EXPECT_EQ(GetWinPopup().medals, 100);
    EXPECT_GT(GetWinPopup().framesLeft, 0);
    for (int i = 0; i < 200 && GetWinPopup().framesLeft > 0; ++i) PlayObserved();
    EXPECT_EQ(GetWinPopup().framesLeft, 0);

    // The pool's tenth of a medal for every medal is no pop-up; a result's feed is.
    for (int i = 0; i < 30; ++i) {
        S.jackpotAccumulator += 0.1f;
        ObserveRuleFrame();
    }
    EXPECT_EQ(GetWinPopup().framesLeft, 0);
    S.jackpotAccumulator = 0;
    ObserveRuleFrame();
    S.slotState = kSlotResult;
    S.slotClass = 2;   // 20 medals and 20 for the pool
    S.lotteryRange = 300;
    PlayObserved();
    EXPECT_EQ(GetWinPopup().medals, 20);
    EXPECT_EQ(GetWinPopup().jackpotFeed, 20);

    // A press challenge met (one press needed), then one that runs out of time.
    for (const bool press : {true, false}) {
        SetUp();
        S.slotState = kSlotStopping;
        S.slotPresentation = kPresentChallenge;
        S.slotStage = kChallengeStagePressing;
        S.slotCounter = 25;
        S.slotClass = 5;
        S.reelTarget[1] = ClassSymbol(5);
        S.challengeNeeded = 1;
        S.slotAux = test::g_now;
        gameWork.challengeImageShown = 1;
        PlayObserved();
        EXPECT_EQ(GetChallengeOutcome(), ChallengeOutcome::None);
        if (press) Hold(kVkSpace);
        else test::g_now += 5000;
        PlayObserved();
        EXPECT_EQ(GetChallengeOutcome(), press ? ChallengeOutcome::Won : ChallengeOutcome::Lost);
    }
}

TEST_F(HintsTest, TheCreditOutNoticeWaitsForNothingLeftToCome)
{
    gameWork.gamePhase = kGamePhasePlaying;
    S.credit = 0;
    S.stock = 1;   // a spin still to come
    S.payoutQueue = 0;
    for (int i = 0; i < 60; ++i) {
        ObserveRuleFrame();
    }
    EXPECT_FALSE(IsCreditOutNoticeShown());
    S.stock = 0;
    for (int i = 0; i < 39; ++i) ObserveRuleFrame();
    EXPECT_FALSE(IsCreditOutNoticeShown());
    ObserveRuleFrame();
    EXPECT_TRUE(IsCreditOutNoticeShown());
    S.credit = 1;   // a medal pushed off comes back
    ObserveRuleFrame();
    EXPECT_FALSE(IsCreditOutNoticeShown());
}

// The record and the working values a journal starts from.
struct Machine {
    std::vector<uint8_t> record;
    std::vector<int32_t> work;
    bool operator==(const Machine&) const = default;
};
Machine TakeMachine()
{
    Machine m;
    m.record.resize(sizeof gameState);
    std::memcpy(m.record.data(), &gameState, sizeof gameState);
    for (const JournalKey& key : kJournalKeys) m.work.push_back(gameWork.keyHoldCounters[key.code]);
    for (const auto field : kJournalWorkFields) m.work.push_back(gameWork.*field);
    m.work.push_back(gameWork.gamePhase);
    return m;
}

TEST_F(HintsTest, TheCreditOutRestartIsTheProgramsRestart)
{
    // A machine out of credit with medals on the table and waits under way.
    S.credit = 0;
    S.lotteryRange = 230;
    S.jackpotPool = 37;
    S.boardPosition = -768;
    PutMedal(3, 1, 0, 300, -198, 700);
    PutMedal(9, 1, 1, 250, -188, 640);
    gameWork.gamePhase = kGamePhasePlaying;
    gameWork.autoDropTimer = 3;
    gameWork.payoutSideCounter = 3;
    gameWork.keyHoldCounters[kKeyZ] = 7;
    const GameState before = gameState;

    RestartMachine();
    const Machine restarted = TakeMachine();
    EXPECT_EQ(S.credit, 500);

    // The program's way: the save written, a new run's working values, the save read, play entered.
    gameState = before;
    const std::string save = (std::filesystem::path(testing::TempDir()) / "restart-save.dat").string();
    ASSERT_TRUE(SaveGameStateFile(GamePath(save)));
    ResetGameWork();
    ASSERT_TRUE(LoadGameStateFile(GamePath(save)));
    EnterPlay();
    std::filesystem::remove(save);
    EXPECT_TRUE(restarted == TakeMachine());
}

TEST_F(HintsTest, AJournalReplaysTheRestartWhereItWasMade)
{
    const std::string path = (std::filesystem::path(testing::TempDir()) / "restart.journal").string();
    S.credit = 3;
    S.lotteryRange = 250;
    gameWork.gamePhase = kGamePhasePlaying;
    std::string error;
    ASSERT_TRUE(StartRecording(NativePath(path), 99, error)) << error;
    Hold('A');   // the credit streams out
    int frames = 0;
    for (; frames < 400 && S.credit > 0; ++frames) PlayFrame();
    ASSERT_EQ(S.credit, 0);
    ReleaseAll();
    for (int i = 0; i < 30; ++i, ++frames) PlayFrame();
    RestartMachineRecorded();
    EXPECT_EQ(S.credit, 500);
    Hold('Z');
    for (int i = 0; i < 100; ++i, ++frames) {
        if (i == 50) Release('Z');
        PlayFrame();
    }
    ReleaseAll();
    ASSERT_TRUE(FinishJournal(error)) << error;
    const Machine recorded = TakeMachine();
    ASSERT_LT(S.credit, 500);

    std::memset(&gameState, 0, sizeof gameState);
    ResetGameWork();
    ASSERT_TRUE(StartReplay(NativePath(path), error)) << error;
    gameWork.gamePhase = kGamePhasePlaying;
    Hold('X');   // a replay plays the journal's keys, not the player's
    int replayed = 0;
    for (; replayed < frames + 10; ++replayed) {
        NextFrameKeys();
        if (IsReplayOver()) break;
        StepPlayingFrame();
        StepDrawnStates();
        EndPlayingFrame();
        EndJournalFrame();
    }
    EXPECT_EQ(replayed, frames);
    std::string message;
    EXPECT_TRUE(FinishJournal(message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(recorded == TakeMachine());
    std::filesystem::remove(path);
}

}  // namespace
