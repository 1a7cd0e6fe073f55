// midi_player_win32.cpp - the MIDI sequencer on Windows: the system's MIDI
// output (the MIDI mapper, usually the built-in synthesizer), fed by the
// sequencer of midi_sequence.h on a thread of its own. The end of a piece is
// the sequencer's (the last track's end), reported once by MidiTakeEnded.
#include "engine/platform/midi/midi_player.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/platform/midi/midi_sequence.h"
#include "engine/platform/system/system_clock.h"

namespace {

// Plays a parsed piece on a MIDI output device from a worker thread. MidiPlay parses first, then
// loads and starts the sequencer under the lock and wakes Run, which sends what is due and sleeps
// until the next event. Sequenced messages pass through Send, which works the player's level into
// the channel volumes. The device handle doubles as the started flag, so MidiStart has to succeed
// before MidiPlay or MidiRestart does anything. The ended flag is atomic, so MidiTakeEnded can
// poll it without the lock.
struct MidiState {
    HMIDIOUT out = nullptr;
    std::thread thread;
    std::mutex lock;                 // guards the sequencer and quit
    std::condition_variable wake;
    MidiSequencer sequencer;
    bool quit = false;
    std::atomic<bool> ended{false};
    // The player's level scales each channel's volume controller (7): the
    // piece's own value is kept to be sent again when the level changes.
    float level = 1.0f;
    uint8_t channelVolume[16] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
};

MidiState g_midi;

// The piece's own value times the level: 100 at level 0.5 gives 50, so channel 2 gets 0x3207B2
// (value 0x32, controller 7, status 0xB2).
uint32_t ScaledVolumeMessage(int channel)
{
    const int value = static_cast<int>(std::lround(g_midi.channelVolume[channel] * g_midi.level));
    return 0xB0u | static_cast<uint32_t>(channel) | (7u << 8) | (static_cast<uint32_t>(std::clamp(value, 0, 127)) << 16);
}

void Send(uint32_t message, void*)
{
    // The unscaled value is stored before the message is rewritten, so a later level change starts
    // from the piece's value and scalings don't pile up.
    if ((message & 0xF0u) == 0xB0u && ((message >> 8) & 0x7Fu) == 7u) {
        const int channel = static_cast<int>(message & 0x0Fu);
        g_midi.channelVolume[channel] = static_cast<uint8_t>((message >> 16) & 0x7Fu);
        message = ScaledVolumeMessage(channel);
    }
    midiOutShortMsg(g_midi.out, message);
}

void Run()
{
    // Held while messages are sent and released only inside the waits below, so the other
    // functions change the sequencer between passes, never during one.
    std::unique_lock<std::mutex> lock(g_midi.lock);
    while (!g_midi.quit) {
        const int64_t wait = g_midi.sequencer.Advance(SystemClockMicroseconds(), Send, nullptr);
        if (g_midi.sequencer.TakeEnded()) {
            MidiAllNotesOff(Send, nullptr);
            g_midi.ended = true;
        }
        // A negative wait means nothing is playing, so only a notify is awaited; a spurious wakeup
        // just goes round the loop again. Other waits are cut to 0.1 s: a gap of 250000 us is
        // slept in about three slices.
        if (wait < 0) g_midi.wake.wait(lock);
        else g_midi.wake.wait_for(lock, std::chrono::microseconds(std::min<int64_t>(wait, 100000)));
    }
}

}  // namespace

bool MidiStart(std::string& error)
{
    if (g_midi.out) return true;
    if (midiOutGetNumDevs() == 0) {
        error = "no MIDI output device";
        return false;
    }
    const MMRESULT result = midiOutOpen(&g_midi.out, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        g_midi.out = nullptr;
        error = "midiOutOpen failed (" + std::to_string(result) + ")";
        return false;
    }
    // An earlier MidiStop leaves this true, and the new thread would return at once.
    g_midi.quit = false;
    g_midi.thread = std::thread(Run);
    return true;
}

void MidiStop()
{
    if (!g_midi.out) return;
    {
        std::lock_guard<std::mutex> lock(g_midi.lock);
        g_midi.quit = true;
        g_midi.sequencer.Stop();
    }
    g_midi.wake.notify_all();
    // The thread must be gone before the device is closed, since Run sends to it.
    g_midi.thread.join();
    MidiAllNotesOff(Send, nullptr);
    midiOutReset(g_midi.out);
    midiOutClose(g_midi.out);
    g_midi.out = nullptr;
    g_midi.ended = false;
}

bool MidiRunning()
{
    return g_midi.out != nullptr;
}

bool MidiPlay(const uint8_t* data, size_t size)
{
    MidiSequence sequence;
    // Parsed before the lock is taken: bad data leaves the current piece playing, and a long parse
    // doesn't hold up the thread.
    if (!g_midi.out || !ParseStandardMidiFile(data, size, sequence)) return false;
    {
        std::lock_guard<std::mutex> lock(g_midi.lock);
        // The old piece's remaining note-offs will not be sent, so its sounding notes are cut
        // here.
        MidiAllNotesOff(Send, nullptr);
        g_midi.sequencer.Load(std::move(sequence));
        g_midi.sequencer.Start(SystemClockMicroseconds());
        // An end of the previous piece that nobody has taken yet must not be reported for this
        // one.
        g_midi.ended = false;
    }
    g_midi.wake.notify_all();
    return true;
}

bool MidiRestart()
{
    if (!g_midi.out) return false;
    {
        std::lock_guard<std::mutex> lock(g_midi.lock);
        MidiAllNotesOff(Send, nullptr);
        g_midi.sequencer.Start(SystemClockMicroseconds());
        g_midi.ended = false;
    }
    g_midi.wake.notify_all();
    return true;
}

void MidiStopPlayback()
{
    if (!g_midi.out) return;
    std::lock_guard<std::mutex> lock(g_midi.lock);
    g_midi.sequencer.Stop();
    MidiAllNotesOff(Send, nullptr);
}

bool MidiIsPlaying()
{
    if (!g_midi.out) return false;
    std::lock_guard<std::mutex> lock(g_midi.lock);
    return g_midi.sequencer.Playing();
}

bool MidiTakeEnded()
{
    return g_midi.ended.exchange(false);
}

std::string MidiSoundfontPath()
{
    return "";   // the system's synthesizer has its own sounds
}

void MidiSetLevel(float level)
{
    std::lock_guard<std::mutex> lock(g_midi.lock);
    // Kept even with no device open, so a level set before MidiStart applies to the messages sent
    // later.
    g_midi.level = std::clamp(level, 0.0f, 1.0f);
    if (!g_midi.out) return;
    // Sent again on all channels so the new level is heard without waiting for the piece's next
    // volume message.
    for (int channel = 0; channel < 16; ++channel) midiOutShortMsg(g_midi.out, ScaledVolumeMessage(channel));
}
