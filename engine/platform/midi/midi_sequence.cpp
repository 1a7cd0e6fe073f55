// midi_sequence.cpp - Standard MIDI File reading and timed sending.
#include "engine/platform/midi/midi_sequence.h"

#include <algorithm>

namespace {

// Turns the bytes of a Standard MIDI File into one time-ordered list of channel messages, then
// hands them out as the caller's clock advances. ParseStandardMidiFile checks the header, lets
// ReadTrack collect each track's events in ticks, merges them by sorting and converts ticks to
// microseconds through the tempo changes. A MidiSequencer is loaded with the result; Start fixes
// time zero, and repeated Advance calls send what is due until the length is reached. The
// sequencer takes no lock, so threads sharing one must bring their own.
uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct TickEvent {
    uint64_t tick;
    int track;
    uint32_t order;   // keeps a track's own order among equal ticks
    bool tempo;
    uint32_t value;   // a message, or microseconds per quarter note
};

// Seven bits a byte, highest first, with the top bit set while more follow: 0x81 0x48 gives 1 << 7
// | 0x48 = 200. Moves p past the number; fails when the data ends early or a fourth byte still
// asks for more.
bool ReadVariable(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const uint8_t byte = *p++;
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// One track's events; its end tick in `endTick`.
bool ReadTrack(const uint8_t* p, const uint8_t* end, int track, std::vector<TickEvent>& events, uint64_t& endTick)
{
    uint64_t tick = 0;
    uint8_t status = 0;
    uint32_t order = 0;
    while (p < end) {
        uint32_t delta = 0;
        if (!ReadVariable(p, end, delta)) return false;
        tick += delta;
        if (p >= end) return false;
        uint8_t byte = *p;
        if (byte == 0xFF) {   // meta event
            if (end - p < 2) return false;
            const uint8_t type = p[1];
            p += 2;
            uint32_t length = 0;
            // The length is checked against what is left before p moves, so p never passes end.
            if (!ReadVariable(p, end, length) || length > static_cast<uint64_t>(end - p)) return false;
            if (type == 0x51 && length == 3) {
                // The three bytes are big-endian: 07 A1 20 is 500000 us a quarter note, or 120
                // beats a minute.
                events.push_back(TickEvent{tick, track, order++, true,
                                           static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]});
            }
            p += length;
            if (type == 0x2F) break;
            continue;
        }
        if (byte == 0xF0 || byte == 0xF7) {   // system exclusive: skipped
            ++p;
            uint32_t length = 0;
            if (!ReadVariable(p, end, length) || length > static_cast<uint64_t>(end - p)) return false;
            p += length;
            continue;
        }
        // A byte below 0x80 is already data: the last status is used again and p stays put. 90 3C
        // 40 00 3E 40 thus gives two note-ons, the second at delta 0.
        if (byte & 0x80) {
            status = byte;
            ++p;
        } else if (!status) {
            return false;   // data with no running status
        }
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (end - p < dataBytes) return false;
        uint32_t message = status | static_cast<uint32_t>(p[0]) << 8;
        if (dataBytes == 2) message |= static_cast<uint32_t>(p[1]) << 16;
        p += dataBytes;
        events.push_back(TickEvent{tick, track, order++, false, message});
    }
    endTick = tick;
    return true;
}

}  // namespace

bool ParseStandardMidiFile(const uint8_t* data, size_t size, MidiSequence& out)
{
    out = MidiSequence{};
    if (!data || size < 14 || std::equal(data, data + 4, "MThd") == false) return false;
    const uint32_t headerLength = Read32(data + 4);
    // The size test above guarantees 14 bytes, so size - 8 cannot wrap. A header longer than 6 is
    // accepted and its extra bytes are stepped over.
    if (headerLength < 6 || headerLength > size - 8) return false;
    const int format = data[8] << 8 | data[9];
    const int tracks = data[10] << 8 | data[11];
    const int division = data[12] << 8 | data[13];
    if (format > 1 || tracks == 0 || division == 0 || (division & 0x8000)) return false;   // no SMPTE time
    std::vector<TickEvent> events;
    uint64_t lastTick = 0;
    size_t at = 8 + headerLength;
    for (int t = 0; t < tracks; ++t) {
        if (size - at < 8 || !std::equal(data + at, data + at + 4, "MTrk")) return false;
        const uint32_t length = Read32(data + at + 4);
        if (length > size - at - 8) return false;
        uint64_t endTick = 0;
        if (!ReadTrack(data + at + 8, data + at + 8 + length, t, events, endTick)) return false;
        lastTick = std::max(lastTick, endTick);
        at += 8 + length;
    }
    // Stable, so messages at one tick stay in track order and, within a track, in file order; a
    // note-off written before a note-on stays before it.
    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.tempo > b.tempo;   // a tempo change first at its tick
    });
    // Ticks to microseconds through the tempo map (500000 us a quarter note until told).
    uint64_t tempo = 500000, tempoTick = 0;
    double tempoTime = 0;
    // With division 480 and the starting tempo, tick 960 is at 1000000 us. If the tempo becomes
    // 250000 there, tick 1440 is at 1000000 + 480 * 250000 / 480 = 1250000 us.
    auto timeOf = [&](uint64_t tick) {
        return tempoTime + static_cast<double>(tick - tempoTick) * static_cast<double>(tempo) / division;
    };
    for (const TickEvent& e : events) {
        if (e.tempo) {
            // Must come first: timeOf still needs the old tempo and tempoTick to measure the
            // stretch that ends here.
            tempoTime = timeOf(e.tick);
            tempoTick = e.tick;
            tempo = e.value ? e.value : 1;
            continue;
        }
        out.events.push_back(MidiEvent{static_cast<int64_t>(timeOf(e.tick)), e.value});
    }
    // Measured to the last track's end and not the last message, so closing silence is part of the
    // piece.
    out.length = static_cast<int64_t>(timeOf(std::max(lastTick, tempoTick)));
    return true;
}

void MidiSequencer::Load(MidiSequence sequence)
{
    sequence_ = std::move(sequence);
    next_ = 0;
    playing_ = false;
    ended_ = false;
}

void MidiSequencer::Start(int64_t now)
{
    start_ = now;
    next_ = 0;
    playing_ = true;
    ended_ = false;
}

void MidiSequencer::Stop()
{
    // ended_ is not set, so a stopped piece doesn't count as played out. The sequence stays loaded
    // and Start can play it again.
    playing_ = false;
}

int64_t MidiSequencer::Advance(int64_t now, MidiSend send, void* user)
{
    if (!playing_) return -1;
    const int64_t position = now - start_;
    // A late call sends everything overdue at once, in order, so no note-off is lost.
    while (next_ < sequence_.events.size() && sequence_.events[next_].time <= position) {
        send(sequence_.events[next_++].message, user);
    }
    if (next_ < sequence_.events.size()) return sequence_.events[next_].time - position;
    // All messages are out but the piece still has time to run; the end is only declared once its
    // full length has passed.
    if (position < sequence_.length) return sequence_.length - position;
    playing_ = false;
    ended_ = true;
    return -1;
}

bool MidiSequencer::TakeEnded()
{
    const bool ended = ended_;
    ended_ = false;
    return ended;
}

void MidiAllNotesOff(MidiSend send, void* user)
{
    // The third byte stays zero in each message, as these controllers expect.
    for (uint32_t channel = 0; channel < 16; ++channel) {
        send(0xB0 | channel | 120u << 8, user);   // all sound off
        send(0xB0 | channel | 121u << 8, user);   // reset all controllers
        send(0xB0 | channel | 123u << 8, user);   // all notes off
    }
}
