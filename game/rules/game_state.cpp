// game_state.cpp - the record, its fields' bounds and the start-up defaults.
#include "game/rules/game_state.h"

#include <bit>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <type_traits>

#include "game/rules/record_values.h"

static_assert(std::endian::native == std::endian::little, "the save file is little-endian");

GameState gameState;
GameWork gameWork;


namespace {

// The record's fields in their order, each with the values the rules can leave
// in it between two frames, when a save is written (every element of an array
// alike). A loaded record with a value outside them was not written by a game.
struct SaveField {
    const char* name;
    size_t offset;
    size_t count;        // 1, or an array's length
    char kind;           // 'i' int32, 'f' float, 'd' double
    double lowest, highest;   // ±infinity: no bound (floats must still be numbers)
    bool zeroToo;        // 0 as well: the value before the rules first set the field
    bool (*isValue)(int32_t value);   // the values of a field of states, or nullptr
};

constexpr double kNoBound = std::numeric_limits<double>::infinity();
constexpr double kBelow360 = 359.999969;   // the largest float below 360: the angles wrap there

constexpr bool IsMedalState(int32_t value)
{
    switch (value) {
    case kMedalEmpty: case kMedalOnRail: case kMedalPayoutFromLeft: case kMedalPayoutFromRight:
    case kMedalDropping: case kMedalOnStage: case kMedalOnSlope: case kMedalSettling: case kMedalBehindPusher:
    case kMedalFrontArea: case kMedalFallingOff: case kMedalBallRising:
        return true;
    default:
        return false;
    }
}

template <typename Member>
constexpr SaveField Field(const char* name, size_t offset, double lowest, double highest, bool zeroToo = false,
                          bool (*isValue)(int32_t) = nullptr)
{
    using Element = std::remove_all_extents_t<Member>;
    static_assert(std::is_same_v<Element, int32_t> || std::is_same_v<Element, float> || std::is_same_v<Element, double>);
    return SaveField{name, offset, sizeof(Member) / sizeof(Element),
                     std::is_same_v<Element, double> ? 'd' : std::is_same_v<Element, float> ? 'f' : 'i',
                     lowest, highest, zeroToo, isValue};
}

#define SAVE_FIELD(member, ...) Field<decltype(GameState::member)>(#member, offsetof(GameState, member), __VA_ARGS__)
#define ANY -kNoBound, kNoBound

// Where a bound is not the plain one: the pusher overshoots its turning
// points; the ball stock is -1 while a jackpot mode reached without a ball
// plays its one roulette ball; the lottery range, the presses a challenge
// needs and the lift's height are 0 until the rules first set them; counters
// that only count up have no upper bound (the test keys add to some).
constexpr SaveField kSaveFieldTable[] = {
    SAVE_FIELD(pocketLit, 0, 1),
    SAVE_FIELD(pocketTimer, 0, kNoBound),
    SAVE_FIELD(pusherPosition, ANY),
    SAVE_FIELD(pusherSpeed, ANY),
    SAVE_FIELD(pusherMode, 0, 2),
    SAVE_FIELD(aimOffset, -90, 90),
    SAVE_FIELD(discAngle, 0, kBelow360),
    SAVE_FIELD(medalState, kMedalBallRising, kMedalFallingOff, false, IsMedalState),
    SAVE_FIELD(medalLevel, -1, 5),
    SAVE_FIELD(medalX, ANY),
    SAVE_FIELD(medalY, ANY),
    SAVE_FIELD(medalZ, ANY),
    SAVE_FIELD(medalTilt, ANY),
    SAVE_FIELD(medalIsBall, 0, 1),
    SAVE_FIELD(ballState, kBallLeaving, kBallCaught),
    SAVE_FIELD(ballRadius, ANY),
    SAVE_FIELD(ballSpeed, ANY),
    SAVE_FIELD(ballOrbitAngle, ANY),
    SAVE_FIELD(ballX, ANY),
    SAVE_FIELD(ballY, ANY),
    SAVE_FIELD(ballZ, ANY),
    SAVE_FIELD(reserved0, ANY),
    SAVE_FIELD(ballLeaveTime, ANY),
    SAVE_FIELD(stock, 0, kStockLimit),
    SAVE_FIELD(lotteryRange, kLotteryRangeLowest, kLotteryRangeHighest, true),
    SAVE_FIELD(reelAngle, -kBelow360, 0),
    SAVE_FIELD(payoutQueue, 0, kNoBound),
    SAVE_FIELD(jackpotPool, 0, kCounterLimit),
    SAVE_FIELD(jackpotAccumulator, 0, kNoBound),
    SAVE_FIELD(boardPosition, kBoardJackpotSquare, 0),
    SAVE_FIELD(messageIndex, 0, 7),
    SAVE_FIELD(lostCount, 0, kNoBound),
    SAVE_FIELD(wonCount, 0, kNoBound),
    SAVE_FIELD(ballStock, -1, kNoBound),
    SAVE_FIELD(jackpotCounted, 0, kCounterLimit),
    SAVE_FIELD(jackpotToCount, 0, kNoBound),
    SAVE_FIELD(jackpotTaken, 0, 1),
    SAVE_FIELD(feverPhase, kFeverStart, kFeverSum),
    SAVE_FIELD(feverTimer, 0, kNoBound),
    SAVE_FIELD(feverWidthA, 0, 512),
    SAVE_FIELD(feverWidthB, 0, 512),
    SAVE_FIELD(feverClock, 0, kFeverClockEnd),
    SAVE_FIELD(feverCount, 0, kNoBound),
    SAVE_FIELD(feverMultiplier, 0, kFeverMultiplierSteps - 1),
    SAVE_FIELD(credit, 0, kCreditLimit),
    SAVE_FIELD(windowSizeOption, 0, 2),
    SAVE_FIELD(screenModeOption, 0, 1),
    SAVE_FIELD(medalModelOption, 0, 1),
    SAVE_FIELD(reserved1, ANY),
    SAVE_FIELD(slotPresentation, kPresentPlain, kPresentChallenge),
    SAVE_FIELD(slotStage, kChallengeStageShown, 5),
    SAVE_FIELD(slotCounter, 0, kNoBound),
    SAVE_FIELD(slotTickCounter, 0, kNoBound),
    SAVE_FIELD(reelTarget, 0, kSymbols - 1),
    SAVE_FIELD(slotClass, kClassLoss, kClassCount - 1),
    SAVE_FIELD(slotDraw, ANY),
    SAVE_FIELD(slotPresentationRoll, ANY),
    SAVE_FIELD(slotAux, ANY),
    SAVE_FIELD(challengeNeeded, 5, 45, true),
    SAVE_FIELD(challengePresses, 0, kNoBound),
    SAVE_FIELD(challengeReelAngle, -kBelow360, 0),
    SAVE_FIELD(reserved2, ANY),
    SAVE_FIELD(cameraLift, 0, 160),
    SAVE_FIELD(cameraAdvance, 0, 620),
    SAVE_FIELD(slotState, kSlotIdle, kSlotFever),
    SAVE_FIELD(liftHeight, 2, 20, true),
};

#undef ANY
#undef SAVE_FIELD

constexpr size_t ElementBytes(const SaveField& f) { return f.kind == 'd' ? 8 : 4; }

// Every byte of the record belongs to exactly one field, in order.
constexpr bool FieldsCoverTheRecord()
{
    size_t at = 0;
    for (const SaveField& f : kSaveFieldTable) {
        if (f.offset != at) return false;
        at += f.count * ElementBytes(f);
    }
    return at == sizeof(GameState);
}
static_assert(FieldsCoverTheRecord());

// Element i of a field as a double (every int32 and float is one exactly).
double ValueAt(const GameState& state, const SaveField& f, size_t i)
{
    const auto* at = reinterpret_cast<const uint8_t*>(&state) + f.offset + i * ElementBytes(f);
    if (f.kind == 'i') {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    if (f.kind == 'f') {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    double v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool IsPossible(const SaveField& f, double v)
{
    if (!std::isfinite(v)) return false;
    if (f.isValue) return f.isValue(static_cast<int32_t>(v));
    return (v >= f.lowest && v <= f.highest) || (f.zeroToo && v == 0);
}

std::string ElementName(const SaveField& f, size_t i)
{
    return f.count == 1 ? std::string(f.name) : std::string(f.name) + "[" + std::to_string(i) + "]";
}

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

}  // namespace

std::string SaveDamageOf(const GameState& state)
{
    for (const SaveField& f : kSaveFieldTable) {
        if (f.lowest == -kNoBound && f.highest == kNoBound && f.kind == 'i') continue;   // any int is possible
        for (size_t i = 0; i < f.count; ++i) {
            const double v = ValueAt(state, f, i);
            if (IsPossible(f, v)) continue;
            std::string said = ElementName(f, i) + " " + Number(v);
            if (!std::isfinite(v) || f.lowest == -kNoBound) return said;
            if (f.isValue) return said + ", not one of its states";
            said += ", outside " + Number(f.lowest) + " to " + (f.highest == kNoBound ? "any" : Number(f.highest));
            return said + (f.zeroToo ? " (or 0)" : "");
        }
    }
    return "";
}

std::string FormatSaveFields(const GameState& state)
{
    std::string out;
    for (const SaveField& f : kSaveFieldTable) {
        for (size_t i = 0; i < f.count; ++i) {
            const double v = ValueAt(state, f, i);
            char line[128];
            std::snprintf(line, sizeof line, f.kind == 'd' ? "%s %.17g\n" : f.kind == 'f' ? "%s %.9g\n" : "%s %.0f\n",
                          ElementName(f, i).c_str(), v);
            out += line;
        }
    }
    return out;
}

void ApplyStartupDefaults()
{
    if (gameState.credit <= 0) {
        gameState.credit = 500;
        gameState.lotteryRange = 400;
    } else if (gameState.lotteryRange == 0) {
        gameState.lotteryRange = 250;
    }
}

bool IsNewGame()
{
    return gameState.credit <= 0 && gameState.wonCount == 0 && gameState.lostCount == 0;
}

void ResetGameWork()
{
    std::memset(&gameWork, 0, sizeof gameWork);
    gameWork.payoutSideCounter = 1;
}

void LimitCredit()
{
    if (gameState.credit > kCreditLimit) gameState.credit = kCreditLimit;
}
