// journal.h - recording a run of the game into a journal and playing one
// back (the file's layout: journal_format.h).
//
// The journal begins at the first playing frame: the seed is drawn and set
// there, and the record and the working values the rules read are taken
// whole. From then on each playing frame stores the rule keys of the frame's
// input (game/rules/keys.h), and each clock or effect reading the rules make
// (game/rules/outside.h) goes through the journal's filter, which records it,
// or in a replay answers it from the journal. A replay's frames take their
// rule keys from the journal and only Escape and F12 from the player.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/paths.h"
#include "game/record/journal_format.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"

enum class JournalMode { Off, Recording, Replaying };

// The working values a journal starts from besides the record: the hold
// counters of kJournalKeys, in that order, then these fields of gameWork.
constexpr int32_t GameWork::*kJournalWorkFields[] = {
    &GameWork::autoDropTimer, &GameWork::payoutSideCounter, &GameWork::challengeImageShown,
    &GameWork::waitsToResume, &GameWork::riseSlot,          &GameWork::currentSlot,
};
constexpr size_t kJournalWorkValueCount =
    kJournalKeyCount + sizeof kJournalWorkFields / sizeof kJournalWorkFields[0];

// Recording into a new file (a native path), from seed `seed` (the game
// takes one from the clock, the simulator its --seed); false and a message
// when the file cannot be made.
bool StartRecording(const NativePath& nativePath, uint32_t seed, std::string& error);
// Reads the journal's start and puts its record into gameState; false and a
// message for a file that is not a journal, is damaged in its start, or was
// recorded by another version of the program (whose rules may differ).
bool StartReplay(const NativePath& nativePath, std::string& error);
JournalMode GetJournalMode();

// The player's keys as Windows virtual keys (bit 7 set while down), the rule
// keys and Escape and F12 among them: the keyboard, pointer and controller's
// (game/shell/controls.h), a demonstration's or a script's.
using PlayerKeySource = void (*)(uint8_t vkState[256]);
void SetPlayerKeySource(PlayerKeySource source);   // none: no key is down

// The frame's input, once at the start of each frame: the journal's frame
// begins (the first playing frame takes or sets the journal's start; a
// replay's frame may start the machine again or set the credit), the
// player's keys are read from the source, a recording writes their rule
// keys and a replay replaces them with the journal's, and the rules count
// them (CountFrameInput). EndJournalFrame ends a playing frame's journal
// entry (EndPlayingFrame's caller calls it last).
const FrameInput& TakeFrameInput();
void EndJournalFrame();
// A replay that has played its last frame (or lost the journal's thread).
bool IsReplayOver();
// The simulator's credit top-up, an input from outside the rules.
void JournalCreditSet(int32_t credit);
// The player starts the machine again (RestartMachine, game/rules/frame.h),
// before the frame's input: a recording writes it into the next frame, and a
// replay restarts the machine where the journal says.
void RestartMachineRecorded();

// The program's version, which a journal records: a replay needs the same.
extern const char* const kProgramVersion;

// Closes a recording (its end written) or a replay. Returns false and a message
// when the recording could not be written; a replay gives in `message` how it
// ended when that was not the journal's proper end ("" otherwise).
bool FinishJournal(std::string& message);
// What the journal held: frames recorded or replayed, and the rules' readings.
struct JournalCounts {
    int64_t frames = 0;
    int64_t clockReadings = 0;
    int64_t effectReadings = 0;
    int64_t effectsBusy = 0;   // readings that found the effect playing
};
JournalCounts GetJournalCounts();   // of the journal open, or of the last one finished
