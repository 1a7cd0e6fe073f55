// The MIDI sequencer the Windows player runs: files read into timed
// messages, and messages sent when their time comes, with a test clock and
// a recording output in place of the system's.
#include "engine/platform/midi/midi_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A file of the given format and division with the given track bodies.
Bytes MidiFile(int format, int division, const std::vector<Bytes>& tracks)
{
    Bytes out{'M', 'T', 'h', 'd'};
    Put32(out, 6);
    out.insert(out.end(), {0, static_cast<uint8_t>(format), 0, static_cast<uint8_t>(tracks.size()),
                           static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
    for (const Bytes& body : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        Put32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

Bytes Track(Bytes events)
{
    events.insert(events.end(), kEnd.begin(), kEnd.end());
    return events;
}

TEST(MidiSequence, ReadsTimesThroughTheTempoMap)
{
    // 96 ticks a quarter note; 500000 us a quarter until a tempo of 250000 at tick 96.
    const Bytes file = MidiFile(0, 96, {Track({
        0x00, 0x90, 60, 100,               // note on at 0
        0x00, 62, 100,                     // running status: another note on at 0
        0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,   // tempo 250000 at tick 96
        0x00, 0x90, 64, 100,               // note on at tick 96
        0x60, 0x80, 60, 0,                 // note off at tick 192
        0x00, 0xC0, 5,                     // program change: one data byte
        0x00, 0xF0, 0x02, 0x7E, 0xF7,      // system exclusive: skipped
    })});
    MidiSequence sequence;
    ASSERT_TRUE(ParseStandardMidiFile(file.data(), file.size(), sequence));
    const std::vector<MidiEvent> expected{
        {0, 0x90 | 60u << 8 | 100u << 16},
        {0, 0x90 | 62u << 8 | 100u << 16},
        {500000, 0x90 | 64u << 8 | 100u << 16},
        {750000, 0x80 | 60u << 8},
        {750000, 0xC0 | 5u << 8},
    };
    ASSERT_EQ(sequence.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sequence.events[i].time, expected[i].time) << i;
        EXPECT_EQ(sequence.events[i].message, expected[i].message) << i;
    }
    EXPECT_EQ(sequence.length, 750000);
}

TEST(MidiSequence, MergesTheTracksOfAFormatOneFile)
{
    const Bytes file = MidiFile(1, 100, {Track({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}),   // 1 s a quarter
                                         Track({0x32, 0x91, 40, 90}), Track({0x19, 0x92, 50, 80, 0x64, 0x82, 50, 0})});
    MidiSequence sequence;
    ASSERT_TRUE(ParseStandardMidiFile(file.data(), file.size(), sequence));
    ASSERT_EQ(sequence.events.size(), 3u);
    EXPECT_EQ(sequence.events[0].time, 250000);   // tick 25 of track 3
    EXPECT_EQ(sequence.events[1].time, 500000);   // tick 50 of track 2
    EXPECT_EQ(sequence.events[2].time, 1250000);
    EXPECT_EQ(sequence.length, 1250000);
}

TEST(MidiSequence, RefusesWhatIsNotAWholeFile)
{
    const Bytes good = MidiFile(0, 96, {Track({0x00, 0x90, 60, 100})});
    MidiSequence sequence;
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(ParseStandardMidiFile(good.data(), cut, sequence)) << cut;
    }
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"format 2", MidiFile(2, 96, {Track({})})},
        {"SMPTE division", MidiFile(0, 0xE728, {Track({})})},
        {"no tracks", MidiFile(0, 96, {})},
        {"data before any status", MidiFile(0, 96, {Track({0x00, 60, 100})})},
        {"meta longer than its track", MidiFile(0, 96, {Bytes{0x00, 0xFF, 0x01, 0x7F, 'a'}})},
        {"endless length", MidiFile(0, 96, {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}})},
    };
    for (const auto& c : cases) EXPECT_FALSE(ParseStandardMidiFile(c.file.data(), c.file.size(), sequence)) << c.what;
}

struct Sent {
    std::vector<uint32_t> messages;
    static void Record(uint32_t message, void* user) { static_cast<Sent*>(user)->messages.push_back(message); }
};

TEST(MidiSequencer, SendsEachMessageWhenDueAndReportsTheEndOnce)
{
    MidiSequencer sequencer;
    sequencer.Load(MidiSequence{{{0, 1}, {1000, 2}, {1000, 3}, {5000, 4}}, 8000});
    Sent sent;
    EXPECT_EQ(sequencer.Advance(0, Sent::Record, &sent), -1);   // not started
    sequencer.Start(10000);
    EXPECT_EQ(sequencer.Advance(10000, Sent::Record, &sent), 1000);
    EXPECT_EQ(sent.messages, (std::vector<uint32_t>{1}));
    EXPECT_EQ(sequencer.Advance(10999, Sent::Record, &sent), 1);
    EXPECT_EQ(sequencer.Advance(12000, Sent::Record, &sent), 3000);
    EXPECT_EQ(sent.messages, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(sequencer.Advance(16000, Sent::Record, &sent), 2000);   // the last message sent; the piece goes on
    EXPECT_TRUE(sequencer.Playing());
    EXPECT_FALSE(sequencer.TakeEnded());
    EXPECT_EQ(sequencer.Advance(18000, Sent::Record, &sent), -1);
    EXPECT_FALSE(sequencer.Playing());
    EXPECT_TRUE(sequencer.TakeEnded());
    EXPECT_FALSE(sequencer.TakeEnded());
    EXPECT_EQ(sent.messages, (std::vector<uint32_t>{1, 2, 3, 4}));

    sequencer.Start(20000);   // a restart plays it again from the beginning
    sequencer.Advance(21000, Sent::Record, &sent);
    EXPECT_EQ(sent.messages.size(), 7u);
    sequencer.Stop();
    EXPECT_EQ(sequencer.Advance(30000, Sent::Record, &sent), -1);
    EXPECT_FALSE(sequencer.TakeEnded());
}

}  // namespace
