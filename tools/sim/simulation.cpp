// simulation.cpp - runs the game logic frame by frame from a key script.
//
// The virtual clock reads clockStart + 50k during the k-th playing frame, so
// the 5000 ms press challenge and the 3000 ms roulette wait last as many
// frames as in real play. Keys reach the game the way real keys do: as a
// virtual-key state read by the engine's keyboard and turned into key codes.
#include "tools/sim/simulation.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/time_random.h"
#include "engine/file/folders.h"
#include "engine/file/whole_file.h"
#include "engine/input/virtual_keys.h"
#include "game/record/journal.h"
#include "game/record/save_file.h"
#include "game/rules/bonus.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/slot.h"
#include "game/rules/table.h"

// Plays the game's rules without a person at the keys. ParseSimulationArguments turns the words
// into options, RunSimulation plays them and FormatSimulationReport describes the state at the
// end. In a scripted run each frame first sets g_clock and fills g_virtualKeys, which the engine
// reads through the two callbacks RunSimulation installs. The game itself lives in the globals
// gameState and gameWork, so runs in one process must follow one another, and a report has to be
// made before the next run clears them.
const char* const kSimulationUsage =
    "usage: vaduvadoz-sim [options]\n"
    "  --load FILE         start from this save (default: a new game)\n"
    "  --save FILE         write the resulting save here (default Savedata-sim.dat; '-' for none)\n"
    "  --frames N          playing frames to run (default 72000, one hour of play)\n"
    "  --seed N            random seed (default 1)\n"
    "  --clock-start MS    virtual clock at the first frame (default 0)\n"
    "  --credit N          top the credit up to N at the start and whenever it falls below 10\n"
    "  --hold KEY[@A-B]    hold KEY (over frames A to B)\n"
    "  --tap KEY/P[@A-B]   press KEY for one frame every P frames (P >= 2)\n"
    "  --aim left|right|sweep   hold an arrow key, or sweep the aim across the table\n"
    "  --space-when-asked  press Space in the press challenge and the fever multiplier\n"
    "  --picture FILE.png  draw each frame with the game's drawing (offscreen, assets from the\n"
    "                      working folder) and write the last one as a PNG\n"
    "  --fields FILE       print the fields of a save, one \"name value\" line each, and stop\n"
    "  --record JOURNAL    write a journal of the run (the game replays it: vaduvadoz --replay)\n"
    "  --replay JOURNAL    play a journal back, as fast as it goes, instead of a script: its start,\n"
    "                      seed and keys are the journal's (with --save, --picture)\n"
    "  --until spin|step|challenge|lift|roulette|fever-time|fever   stop at the first frame of\n"
    "                      reels stopping (step: of a spin that steps the board), the presses of a\n"
    "                      press challenge, the bonus ball rising in the lift, a roulette ball\n"
    "                      rolling in jackpot mode, the fever game's timed play, or its multiplier\n"
    "                      roulette\n"
    "  --study RUNS        play RUNS independent runs (seeds from --seed on, the same script and\n"
    "                      start) and report each figure's mean, deviation, median and 5-95 %\n"
    "  --jobs N            the study's workers (default: one per core)\n"
    "  --csv FILE          the study: one row per run\n"
    "  --series FILE       the study: credit and payout rate each simulated minute, a column per run\n"
    "  --chart FILE.svg    the study: the credit curves with their median and 5-95 % band, and a\n"
    "                      histogram of the payout rates\n"
    "keys: A-Z, 0-9, Space, Left, Right, Up, Down, Escape, Return, F1-F12\n"
    "exit status: 0 when done; 1 when a save, journal or picture cannot be read or written;\n"
    "2 for a wrong command line\n";

namespace {

// The clock is kept as a start and a frame number, and the time is worked out on demand. Every
// reading within one frame therefore gives the same value.
struct SimulationClock {
    int32_t start = 0;
    int64_t frame = 0;
};
SimulationClock g_clock;
// The keys held down in the current frame, indexed by virtual-key code. In a replay this stays all
// zero, because the script is not run.
uint8_t g_virtualKeys[kKeyCount];

int32_t VirtualClock()
{
    // The sum is made in 64 bits and masked to 31, so the clock wraps to small positive values and
    // never turns negative. With start 2147483647, frame 1 reads 49.
    return static_cast<int32_t>((static_cast<int64_t>(g_clock.start) + 50 * g_clock.frame) & 0x7FFFFFFF);
}

void ScriptKeySource(uint8_t vkState[kKeyCount])
{
    std::memcpy(vkState, g_virtualKeys, kKeyCount);
}

// Accepts a decimal number only if it fills the whole text: "12x" and "" fail, and so does a
// number too large for 64 bits. The value is left untouched on failure.
bool ParseInt64(const std::string& text, int64_t& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // strtoll reports overflow through errno alone and never clears it, which is why it is zeroed
    // just before.
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

// "KEY", "KEY@A-B", "KEY/P", "KEY/P@A-B".
bool ParseScriptedKey(const std::string& text, bool tapped, ScriptedKey& key, std::string& error)
{
    // The range is cut off first, then the period, so what remains in body is the bare key name.
    // "Space/20@100-200" gives the range 100 to 200, the period 20 and the name "Space".
    std::string body = text;
    const size_t at = body.find('@');
    if (at != std::string::npos) {
        const std::string range = body.substr(at + 1);
        body = body.substr(0, at);
        // The first dash splits the range, so a negative start such as "-5-10" leaves an empty
        // first number and is rejected.
        const size_t dash = range.find('-');
        if (dash == std::string::npos || !ParseInt64(range.substr(0, dash), key.first) ||
            !ParseInt64(range.substr(dash + 1), key.last) || key.first < 0 || key.last < key.first) {
            error = "bad frame range '" + range + "'";
            return false;
        }
    }
    if (tapped) {
        const size_t slash = body.find('/');
        int64_t period = 0;
        // A period of 1 would hold the key down in each frame with no release between, which is a
        // hold and not a tap.
        if (slash == std::string::npos || !ParseInt64(body.substr(slash + 1), period) || period < 2 ||
            period > 1000000) {
            error = "a tap needs KEY/P with P from 2 to 1000000: '" + text + "'";
            return false;
        }
        key.period = static_cast<int>(period);
        body = body.substr(0, slash);
    }
    key.virtualKey = VirtualKeyFromName(body);
    // The code becomes an index into g_virtualKeys, so a negative one must not get past this
    // point. A slash given to --hold is still part of the name and fails here.
    if (key.virtualKey < 0) {
        error = "unknown key '" + body + "'";
        return false;
    }
    return true;
}

bool ScriptedKeyDown(const ScriptedKey& key, int64_t frame)
{
    if (frame < key.first || frame > key.last) return false;
    // Period 0 marks a held key. A tap counts from the start of its own range: period 20 from
    // frame 100 is down in frames 100, 120, 140 and so on, through the last frame if it falls on
    // the step.
    return key.period == 0 || (frame - key.first) % key.period == 0;
}

// The virtual keys for playing frame k.
void ScriptFrame(const SimulationOptions& options, int64_t frame)
{
    // The state is rebuilt from nothing in each frame; without the clearing, a key once tapped
    // would stay down for good. Holds, taps, aim and Space are then laid over one another.
    std::memset(g_virtualKeys, 0, sizeof g_virtualKeys);
    for (const ScriptedKey& key : options.keys) {
        if (ScriptedKeyDown(key, frame)) g_virtualKeys[key.virtualKey] = kVirtualKeyDown;
    }
    switch (options.aim) {
    case AimMode::Left: g_virtualKeys[kVkLeft] = kVirtualKeyDown; break;
    case AimMode::Right: g_virtualKeys[kVkRight] = kVirtualKeyDown; break;
    // The sweep changes direction every 36 frames, or 1.8 seconds of play: right in frames 0 to
    // 35, left in 36 to 71, then right again.
    case AimMode::Sweep: g_virtualKeys[(frame / 36) % 2 == 0 ? kVkRight : kVkLeft] = kVirtualKeyDown; break;
    case AimMode::None: break;
    }
    // Space goes down in even frames only, so there is a release between two presses. AsksForSpace
    // sees the state the previous frame left, since the script runs before the rules step.
    if (options.spaceWhenAsked && frame % 2 == 0 && AsksForSpace()) g_virtualKeys[kVkSpace] = kVirtualKeyDown;
}

// The states --until stops at, by name, in the order the usage lists them.
struct StopState {
    const char* name;
    bool (*reached)(const GameState& s);
};
constexpr StopState kStopStates[] = {
    {"spin", [](const GameState& s) { return s.slotState == kSlotStopping && s.reelAngle[0] != s.reelAngle[2]; }},
    {"step",
     [](const GameState& s) {
         return s.slotState == kSlotStopping && s.reelAngle[0] != s.reelAngle[2] && s.slotClass == kClassBoardStep;
     }},
    {"challenge",
     [](const GameState& s) {
         return s.slotState == kSlotStopping && s.slotPresentation == kPresentChallenge &&
                s.slotStage == kChallengeStagePressing;
     }},
    {"lift", [](const GameState& s) { return s.slotState == kSlotBallRising; }},
    {"roulette", [](const GameState& s) { return s.slotState == kSlotRoulette && s.ballState != 0; }},
    {"fever-time", [](const GameState& s) { return s.slotState == kSlotFever && s.feverPhase == kFeverTime; }},
    {"fever",
     [](const GameState& s) { return s.slotState == kSlotFever && s.feverPhase == kFeverMultiplierStopped; }},
};

const StopState* FindStopState(const std::string& name)
{
    for (const StopState& stop : kStopStates) {
        if (name == stop.name) return &stop;
    }
    return nullptr;
}

bool ReachedState(const std::string& until)
{
    const StopState* stop = FindStopState(until);
    // An empty name finds no entry and so never counts as reached; that is how a run without
    // --until goes its full length.
    return stop && stop->reached(gameState);
}

// Raises the credit to the top-up level at the start and whenever it has run low.
void TopUpCredit(const SimulationOptions& options, int64_t frame, SimulationResult& result)
{
    if (options.creditTopUp <= 0) return;
    // Frame 0 passes whatever the credit is; later frames pass only below 10. With --credit 500, a
    // start at 120 adds 380, and a later fall to 9 adds 491.
    if (frame > 0 && gameState.credit >= 10) return;
    // The credit is only ever raised: a save that starts above the level keeps what it has.
    if (gameState.credit < options.creditTopUp) {
        result.creditAdded += options.creditTopUp - gameState.credit;
        gameState.credit = options.creditTopUp;
        // A replay skips this function, so the journal has to be told of a credit that did not
        // come from play.
        JournalCreditSet(gameState.credit);
    }
}

}  // namespace

// Ignores case and returns -1 for an unknown name. Letters and digits need no table, since their
// virtual-key codes equal their upper-case ASCII codes.
int VirtualKeyFromName(const std::string& name)
{
    std::string upper;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (const char c : name) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return upper[0];
    }
    struct Named {
        const char* name;
        int vk;
    };
    static constexpr Named kNamed[] = {
        {"SPACE", 32}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40},
        {"ESCAPE", 27}, {"ESC", 27}, {"RETURN", 13}, {"ENTER", 13},
    };
    for (const Named& named : kNamed) {
        if (upper == named.name) return named.vk;
    }
    if (upper.size() >= 2 && upper[0] == 'F') {
        int64_t number = 0;
        if (ParseInt64(upper.substr(1), number) && number >= 1 && number <= 12) {
            // The function keys have consecutive codes from 112 on, so F1 gives 112 and F12 gives
            // 123. A lone "F" was already taken as the letter above.
            return 111 + static_cast<int>(number);
        }
    }
    return -1;
}

namespace {

// "a, b or c" of the names.
template <typename Entry, size_t N>
std::string NameList(const Entry (&entries)[N])
{
    std::string list;
    // Three names come out as "left, right or sweep". The array is passed by reference so that N
    // is its real length and marks the last name.
    for (size_t i = 0; i < N; ++i) list += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(entries[i].name);
    return list;
}

// Both bounds are allowed values. When only the range check fails, number already holds the parsed
// value, so callers may use it only after a true result.
bool ParseWhole(const std::string& flag, const std::string& value, int64_t low, int64_t high, int64_t& number,
                std::string& error)
{
    if (!ParseInt64(value, number)) {
        error = flag + " needs a whole number, not '" + value + "'";
        return false;
    }
    if (number < low || number > high) {
        error = flag + " takes " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    return true;
}

struct AimName {
    const char* name;
    AimMode mode;
};
constexpr AimName kAimNames[] = {{"left", AimMode::Left}, {"right", AimMode::Right}, {"sweep", AimMode::Sweep}};

// The options that take a value: each reads its value into the options, or
// says what is wrong with it.
struct ValueOption {
    const char* name;
    bool (*apply)(const std::string& flag, const std::string& value, SimulationOptions& o, std::string& error);
};
constexpr ValueOption kValueOptions[] = {
    {"--study",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         int64_t runs = 0;
         // The comma expression stores the count and then yields true, so one return does both; a
         // bad value falls through to the message.
         if (ParseInt64(v, runs) && runs >= 1 && runs <= 1000000) return o.studyRuns = static_cast<int>(runs), true;
         e = f + " takes a number of runs from 1 to 1000000";
         return false;
     }},
    {"--csv", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.csvPath = NativePath(v); return true; }},
    {"--series", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.seriesPath = NativePath(v); return true; }},
    {"--chart", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.chartPath = NativePath(v); return true; }},
    {"--jobs",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         int64_t jobs = 0;
         if (ParseInt64(v, jobs) && jobs >= 1 && jobs <= 256) return o.jobs = static_cast<int>(jobs), true;
         e = f + " takes a number of workers from 1 to 256";
         return false;
     }},
    {"--load", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.loadPath = NativePath(v); return true; }},
    {"--save",
     [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) {
         // A dash becomes the empty path, which RunSimulation takes as no save. The dash is needed
         // because the parser refuses an empty value.
         o.savePath = NativePath(v == "-" ? "" : v);
         return true;
     }},
    {"--frames",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         return ParseWhole(f, v, 0, INT64_MAX, o.frames, e);
     }},
    {"--seed",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         int64_t n = 0;
         // The number goes through 64 bits because the upper limit, UINT32_MAX, does not fit a
         // signed 32-bit integer.
         if (!ParseWhole(f, v, 0, UINT32_MAX, n, e)) return false;
         o.seed = static_cast<uint32_t>(n);
         return true;
     }},
    {"--clock-start",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         int64_t n = 0;
         if (!ParseWhole(f, v, 0, INT32_MAX, n, e)) return false;
         o.clockStart = static_cast<int32_t>(n);
         return true;
     }},
    {"--credit",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         int64_t n = 0;
         // 0 is accepted and means no top-up, as TopUpCredit does nothing unless the level is
         // positive.
         if (!ParseWhole(f, v, 0, 99999, n, e)) return false;
         o.creditTopUp = static_cast<int32_t>(n);
         return true;
     }},
    {"--hold",
     [](const std::string&, const std::string& v, SimulationOptions& o, std::string& e) {
         ScriptedKey key;
         if (!ParseScriptedKey(v, false, key, e)) return false;
         // Keys pile up in the list, so --hold and --tap can be given many times, also for the
         // same key with different ranges.
         o.keys.push_back(key);
         return true;
     }},
    {"--tap",
     [](const std::string&, const std::string& v, SimulationOptions& o, std::string& e) {
         ScriptedKey key;
         if (!ParseScriptedKey(v, true, key, e)) return false;
         o.keys.push_back(key);
         return true;
     }},
    {"--aim",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         for (const AimName& aim : kAimNames) {
             if (v == aim.name) {
                 o.aim = aim.mode;
                 return true;
             }
         }
         e = f + " takes " + NameList(kAimNames);
         return false;
     }},
    {"--until",
     [](const std::string& f, const std::string& v, SimulationOptions& o, std::string& e) {
         // Checked now because ReachedState treats an unknown name as never reached, and a
         // misspelt one would quietly run to the last frame.
         if (!FindStopState(v)) {
             e = f + " takes " + NameList(kStopStates);
             return false;
         }
         o.until = v;
         return true;
     }},
    {"--fields", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.fieldsPath = NativePath(v); return true; }},
    {"--picture", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.picturePath = NativePath(v); return true; }},
    {"--record", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.recordPath = NativePath(v); return true; }},
    {"--replay", [](const std::string&, const std::string& v, SimulationOptions& o, std::string&) { o.replayPath = NativePath(v); return true; }},
};

}  // namespace

// The options that make up a run's script and start, kept in its words.
constexpr const char* kScriptOptions[] = {"--load", "--frames", "--clock-start", "--credit", "--hold", "--tap", "--aim"};

bool ParseSimulationArguments(int argc, const char* const* argv, SimulationOptions& options, std::string& error)
{
    // Collects the words that shape the run, parted by single spaces, such as "--frames 1000 --tap
    // Z/20". The replay check below also relies on this spacing.
    auto keepWords = [&](const std::string& words) {
        options.scriptText += (options.scriptText.empty() ? "" : " ") + words;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--space-when-asked") {
            options.spaceWhenAsked = true;
            keepWords(flag);
            continue;
        }
        const ValueOption* option = nullptr;
        for (const ValueOption& candidate : kValueOptions) {
            if (flag == candidate.name) option = &candidate;
        }
        if (!option) {
            error = "unknown option '" + flag + "'";
            return false;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {   // an empty value is none
            error = flag + " needs a value";
            return false;
        }
        // The increment moves i onto the value, so the loop skips it as an option and argv[i]
        // below is the value to keep.
        if (!option->apply(flag, argv[++i], options, error)) return false;
        for (const char* name : kScriptOptions) {
            if (flag == name) keepWords(flag + " " + argv[i]);
        }
    }
    if (!options.replayPath.empty()) {
        // The frames field has a default and cannot show whether --frames was given, so the kept
        // words are searched instead. The added spaces let the option match as a whole word, also
        // at either end.
        const bool scripted = !options.loadPath.empty() || !options.keys.empty() || options.aim != AimMode::None ||
                              options.spaceWhenAsked || options.creditTopUp > 0 || !options.recordPath.empty() ||
                              !options.until.empty() || (" " + options.scriptText + " ").find(" --frames ") != std::string::npos;
        if (scripted) {
            error = "--replay takes its start, keys and length from the journal: not with --load, a key script, "
                    "--frames, --credit, --until or --record";
            return false;
        }
    }
    return true;
}

bool SimulationFilesAreFiles(const SimulationOptions& options, std::string& error)
{
    // The table holds references, so no path is copied; it lives only inside this call, while
    // options is alive.
    const struct { const char* option; const NativePath& path; } files[] = {
        {"--load", options.loadPath},     {"--save", options.savePath},     {"--fields", options.fieldsPath},
        {"--picture", options.picturePath}, {"--record", options.recordPath}, {"--replay", options.replayPath},
        {"--csv", options.csvPath},       {"--series", options.seriesPath}, {"--chart", options.chartPath},
    };
    for (const auto& file : files) {
        // An empty path stands for an option not in use. A path where nothing exists yet passes,
        // as an output file need not be there before the run.
        if (file.path.empty() || IsFileOrNothing(file.path)) continue;
        error = std::string(file.option) + " " + file.path.Utf8() + " is not a file (a folder, a FIFO or a device)";
        return false;
    }
    return true;
}

// Sets up the start, installs the clock and key callbacks, plays until the frames, a key, the
// journal or --until ends the run, then takes the callbacks out again. The early returns all come
// before the callbacks are installed, so they have nothing to undo.
SimulationResult RunSimulation(const SimulationOptions& options)
{
    SimulationResult result;
    ResetGameWork();
    std::memset(&gameState, 0, sizeof gameState);   // a new game
    const bool replay = !options.replayPath.empty();
    if (replay && !StartReplay(options.replayPath, result.runError)) return result;
    if (!options.loadPath.empty() && !LoadGameStateFile(GamePathOf(options.loadPath))) {
        result.runError = "cannot open " + options.loadPath.Utf8();
        return result;
    }
    // Recording starts after the load, when gameState already holds the state the run begins from.
    if (!options.recordPath.empty() && !StartRecording(options.recordPath, options.seed, result.runError)) {
        return result;
    }

    g_clock.start = options.clockStart;
    g_clock.frame = 0;
    SetMillisecondClock(VirtualClock);
    SeedRandom(options.seed);
    std::memset(g_virtualKeys, 0, sizeof g_virtualKeys);
    SetPlayerKeySource(ScriptKeySource);

    if (options.beforePlay) options.beforePlay();
    EnterPlay();
    // A replay has no length of its own here; IsReplayOver ends the loop instead.
    const int64_t frames = replay ? INT64_MAX : options.frames;
    for (int64_t frame = 0; frame < frames; ++frame) {
        // The clock moves on before the input is taken, so whatever reads the time during frame k
        // sees start + 50k.
        g_clock.frame = frame;
        if (!replay) {
            TopUpCredit(options, frame, result);
            ScriptFrame(options, frame);
        }
        const FrameInput& input = TakeFrameInput();
        if (IsReplayOver()) break;
        // Leaving here skips the rules step, so the frame that brought the key is not counted: a
        // key arriving in frame 100 leaves framesRun at 100.
        if (input.escape || IsKeyPressed(kKeyF12)) {
            result.endedByKey = true;
            break;
        }
        StepPlayingFrame();
        // Exactly one of the two runs in a frame. Without drawing, StepDrawnStates stands in for
        // it, so a headless run does not leave out what drawing would move on.
        if (options.drawFrame) options.drawFrame();
        else StepDrawnStates();
        EndPlayingFrame();
        EndJournalFrame();
        result.framesRun = frame + 1;
        if (options.afterFrame) options.afterFrame(frame);
        // Tested after the frame has been stepped and counted, so the save, the report and any
        // picture show the very frame that reached the state.
        if (ReachedState(options.until)) {
            result.reachedUntil = true;
            break;
        }
    }

    // The message can be set on success as well; only a false result makes it the run's error. The
    // save below is still written in that case.
    if (!FinishJournal(result.journalMessage)) result.runError = result.journalMessage;
    SetPlayerKeySource(nullptr);
    SetMillisecondClock(nullptr);
    if (!options.savePath.empty()) result.saved = SaveGameStateFile(GamePathOf(options.savePath));
    return result;
}

// Reads the final state from the globals and takes from result only what the run itself noted, so
// it belongs right after the run it describes.
std::string FormatSimulationReport(const SimulationOptions& options, const SimulationResult& result)
{
    const GameState& s = gameState;
    const GameStats& st = gameWork.stats;
    std::string out;
    char line[512];
    auto add = [&](const char* format, auto... args) {
        // snprintf cuts a line at the buffer's size instead of overrunning it, so a new line of
        // output has to stay under 512 bytes.
        std::snprintf(line, sizeof line, format, args...);
        out += line;
    };

    // A frame is 0.05 seconds, so 72000 frames are 3600 seconds and print as 60.0 minutes.
    add("frames %" PRId64 " (%.1f minutes of play)%s\n", result.framesRun, result.framesRun * 0.05 / 60,
        result.endedByKey ? ", ended by key" : "");
    if (!options.recordPath.empty() || !options.replayPath.empty()) {
        const JournalCounts counts = GetJournalCounts();
        add("journal: %" PRId64 " frames, %" PRId64 " clock readings, %" PRId64 " effect readings (%" PRId64 " busy)\n",
            counts.frames, counts.clockReadings, counts.effectReadings, counts.effectsBusy);
    }
    add("credit %d   topped up %" PRId64 "   won %d   lost %d   (record counters)\n", s.credit,
        result.creditAdded, s.wonCount, s.lostCount);
    add("medals dropped %" PRId64 "   paid out onto the stage %" PRId64 "   caught by pockets %" PRId64
        "   won %" PRId64 "   lost %" PRId64 "\n",
        st.playerDrops, st.payoutMedals, st.pocketCatches, st.medalsWon, st.medalsLost);
    // No medal dropped would mean a division by zero, so the rate is then 0. With 150 dropped and
    // 120 won it is 80.0.
    const double rate = st.playerDrops > 0 ? 100.0 * static_cast<double>(st.medalsWon) / st.playerDrops : 0.0;
    add("payout rate %.1f%% (medals won / medals dropped)\n", rate);

    int64_t spins = 0;
    for (const int64_t n : st.spinsByClass) spins += n;
    add("spins %" PRId64 "   by class:", spins);
    // The position in this list is the index into spinsByClass, so the order must follow the class
    // numbers.
    static const char* const kClassNames[16] = {
        "lose", "0 jackpot feed", "1 pay 10", "2 pay 20+JP", "3 pay 30", "4 pay 40+JP", "5 pay 50",
        "6 pay 60+JP", "7 seven 777", "8 pay 80+JP", "9 pay 90", "10 ball lift", "11 board step",
        "12 big odds up", "13 odds shuffle", "14 fever"};
    for (int k = 0; k < 16; ++k) {
        if (k % 4 == 0) out += "\n   ";
        add(" %-16s %6" PRId64, kClassNames[k], st.spinsByClass[k]);
    }
    out += "\n";
    add("presentations: plain %" PRId64 "   reach %" PRId64 "   revival %" PRId64 "   line shift %" PRId64
        "   press challenge %" PRId64 " (won %" PRId64 ", timed out %" PRId64 ")\n",
        st.spinsByPresentation[0], st.spinsByPresentation[1], st.spinsByPresentation[2],
        st.spinsByPresentation[3], st.spinsByPresentation[4], st.challengesWon, st.challengesTimedOut);
    // The position runs downwards from 0 in steps of 256 to a square, so it is negated first: -768
    // is square 3.
    add("board steps %" PRId64 "   board position %d (square %d)\n", st.boardSteps, s.boardPosition,
        -s.boardPosition / 256);
    add("ball lifts %" PRId64 "   balls won %" PRId64 "   ball stock %d\n", st.ballLifts, st.ballsWon, s.ballStock);
    add("jackpot modes %" PRId64 "   roulette balls %" PRId64 "   pools won %" PRId64 "   paid %" PRId64
        "   jackpot pool now %d\n",
        st.jackpotModes, st.rouletteBalls, st.jackpotPoolsWon, st.jackpotModePaid, s.jackpotPool);
    add("fever games %" PRId64 "   paid %" PRId64 "\n", st.feverGames, st.feverPaid);

    int onStage = 0, onTable = 0, balls = 0, other = 0;
    for (int i = 0; i < kMedalSlots; ++i) {
        const int state = s.medalState[i];
        // Empty slots are left out before the ball test, so a ball mark remaining in an unused
        // slot is not counted.
        if (state == kMedalEmpty) continue;
        // Balls are counted on top of the place they are in. The three places add up to all
        // pieces, and the ball count is a part of that sum.
        if (s.medalIsBall[i] == 1) ++balls;
        if (state == kMedalOnStage || state == kMedalDropping) ++onStage;
        else if (state == kMedalBehindPusher || state == kMedalFrontArea) ++onTable;
        else ++other;
    }
    add("on the table now: %d on the upper stage, %d on the table, %d moving between (%d balls)\n", onStage,
        onTable, other, balls);
    add("stock %d   payout queue %d   lottery range %d   slot state %d\n", s.stock, s.payoutQueue,
        s.lotteryRange, s.slotState);
    if (!options.savePath.empty()) {
        add("save %s %s\n", result.saved ? "written to" : "NOT written to", TerminalText(options.savePath.Utf8()).c_str());
    }
    return out;
}
