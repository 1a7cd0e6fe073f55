// midi_sequence.h - a Standard MIDI File as timed channel messages, and the
// sequencer that sends them when their time comes. The Windows player runs
// it on its own thread against the system's MIDI output; tests run it with
// their own clock and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MidiEvent {
    int64_t time;       // microseconds from the start of the piece
    uint32_t message;   // status | first data byte << 8 | second << 16, as midiOutShortMsg takes it
};

struct MidiSequence {
    std::vector<MidiEvent> events;   // in time order (a file's tracks merged)
    int64_t length = 0;              // microseconds to the last track's end
};

// Formats 0 and 1 (ticks per quarter note, tempo changes); system exclusive
// and meta events other than the tempo are skipped. False for data that is
// not such a file or is cut short.
bool ParseStandardMidiFile(const uint8_t* data, size_t size, MidiSequence& out);

using MidiSend = void (*)(uint32_t message, void* user);

class MidiSequencer {
public:
    void Load(MidiSequence sequence);
    void Start(int64_t now);   // from the beginning, at clock time now (microseconds)
    void Stop();
    bool Playing() const { return playing_; }
    // Sends every message due at `now`. Returns the microseconds until the
    // next one is due, or -1 when nothing is playing; a piece that has
    // played to its end stops, and TakeEnded() is then true once.
    int64_t Advance(int64_t now, MidiSend send, void* user);
    bool TakeEnded();

private:
    MidiSequence sequence_;
    size_t next_ = 0;
    int64_t start_ = 0;
    bool playing_ = false;
    bool ended_ = false;
};

// Sound off on every channel (the messages a stop sends).
void MidiAllNotesOff(MidiSend send, void* user);
