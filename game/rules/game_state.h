// game_state.h - the game's persistent record and its working values.
//
// GameState is the save file: 28296 bytes written raw to "Savedata.dat" and
// read back at start-up (game/record/save_file.h), so a run resumes exactly where it stopped - in the
// middle of a spin, a bonus sequence or a medal's fall. Every game operation
// reads and writes its fields directly. The layout is fixed: each field's
// offset is checked at compile time below.
//
// GameWork holds what is not saved: key counters, the small counters of the
// frame loop, and event statistics for the simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>


constexpr int kMedalSlots = 1000;

struct GameState {
    int32_t pocketLit[3];
    int32_t pocketTimer[3];
    float pusherPosition;
    float pusherSpeed;
    int32_t pusherMode;
    float aimOffset;
    float discAngle;
    int32_t medalState[kMedalSlots];
    int32_t medalLevel[kMedalSlots];
    float medalX[kMedalSlots];
    float medalY[kMedalSlots];
    float medalZ[kMedalSlots];
    float medalTilt[kMedalSlots];
    int32_t medalIsBall[kMedalSlots];
    int32_t ballState;
    float ballRadius;
    float ballSpeed;
    double ballOrbitAngle;
    float ballX;
    float ballY;
    float ballZ;
    int32_t reserved0;
    int32_t ballLeaveTime;
    int32_t stock;
    int32_t lotteryRange;
    float reelAngle[3];
    int32_t payoutQueue;
    int32_t jackpotPool;
    float jackpotAccumulator;
    int32_t boardPosition;
    int32_t messageIndex;
    int32_t lostCount;
    int32_t wonCount;
    int32_t ballStock;
    int32_t jackpotCounted;
    int32_t jackpotToCount;
    int32_t jackpotTaken;
    int32_t feverPhase;
    int32_t feverTimer;
    int32_t feverWidthA;
    int32_t feverWidthB;
    int32_t feverClock;
    int32_t feverCount;
    int32_t feverMultiplier;
    int32_t credit;
    int32_t windowSizeOption;
    int32_t screenModeOption;
    int32_t medalModelOption;
    int32_t reserved1[7];
    int32_t slotPresentation;
    int32_t slotStage;
    int32_t slotCounter;
    int32_t slotTickCounter;
    int32_t reelTarget[3];
    int32_t slotClass;
    int32_t slotDraw;
    int32_t slotPresentationRoll;
    int32_t slotAux;
    int32_t challengeNeeded;
    int32_t challengePresses;
    float challengeReelAngle;
    int32_t reserved2;
    float cameraLift;
    float cameraAdvance;
    int32_t slotState;
    int32_t liftHeight;
};

constexpr size_t kGameStateSize = 28296;

static_assert(sizeof(GameState) == kGameStateSize);
static_assert(offsetof(GameState, pocketLit) == 0);
static_assert(offsetof(GameState, pocketTimer) == 12);
static_assert(offsetof(GameState, pusherPosition) == 24);
static_assert(offsetof(GameState, pusherSpeed) == 28);
static_assert(offsetof(GameState, pusherMode) == 32);
static_assert(offsetof(GameState, aimOffset) == 36);
static_assert(offsetof(GameState, discAngle) == 40);
static_assert(offsetof(GameState, medalState) == 44);
static_assert(offsetof(GameState, medalLevel) == 4044);
static_assert(offsetof(GameState, medalX) == 8044);
static_assert(offsetof(GameState, medalY) == 12044);
static_assert(offsetof(GameState, medalZ) == 16044);
static_assert(offsetof(GameState, medalTilt) == 20044);
static_assert(offsetof(GameState, medalIsBall) == 24044);
static_assert(offsetof(GameState, ballState) == 28044);
static_assert(offsetof(GameState, ballRadius) == 28048);
static_assert(offsetof(GameState, ballSpeed) == 28052);
static_assert(offsetof(GameState, ballOrbitAngle) == 28056);
static_assert(offsetof(GameState, ballX) == 28064);
static_assert(offsetof(GameState, ballY) == 28068);
static_assert(offsetof(GameState, ballZ) == 28072);
static_assert(offsetof(GameState, reserved0) == 28076);
static_assert(offsetof(GameState, ballLeaveTime) == 28080);
static_assert(offsetof(GameState, stock) == 28084);
static_assert(offsetof(GameState, lotteryRange) == 28088);
static_assert(offsetof(GameState, reelAngle) == 28092);
static_assert(offsetof(GameState, payoutQueue) == 28104);
static_assert(offsetof(GameState, jackpotPool) == 28108);
static_assert(offsetof(GameState, jackpotAccumulator) == 28112);
static_assert(offsetof(GameState, boardPosition) == 28116);
static_assert(offsetof(GameState, messageIndex) == 28120);
static_assert(offsetof(GameState, lostCount) == 28124);
static_assert(offsetof(GameState, wonCount) == 28128);
static_assert(offsetof(GameState, ballStock) == 28132);
static_assert(offsetof(GameState, jackpotCounted) == 28136);
static_assert(offsetof(GameState, jackpotToCount) == 28140);
static_assert(offsetof(GameState, jackpotTaken) == 28144);
static_assert(offsetof(GameState, feverPhase) == 28148);
static_assert(offsetof(GameState, feverTimer) == 28152);
static_assert(offsetof(GameState, feverWidthA) == 28156);
static_assert(offsetof(GameState, feverWidthB) == 28160);
static_assert(offsetof(GameState, feverClock) == 28164);
static_assert(offsetof(GameState, feverCount) == 28168);
static_assert(offsetof(GameState, feverMultiplier) == 28172);
static_assert(offsetof(GameState, credit) == 28176);
static_assert(offsetof(GameState, windowSizeOption) == 28180);
static_assert(offsetof(GameState, screenModeOption) == 28184);
static_assert(offsetof(GameState, medalModelOption) == 28188);
static_assert(offsetof(GameState, reserved1) == 28192);
static_assert(offsetof(GameState, slotPresentation) == 28220);
static_assert(offsetof(GameState, slotStage) == 28224);
static_assert(offsetof(GameState, slotCounter) == 28228);
static_assert(offsetof(GameState, slotTickCounter) == 28232);
static_assert(offsetof(GameState, reelTarget) == 28236);
static_assert(offsetof(GameState, slotClass) == 28248);
static_assert(offsetof(GameState, slotDraw) == 28252);
static_assert(offsetof(GameState, slotPresentationRoll) == 28256);
static_assert(offsetof(GameState, slotAux) == 28260);
static_assert(offsetof(GameState, challengeNeeded) == 28264);
static_assert(offsetof(GameState, challengePresses) == 28268);
static_assert(offsetof(GameState, challengeReelAngle) == 28272);
static_assert(offsetof(GameState, reserved2) == 28276);
static_assert(offsetof(GameState, cameraLift) == 28280);
static_assert(offsetof(GameState, cameraAdvance) == 28284);
static_assert(offsetof(GameState, slotState) == 28288);
static_assert(offsetof(GameState, liftHeight) == 28292);

// Counts of game events since start-up, for the simulator's report.
struct GameStats {
    int64_t playerDrops;
    int64_t payoutMedals;       // medals released onto the stage by payouts
    int64_t pocketCatches;
    int64_t medalsWon;
    int64_t medalsLost;
    int64_t ballsWon;
    int64_t spinsByClass[16];   // index class + 1: 0 is a loss
    int64_t spinsByPresentation[5];
    int64_t challengesWon;
    int64_t challengesTimedOut;
    int64_t boardSteps;
    int64_t ballLifts;
    int64_t jackpotModes;
    int64_t jackpotPoolsWon;
    int64_t rouletteBalls;
    int64_t feverGames;
    int64_t feverPaid;
    int64_t jackpotModePaid;
};

constexpr int32_t kGamePhaseLoading = 0;   // the loading pass is next
constexpr int32_t kGamePhasePlaying = 1;

struct GameWork {
    int32_t keyHoldCounters[256];
    int32_t gamePhase;          // kGamePhaseLoading, kGamePhasePlaying
    int32_t autoDropTimer;
    int32_t payoutSideCounter;  // 1 to 4
    int32_t challengeImageShown;
    int32_t waitsToResume;      // set by EnterPlay: the first frame takes saved waits onto this run's clock
    int32_t riseSlot;
    int32_t currentSlot;
    const char* music;          // the piece last asked for, or nullptr
    GameStats stats;
};

extern GameState gameState;
extern GameWork gameWork;

// What is out of place in a record: "" for one a game could have written, else
// the first field holding a value the rules never leave in it between two
// frames (when a save is written), with that value and the field's bounds
// ("boardPosition -2576, outside -2560 to 0").
std::string SaveDamageOf(const GameState& state);
// A record's fields by name, one "name value" line each (array elements as
// "name[i] value", floats to 9 significant digits), for scripts that check a save.
std::string FormatSaveFields(const GameState& state);
void ApplyStartupDefaults();    // credit 500 / lottery range 400 for a new game; range 250 if unset
// The record as loaded is one no game was played in: no credit, and no medal
// ever won or lost (no save, or a damaged one set aside).
bool IsNewGame();
void ResetGameWork();           // working values as at program start
void LimitCredit();             // credit above 99998 becomes 99999
