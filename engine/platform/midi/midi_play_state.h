// midi_play_state.h - what the music players rendered inside the mixer
// (FluidSynth's, the browser's recordings) keep alike: whether a piece plays,
// its end taken once from the audio thread, and the pieces they accept.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A Standard MIDI File: "MThd" with a 6-byte header, then a track.
inline bool IsStandardMidiFile(const uint8_t* data, size_t size)
{
    return data && size >= 22 && std::memcmp(data, "MThd", 4) == 0 && data[7] == 6 && std::memcmp(data + 14, "MTrk", 4) == 0;
}

struct MidiPlayState {
    std::atomic<bool> ended{false};     // set by the audio thread when the piece has played out
    std::atomic<bool> playing{false};

    void Started(bool ok)
    {
        ended = false;
        playing = ok;
    }
    void Stopped()
    {
        playing = false;
        ended = false;
    }
    bool IsPlaying() const { return playing && !ended; }
    // True once after a piece has played to its end.
    bool TakeEnded()
    {
        if (!ended.exchange(false)) return false;
        playing = false;
        return true;
    }
};
