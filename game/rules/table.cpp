// table.cpp - pusher, aim, drops and the medal state machine.
//
// The frame's slot loop: for each slot p from 0 to 999, first p pushes every
// live medal of its own level within 30 units (only the pushed medal moves),
// then p takes its motion steps, which are tested one after another so a
// medal can pass through several states in one frame.
//
// The plain form of the push scans all 1000 slots five times per slot (five
// million level tests per frame). StepTable gets the same floats faster: a
// push from c changes only the pushed medal, and each pushed medal's change
// depends only on its own position and c's, so the order in which c visits
// the medals it reaches does not matter. It keeps a contact grid per level:
// cells of 30 x 30 units holding the live medals of that level, so every
// medal within 30 of c lies in the 3 x 3 cells around c's. The candidates are
// gathered before c pushes anything, then pushed, then moved to their new
// cells; a slot is re-filed after its own motion too.
#include "game/rules/table.h"

#include <cmath>
#include <algorithm>

#include "engine/core/time_random.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/outside.h"

namespace {

constexpr int kLevels = 5;
constexpr double kSlopeAngle = -0.6544985175132751;   // -37.5 degrees
const double kFallStepZ = 10.0 * std::cos(kSlopeAngle);
const double kFallStepY = 10.0 * std::sin(kSlopeAngle);

// Pocket catch ranges of medalX (inclusive), tested centre, right, left.
struct Pocket {
    int lamp;
    float minX;
    float maxX;
};
constexpr Pocket kPocketTestOrder[] = {{1, 315, 325}, {2, 401, 411}, {0, 226, 236}};

GameState& S = gameState;

bool IsLiveLevel(int slot)
{
    return S.medalState[slot] != kMedalEmpty && S.medalLevel[slot] >= 1 && S.medalLevel[slot] <= kLevels;
}

// Within 30 units (false for a position that is not a number).
inline bool InReach(int c, int i)
{
    const float u = S.medalX[i] - S.medalX[c];
    const float w = S.medalZ[i] - S.medalZ[c];
    return u * u + w * w <= 900.0f;
}

// c pushes i, which is within its reach.
void PushInReach(int c, int i)
{
    const float u = S.medalX[i] - S.medalX[c];
    const float w = S.medalZ[i] - S.medalZ[c];
    const double theta = std::atan2(static_cast<double>(w), static_cast<double>(u));
    const float p = 3.0f * std::cos(static_cast<float>(theta));
    if (p > 0) {
        S.medalZ[i] -= p;
    } else {
        S.medalZ[i] += 3.0 * std::sin(theta);
    }
    S.medalX[i] += p;
    if (S.medalLevel[i] != 1 && S.medalLevel[i] != 2) {
        if (S.medalX[i] >= 340) S.medalX[i] += 0.8;
        if (S.medalX[i] <= 300) S.medalX[i] -= 0.8;
    }
}

// c pushes i if i is within reach; true when it did.
bool PushPair(int c, int i)
{
    if (!InReach(c, i)) return false;
    PushInReach(c, i);
    return true;
}

void StepJackpotFeed()
{
    if (S.jackpotAccumulator >= 1) {
        S.jackpotAccumulator -= 1;
        S.jackpotPool += 1;
        if (S.jackpotPool > kCounterLimit) S.jackpotPool = kCounterLimit;
    }
}

void StepPocketLamps()
{
    for (int k = 0; k < 3; ++k) {
        if (S.pocketLit[k] == 1 && S.pocketTimer[k] > 9) {
            S.pocketLit[k] = 0;
        } else {
            S.pocketTimer[k] += 1;
        }
    }
}

void StepPusher()
{
    // A damaged save's pusher that is not at a number starts again as a new
    // game's: it would carry the damage into every medal it pushes.
    if (!std::isfinite(S.pusherPosition) || !std::isfinite(S.pusherSpeed)) {
        S.pusherPosition = 0;
        S.pusherSpeed = 0;
    }
    if (S.pusherMode == 0) {
        if (S.pusherSpeed < 2) S.pusherSpeed += 0.2;
        if (S.pusherPosition >= 85) S.pusherMode = 1;
    }
    if (S.pusherMode == 1) {
        if (S.pusherSpeed > -2) S.pusherSpeed -= 0.2;
        if (S.pusherPosition >= 94) S.pusherPosition = 94;
        if (S.pusherPosition <= 15) S.pusherMode = 0;
    } else if (S.pusherMode == 2) {
        if (S.pusherPosition < 94) {
            if (S.pusherSpeed < 2) S.pusherSpeed += 0.2;
        } else {
            S.pusherSpeed = 0;
        }
    }
    S.pusherPosition += S.pusherSpeed;
}

void StepAim()
{
    if (IsRuleKeyDown(kKeyLeft)) S.aimOffset -= 5;
    if (IsRuleKeyDown(kKeyRight)) S.aimOffset += 5;
    if (std::isnan(S.aimOffset)) S.aimOffset = 0;   // a damaged save's aim: every medal dropped would carry it
    if (S.aimOffset <= -90) {
        S.aimOffset = -90;
    } else if (S.aimOffset >= 90) {
        S.aimOffset = 90;
    }
}

// Drops one medal into the first free slot; -1 when none is free, the credit
// is spent or the pusher is held at the back.
int DropMedal()
{
    if (S.pusherMode == 2 || S.credit < 1) return -1;
    for (int i = 0; i < kMedalSlots; ++i) {
        if (S.medalState[i] != kMedalEmpty) continue;
        S.medalState[i] = kMedalOnRail;
        S.jackpotAccumulator += 0.1;
        S.medalIsBall[i] = 0;
        S.medalY[i] = -115;
        S.medalZ[i] = 986;
        S.medalTilt[i] = 0;
        S.credit -= 1;
        PlayEffect(kEffectDrop);
        gameWork.stats.playerDrops += 1;
        return i;
    }
    return -1;
}

void StepDrops()
{
    if (IsKeyPressed(kKeyZ) || IsKeyPressed(kKeyX)) {
        const int slot = DropMedal();
        if (slot >= 0) {
            if (IsRuleKeyDown(kKeyX)) S.medalX[slot] = 480;
            if (IsRuleKeyDown(kKeyZ)) S.medalX[slot] = 160;
        }
    }
    if (gameWork.autoDropTimer >= 5 && (IsRuleKeyDown(kKeyA) || IsRuleKeyDown(kKeyS))) {
        const int slot = DropMedal();
        if (slot >= 0) {
            gameWork.autoDropTimer = 0;
            if (IsRuleKeyDown(kKeyS)) S.medalX[slot] = 480;
            if (IsRuleKeyDown(kKeyA)) S.medalX[slot] = 160;
        }
    }
    if (gameWork.autoDropTimer < 5) gameWork.autoDropTimer += 1;
}

void LandOnStage(int p)
{
    S.medalLevel[p] = 1 + RandomUpTo(1);
    S.medalState[p] = kMedalDropping;
}

void ClampToLane(int p)
{
    if (S.medalX[p] <= 194) S.medalX[p] = 194;
    if (S.medalX[p] >= 447) S.medalX[p] = 447;
}

// One settling move of a medal entering the table, toward its level's height.
void SettleOnTable(int p)
{
    switch (S.medalLevel[p]) {
    case 3:
        if (S.medalY[p] > -200) S.medalY[p] -= 2; else S.medalState[p] = kMedalBehindPusher;
        break;
    case 4:
        if (S.medalY[p] > -194) S.medalY[p] -= 5; else S.medalState[p] = kMedalBehindPusher;
        break;
    case 5:
        if (S.medalY[p] > -188) S.medalY[p] -= 5; else S.medalState[p] = kMedalBehindPusher;
        break;
    default:
        break;
    }
}

void LoseMedal(int p)
{
    S.medalState[p] = kMedalEmpty;
    S.lostCount += 1;
    gameWork.stats.medalsLost += 1;
}

// Pocket catch of a medal on the slope; true when a pocket took it.
bool CatchInPocket(int p)
{
    for (const Pocket& pocket : kPocketTestOrder) {
        if (S.medalX[p] < pocket.minX || S.medalX[p] > pocket.maxX) continue;
        if (S.medalY[p] > -165 || S.pocketLit[pocket.lamp] != 0) continue;
        S.pocketLit[pocket.lamp] = 1;
        S.pocketTimer[pocket.lamp] = 0;
        S.medalState[p] = kMedalEmpty;
        if (S.feverPhase <= 5) S.feverCount += 1;
        S.stock += 1;
        gameWork.stats.pocketCatches += 1;
        return true;
    }
    return false;
}

// One motion state's step; false when the medal has left the table this frame.
bool StepOnRail(int p)
{
    float* x = S.medalX;
    if (x[p] >= S.aimOffset + 350) {
        x[p] -= 10;
    } else if (x[p] < S.aimOffset + 290) {
        x[p] += 10;
    } else {
        LandOnStage(p);
    }
    return true;
}

bool StepPayoutFromLeft(int p)
{
    float* x = S.medalX;
    float* z = S.medalZ;
    if (z[p] < 986) {
        z[p] += 8;
        x[p] += 9;
    } else {
        LandOnStage(p);
    }
    if (x[p] >= S.aimOffset + 290) LandOnStage(p);
    return true;
}

bool StepPayoutFromRight(int p)
{
    float* x = S.medalX;
    float* z = S.medalZ;
    if (z[p] < 986) {
        z[p] += 8;
        x[p] -= 9;
    } else {
        LandOnStage(p);
    }
    if (x[p] < S.aimOffset + 350) LandOnStage(p);
    return true;
}

bool StepDropping(int p)
{
    float* y = S.medalY;
    int32_t* state = S.medalState;
    if (S.medalLevel[p] == 1) {
        if (y[p] > -133) y[p] -= 6; else state[p] = kMedalOnStage;
    } else if (S.medalLevel[p] == 2) {
        if (y[p] > -127) y[p] -= 6; else state[p] = kMedalOnStage;
    }
    return true;
}

bool StepOnStage(int p)
{
    float* z = S.medalZ;
    int32_t* state = S.medalState;
    if (z[p] >= 986) z[p] = 986;
    ClampToLane(p);
    z[p] += S.pusherSpeed;
    if (z[p] <= S.pusherPosition + 755) {
        state[p] = kMedalOnSlope;
        S.medalTilt[p] = -37.5;
        S.medalLevel[p] = -1;
    }
    return true;
}

bool StepOnSlope(int p)
{
    float* y = S.medalY;
    float* z = S.medalZ;
    int32_t* state = S.medalState;
    const bool caught = CatchInPocket(p);
    if (S.stock > kStockLimit) S.stock = kStockLimit;
    if (caught) return false;   // a caught medal has left the table
    z[p] -= kFallStepZ;
    y[p] += kFallStepY;
    z[p] += S.pusherSpeed;
    if (y[p] <= -178) {
        S.medalTilt[p] = 0;
        state[p] = kMedalSettling;
        y[p] = -178;
        z[p] = S.pusherPosition + 680;
        S.medalLevel[p] = 3 + RandomUpTo(2);
    }
    return true;
}

bool StepSettling(int p)
{
    float* z = S.medalZ;
    ClampToLane(p);
    z[p] += S.pusherSpeed;
    SettleOnTable(p);
    SettleOnTable(p);
    return true;
}

bool StepBehindPusher(int p)
{
    float* z = S.medalZ;
    int32_t* state = S.medalState;
    if (z[p] > S.pusherPosition + 680) z[p] = S.pusherPosition + 680;
    ClampToLane(p);
    if (z[p] <= 678) state[p] = kMedalFrontArea;
    return true;
}

bool StepFrontArea(int p)
{
    float* x = S.medalX;
    float* y = S.medalY;
    float* z = S.medalZ;
    int32_t* state = S.medalState;
    if (z[p] >= 678) z[p] = 678;
    if (x[p] <= 80 || x[p] >= 560) {
        LoseMedal(p);   // a lost medal leaves the table: it cannot also be won
        return false;
    }
    if (z[p] <= 525) state[p] = kMedalFallingOff;
    if (x[p] <= 125 && z[p] <= 572) z[p] = 572;
    if (x[p] <= 139 && z[p] <= 563) x[p] = 139;
    if (x[p] >= 512 && z[p] <= 572) z[p] = 572;
    if (x[p] >= 503 && z[p] <= 563) x[p] = 503;
    if (S.medalIsBall[p] == 1) {
        if (S.medalLevel[p] != 5) {
            S.medalLevel[p] = 5;
            y[p] = -188;
        }
        if (x[p] > z[p] - 240 && z[p] >= 560) x[p] = z[p] - 240;
        if (x[p] < 880 - z[p] && z[p] >= 560) x[p] = 880 - z[p];
        if (z[p] < 560) x[p] = 320;
    }
    return true;
}

bool StepFallingOff(int p)
{
    float* y = S.medalY;
    int32_t* state = S.medalState;
    if (y[p] >= -300) {
        y[p] -= 20;
    } else if (S.medalIsBall[p] == 1) {
        S.ballStock += 1;
        state[p] = kMedalEmpty;
        PlayEffect(kEffectBallWon);
        gameWork.stats.ballsWon += 1;
    } else {
        PlayEffect(kEffectMedalWon);
        state[p] = kMedalEmpty;
        S.wonCount += 1;
        S.credit += 1;
        if (S.slotState != kSlotJackpotPayout) S.jackpotAccumulator += 0.1;
        gameWork.stats.medalsWon += 1;
    }
    return true;
}

// Each state's step in this order; a medal that changes state walks on into
// the later states' steps in the same frame.
struct MedalStep {
    int state;
    bool (*step)(int p);
};
constexpr MedalStep kMedalSteps[] = {
    {kMedalOnRail, StepOnRail},
    {kMedalPayoutFromLeft, StepPayoutFromLeft},
    {kMedalPayoutFromRight, StepPayoutFromRight},
    {kMedalDropping, StepDropping},
    {kMedalOnStage, StepOnStage},
    {kMedalOnSlope, StepOnSlope},
    {kMedalSettling, StepSettling},
    {kMedalBehindPusher, StepBehindPusher},
    {kMedalFrontArea, StepFrontArea},
    {kMedalFallingOff, StepFallingOff},
};

constexpr int kStepCount = sizeof kMedalSteps / sizeof kMedalSteps[0];

// Where a state's step stands in kMedalSteps, or kStepCount for a state with
// no step. The steps before it cannot match, so the walk starts there.
constexpr int FirstStep(int state)
{
    switch (state) {
    case kMedalOnRail: return 0;
    case kMedalPayoutFromLeft: return 1;
    case kMedalPayoutFromRight: return 2;
    case kMedalDropping: return 3;
    case kMedalOnStage: return 4;
    case kMedalOnSlope: return 5;
    case kMedalSettling: return 6;
    case kMedalBehindPusher: return 7;
    case kMedalFrontArea: return 8;
    case kMedalFallingOff: return 9;
    default: return kStepCount;
    }
}

constexpr bool EveryStepFirstAtItsPlace()
{
    for (int k = 0; k < kStepCount; ++k) {
        if (FirstStep(kMedalSteps[k].state) != k) return false;
    }
    return FirstStep(kMedalEmpty) == kStepCount && FirstStep(kMedalBallRising) == kStepCount;
}
static_assert(EveryStepFirstAtItsPlace(), "FirstStep must follow kMedalSteps");

void StepMedalMotion(int p)
{
    for (int k = FirstStep(S.medalState[p]); k < kStepCount; ++k) {
        const MedalStep& m = kMedalSteps[k];
        if (S.medalState[p] == m.state && !m.step(p)) return;
    }
}

void StepTablePreamble()
{
    StepJackpotFeed();
    StepPocketLamps();
    StepPusher();
    StepAim();
    StepDrops();
}

// The contact grid: per level, a doubly linked list of live slots per cell.
// Positions beyond the grid fall into its edge cells (two medals within
// reach still land in neighbouring cells); a position that is not a number
// is in no cell, as it is within no medal's reach.
class ContactGrid {
public:
    // Brings every slot to the cell its state and position call for: built
    // whole the first time, afterwards only the slots that moved are re-filed
    // (the lists are the grid's own, so they stay whole between frames
    // whatever the record did meanwhile).
    void Update()
    {
        if (!built_) {
            Build();
            built_ = true;
            return;
        }
        for (int i = 0; i < kMedalSlots; ++i) Refile(i);
    }

    // True when the slot is in no list and its record says it is empty:
    // pushing from it, its motion and its re-filing would all do nothing.
    bool Idle(int slot) const
    {
        return level_[slot] == 0 && cell_[slot] == kNone && S.medalState[slot] == kMedalEmpty;
    }

    void Build()
    {
        std::fill(&head_[0][0], &head_[0][0] + sizeof head_ / sizeof head_[0][0], kNone);
        for (int i = 0; i < kMedalSlots; ++i) {
            level_[i] = 0;
            cell_[i] = kNone;
            Refile(i);
        }
    }

    // Moves a slot to the cell and level list its state and position call for.
    void Refile(int slot)
    {
        const int level = IsLiveLevel(slot) ? S.medalLevel[slot] : 0;
        const int cell = level ? CellOf(S.medalX[slot], S.medalZ[slot]) : kNone;
        if (level == level_[slot] && cell == cell_[slot]) return;
        if (cell_[slot] != kNone) Unlink(slot);
        level_[slot] = static_cast<int8_t>(level);
        cell_[slot] = static_cast<int16_t>(cell);
        if (cell != kNone) Link(slot);
    }

    // A pushed medal keeps its state and level; only its cell may change.
    void Moved(int slot)
    {
        const int cell = CellOf(S.medalX[slot], S.medalZ[slot]);
        if (cell == cell_[slot]) return;
        if (cell_[slot] != kNone) Unlink(slot);
        cell_[slot] = static_cast<int16_t>(cell);
        if (cell != kNone) Link(slot);
    }

    // c pushes every live medal of its level within reach. A push moves only
    // the pushed medal, and no medal twice, so the ones in reach are the same
    // whether they are told apart before the pushes or at each.
    void PushFrom(int c)
    {
        if (cell_[c] == kNone) return;
        const int level = level_[c];
        const int cx = cell_[c] % kCellsX;
        const int cz = cell_[c] / kCellsX;
        int count = 0;
        for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, kCellsZ - 1); ++z) {
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, kCellsX - 1); ++x) {
                for (int i = head_[level][z * kCellsX + x]; i != kNone; i = next_[i]) {
                    if (i != c && InReach(c, i)) candidates_[count++] = static_cast<int16_t>(i);
                }
            }
        }
        for (int k = 0; k < count; ++k) {
            PushInReach(c, candidates_[k]);
            Moved(candidates_[k]);
        }
    }

private:
    static constexpr int kNone = -1;
    static constexpr float kCellSize = 30;
    static constexpr float kOriginX = -60;
    static constexpr float kOriginZ = 400;
    static constexpr int kCellsX = 26;   // x -60 .. 720
    static constexpr int kCellsZ = 24;   // z 400 .. 1120

    static int Axis(float value, float origin, int cells)
    {
        const float f = (value - origin) * (1 / kCellSize);
        if (!(f >= 0)) return 0;
        if (f >= static_cast<float>(cells - 1)) return cells - 1;
        return static_cast<int>(f);
    }
    static int CellOf(float x, float z)
    {
        if (std::isnan(x) || std::isnan(z)) return kNone;
        return Axis(z, kOriginZ, kCellsZ) * kCellsX + Axis(x, kOriginX, kCellsX);
    }
    void Link(int slot)
    {
        int16_t& first = head_[level_[slot]][cell_[slot]];
        prev_[slot] = kNone;
        next_[slot] = first;
        if (first != kNone) prev_[first] = static_cast<int16_t>(slot);
        first = static_cast<int16_t>(slot);
    }
    void Unlink(int slot)
    {
        if (prev_[slot] != kNone) {
            next_[prev_[slot]] = next_[slot];
        } else {
            head_[level_[slot]][cell_[slot]] = next_[slot];
        }
        if (next_[slot] != kNone) prev_[next_[slot]] = prev_[slot];
    }

    int16_t head_[kLevels + 1][kCellsX * kCellsZ];
    int16_t next_[kMedalSlots];
    int16_t prev_[kMedalSlots];
    int16_t cell_[kMedalSlots];
    int8_t level_[kMedalSlots];
    int16_t candidates_[kMedalSlots];
    bool built_ = false;
};

ContactGrid g_grid;

}  // namespace

void PushMedals(int level)
{
    const int c = gameWork.currentSlot;
    if (c < 0 || c >= kMedalSlots) return;
    for (int i = 0; i < kMedalSlots; ++i) {
        if (i == c) continue;
        if (S.medalLevel[i] != level || S.medalLevel[c] != level) continue;
        if (S.medalState[i] == kMedalEmpty || S.medalState[c] == kMedalEmpty) continue;
        PushPair(c, i);
    }
}

void StepTablePlain()
{
    StepTablePreamble();
    for (int p = 0; p < kMedalSlots; ++p) {
        gameWork.currentSlot = p;
        for (int level = 1; level <= kLevels; ++level) PushMedals(level);
        StepMedalMotion(p);
    }
}

void StepTable()
{
    StepTablePreamble();
    g_grid.Update();
    for (int p = 0; p < kMedalSlots; ++p) {
        gameWork.currentSlot = p;
        if (g_grid.Idle(p)) continue;
        g_grid.PushFrom(p);
        StepMedalMotion(p);
        g_grid.Refile(p);
    }
}
