// journal.cpp - the game's side of the journal: when it starts, what a frame
// holds, and the rules' readings recorded or answered.
#include "game/record/journal.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/time_random.h"
#include "engine/file/folders.h"
#include "engine/file/whole_file.h"
#include "game/record/journal_format.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/outside.h"

// Ties the game's frames to a journal through one shared state, g_journal. StartRecording or
// StartReplay sets the mode and installs the reading filter; the first playing frame then takes or
// restores the record, the working values and the seed. In a playing frame TakeFrameInput comes
// first, the rules' readings then pass through ClockReading and EffectReading, and EndJournalFrame
// closes the entry. A replay that stops matching keeps its first reason in lostThread and is over
// at the next playing frame. FinishJournal reports the result and removes the filter.
const char* const kProgramVersion = VADUVADOZ_VERSION;

namespace {

struct Journal {
    JournalMode mode = JournalMode::Off;
    std::unique_ptr<JournalWriter> writer;
    std::unique_ptr<JournalReader> reader;
    NativePath path;
    uint32_t seed = 0;
    bool started = false;                // the first playing frame has come
    bool inFrame = false;
    bool over = false;                   // replay: nothing more to play
    std::string lostThread;              // replay: why the game stopped following the journal
    bool writeFailed = false;            // recording: the journal could not be made at the first frame
    // Replaying: the frame being played and how far its readings are used.
    JournalFrame frame;
    // readingAt walks frame.kinds, clockAt walks frame.clocks alone: after the kinds Clock,
    // EffectBusy, Clock they stand at 3 and 2.
    size_t readingAt = 0;
    size_t clockAt = 0;
    JournalCounts counts;
};
Journal g_journal;
PlayerKeySource g_keySource = nullptr;

// The working values a frame's rules read besides the record.
std::vector<int32_t> WorkValues()
{
    std::vector<int32_t> values;
    for (const JournalKey& key : kJournalKeys) values.push_back(gameWork.keyHoldCounters[key.code]);
    for (const auto field : kJournalWorkFields) values.push_back(gameWork.*field);
    return values;
}

// Takes the values in the order WorkValues writes them, without checking their number; StartReplay
// has already refused a start with another count.
void SetWorkValues(const std::vector<int32_t>& values)
{
    size_t at = 0;
    for (const JournalKey& key : kJournalKeys) gameWork.keyHoldCounters[key.code] = values[at++];
    for (const auto field : kJournalWorkFields) gameWork.*field = values[at++];
}

// Keeps the first reason, since later mismatches mostly follow from it. counts.frames holds ended
// frames, so after 41 of them the message names frame 42.
void LoseThread(const char* what)
{
    Journal& j = g_journal;
    if (j.lostThread.empty()) {
        j.lostThread = std::string("the game no longer follows the journal at frame ") + std::to_string(j.counts.frames + 1) +
                       " (" + what + ")";
    }
}

// The first playing frame: the journal's start is taken (recording) or set
// (replaying), and the random numbers start from its seed.
void StartAtFirstFrame()
{
    Journal& j = g_journal;
    j.started = true;
    if (j.mode == JournalMode::Recording) {
        JournalStart start;
        start.seed = j.seed;
        start.record.resize(sizeof gameState);
        std::memcpy(start.record.data(), &gameState, sizeof gameState);
        start.work = WorkValues();
        std::string error;
        j.writer = std::make_unique<JournalWriter>();
        if (!j.writer->Open(j.path, kProgramVersion, start, error)) {
            std::fprintf(stderr, "vaduvadoz: %s; this run is not recorded\n", TerminalText(error).c_str());
            j.writer.reset();
            j.writeFailed = true;
            // Play goes on without a journal; writeFailed is what still lets FinishJournal report
            // the failure.
            j.mode = JournalMode::Off;
            return;
        }
    } else {
        const JournalStart& start = j.reader->Start();
        // StartReplay has put this record in place already; copying it again undoes whatever
        // changed gameState before the first playing frame.
        std::memcpy(&gameState, start.record.data(), sizeof gameState);
        SetWorkValues(start.work);
        j.seed = start.seed;
    }
    SeedRandom(j.seed);
}

int32_t ClockReading(int32_t live)
{
    Journal& j = g_journal;
    if (!j.inFrame) return live;
    ++j.counts.clockReadings;
    if (j.mode == JournalMode::Recording) {
        j.writer->Clock(live);
        return live;
    }
    // The kind is compared before either index moves, so a mismatch uses up nothing and the rules
    // finish the frame on the live value.
    if (j.readingAt >= j.frame.kinds.size() || j.frame.kinds[j.readingAt] != JournalReading::Clock) {
        LoseThread("a clock reading was not recorded here");
        return live;
    }
    ++j.readingAt;
    // The mask clears the sign bit, so the rules get no negative clock value from a journal: a
    // stored -1 would come out as 0x7FFFFFFF.
    return j.frame.clocks[j.clockAt++] & 0x7FFFFFFF;
}

bool EffectReading(bool live)
{
    Journal& j = g_journal;
    if (!j.inFrame) return live;
    bool playing = live;
    if (j.mode == JournalMode::Recording) {
        j.writer->Effect(live);
    } else if (j.readingAt >= j.frame.kinds.size() || j.frame.kinds[j.readingAt] == JournalReading::Clock) {
        LoseThread("an effect reading was not recorded here");
    } else {
        playing = j.frame.kinds[j.readingAt++] == JournalReading::EffectBusy;
    }
    ++j.counts.effectReadings;
    if (playing) ++j.counts.effectsBusy;
    return playing;
}

// Between the live readings and the rules while a journal is open.
constexpr RuleReadingFilter kJournalReadings{ClockReading, EffectReading};

}  // namespace

bool StartRecording(const NativePath& nativePath, uint32_t seed, std::string& error)
{
    Journal& j = g_journal;
    // Made now, so that a path that cannot be written is told before play.
    std::FILE* probe = OpenNativeFile(nativePath, "wb");
    if (!probe) {
        error = "cannot create the journal " + nativePath.Utf8();
        return false;
    }
    std::fclose(probe);
    // Reached once the probe has succeeded, so a path that cannot be created leaves the earlier
    // state untouched.
    j = Journal{};
    j.mode = JournalMode::Recording;
    j.path = nativePath;
    j.seed = seed;
    SetRuleReadingFilter(&kJournalReadings);
    return true;
}

bool StartReplay(const NativePath& nativePath, std::string& error)
{
    Journal& j = g_journal;
    j = Journal{};
    auto reader = std::make_unique<JournalReader>();
    if (!reader->Open(nativePath, error)) return false;
    if (reader->ProgramVersion() != kProgramVersion) {
        error = "the journal was recorded by vaduvadoz " + reader->ProgramVersion() + "; this is " + kProgramVersion;
        return false;
    }
    // Both sizes must match exactly: the copies into gameState take sizeof gameState bytes, and
    // SetWorkValues indexes one value for each key and field.
    if (reader->Start().record.size() != sizeof gameState || reader->Start().work.size() != kJournalWorkValueCount) {
        error = "the journal's record does not fit this game";
        return false;
    }
    std::memcpy(&gameState, reader->Start().record.data(), sizeof gameState);
    j.reader = std::move(reader);
    j.mode = JournalMode::Replaying;
    SetRuleReadingFilter(&kJournalReadings);
    return true;
}

JournalMode GetJournalMode()
{
    return g_journal.mode;
}

namespace {

void BeginJournalFrame()
{
    Journal& j = g_journal;
    if (j.mode == JournalMode::Off || gameWork.gamePhase != kGamePhasePlaying || j.over) return;
    if (!j.started) StartAtFirstFrame();
    if (j.mode != JournalMode::Replaying) return;
    // A lost thread is acted on here, at the start of the following frame, so the frame that lost
    // it is still played to its end and counted.
    if (!j.lostThread.empty() || !j.reader->Next(j.frame)) {
        j.over = true;
        j.inFrame = false;
        return;
    }
    j.inFrame = true;
    j.readingAt = 0;
    j.clockAt = 0;
    // The restart goes before the credit, so a credit in the same journal frame is set on the
    // restarted machine.
    if (j.frame.restarts) RestartMachine();
    if (j.frame.setsCredit) gameState.credit = j.frame.credit;
}

void JournalFrameKeys(uint16_t& ruleKeys)
{
    Journal& j = g_journal;
    if (j.mode == JournalMode::Replaying) {
        // Outside a journal frame a replay hands over 0, so the player's own rule keys do not
        // reach the rules before the first frame or after the last.
        ruleKeys = j.inFrame ? j.frame.keys : 0;
        return;
    }
    if (j.mode != JournalMode::Recording || gameWork.gamePhase != kGamePhasePlaying || !j.writer) return;
    j.writer->BeginFrame(ruleKeys);
    // A recording's frame opens here, once its keys are known, while a replay's was opened in
    // BeginJournalFrame; readings made earlier pass through live and unrecorded.
    j.inFrame = true;
}

}  // namespace

void SetPlayerKeySource(PlayerKeySource source)
{
    g_keySource = source;
}

const FrameInput& TakeFrameInput()
{
    BeginJournalFrame();
    uint8_t keys[256] = {};
    if (g_keySource) g_keySource(keys);
    FrameInput input = FrameInputFromKeys(keys);
    JournalFrameKeys(input.ruleKeys);
    return CountFrameInput(input);
}

void EndJournalFrame()
{
    Journal& j = g_journal;
    if (!j.inFrame) return;
    j.inFrame = false;
    if (j.mode == JournalMode::Recording) {
        j.writer->EndFrame();
    } else if (j.mode == JournalMode::Replaying && j.readingAt != j.frame.kinds.size()) {
        LoseThread("the rules made fewer readings than were recorded");
    }
    ++j.counts.frames;
}

bool IsReplayOver()
{
    return g_journal.mode == JournalMode::Replaying && g_journal.over;
}

// Leaves gameState.credit alone and hands the value to the writer for its next frame. Before the
// first playing frame there is no writer and nothing is noted, as the journal's start takes the
// whole record.
void JournalCreditSet(int32_t credit)
{
    Journal& j = g_journal;
    if (j.mode == JournalMode::Recording && j.writer) j.writer->SetCredit(credit);
}

void RestartMachineRecorded()
{
    Journal& j = g_journal;
    if (j.mode == JournalMode::Recording && j.writer) j.writer->SetRestart();
    RestartMachine();
}

bool FinishJournal(std::string& message)
{
    Journal& j = g_journal;
    message.clear();
    bool ok = true;
    if (j.writeFailed) {
        message = "the journal " + j.path.Utf8() + " could not be written";
        ok = false;
        j.writeFailed = false;
    } else if (j.mode == JournalMode::Recording) {
        if (j.writer && !j.writer->Close()) {
            message = "the journal " + j.path.Utf8() + " could not be written whole";
            ok = false;
        }
    } else if (j.mode == JournalMode::Replaying) {
        // The game's own loss is told first, because the reader finds no fault in a journal the
        // game merely stopped following.
        if (!j.lostThread.empty()) message = j.lostThread;
        else message = j.reader->EndMessage();
    }
    // From here IsReplayOver answers false, while counts stay readable until the next start resets
    // the state.
    j.mode = JournalMode::Off;
    j.writer.reset();
    j.reader.reset();
    SetRuleReadingFilter(nullptr);
    return ok;
}

JournalCounts GetJournalCounts()
{
    return g_journal.counts;
}
