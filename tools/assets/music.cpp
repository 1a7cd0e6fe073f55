// music.cpp - the four pieces of background music as Standard MIDI Files
// (format 1, General MIDI): each has a melody, a harmony, a bass line and
// drums over a chord progression, written note by note from short patterns.
//   music1: jackpot mode - tense, minor, driving ostinato (128 bpm)
//   music2: jackpot payout - celebration, major brass fanfare (144 bpm)
//   music3: normal play - bright and relaxed, 32 bars (about 77 s at 100 bpm)
//   music4: fever - fast and busy (168 bpm)
#include "tools/assets/generators.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

namespace {

constexpr int kTicks = 96;   // per beat

struct Event {
    int tick;
    std::vector<uint8_t> bytes;
};

class Track {
public:
    explicit Track(int channel, int program = -1) : channel_(channel)
    {
        if (program >= 0) events_.push_back({0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}});
    }
    void Note(double beat, double beats, int note, int velocity)
    {
        const int on = static_cast<int>(beat * kTicks);
        const int off = static_cast<int>((beat + beats) * kTicks) - 2;
        events_.push_back({on, {static_cast<uint8_t>(0x90 | channel_), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)}});
        events_.push_back({off, {static_cast<uint8_t>(0x80 | channel_), static_cast<uint8_t>(note), 0}});
    }
    void Meta(int tick, std::vector<uint8_t> bytes) { events_.push_back({tick, std::move(bytes)}); }
    void Volume(int value) { events_.push_back({0, {static_cast<uint8_t>(0xB0 | channel_), 7, static_cast<uint8_t>(value)}}); }

    std::vector<uint8_t> Bytes(int endTick) const
    {
        std::vector<Event> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            return (a.bytes[0] & 0xF0) == 0x80 && (b.bytes[0] & 0xF0) != 0x80;   // offs before ons
        });
        std::vector<uint8_t> out;
        int now = 0;
        auto delta = [&](int tick) {
            uint32_t d = static_cast<uint32_t>(tick - now);
            now = tick;
            uint8_t stack[5];
            int n = 0;
            stack[n++] = d & 0x7F;
            while (d >>= 7) stack[n++] = static_cast<uint8_t>(0x80 | (d & 0x7F));
            while (n) out.push_back(stack[--n]);
        };
        for (const Event& e : sorted) {
            delta(e.tick);
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
        }
        delta(std::max(endTick, now));
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        return out;
    }

private:
    int channel_;
    std::vector<Event> events_;
};

bool WriteMidi(const std::string& path, int bpm, int beats, const std::vector<Track>& tracks)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(tracks.size() + 1), 0, kTicks};
    auto chunk = [&](const std::vector<uint8_t>& body) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        const uint32_t n = static_cast<uint32_t>(body.size());
        file.insert(file.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        file.insert(file.end(), body.begin(), body.end());
    };
    Track tempo(0);
    const uint32_t us = 60000000u / static_cast<uint32_t>(bpm);
    tempo.Meta(0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
    tempo.Meta(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    const int end = beats * kTicks;
    chunk(tempo.Bytes(end));
    for (const Track& t : tracks) chunk(t.Bytes(end));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out.good();
}

// A chord as a root (MIDI note) and intervals.
struct Chord {
    int root;
    bool minor;
    int Third() const { return root + (minor ? 3 : 4); }
    int Fifth() const { return root + 7; }
};

constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kOpenHat = 46, kCrash = 49, kRide = 51, kClap = 39;

// Drums: a four-beat bar of the given style.
void DrumBar(Track& drums, double bar, int style, bool fill)
{
    const double b = bar * 4;
    for (int e = 0; e < 8; ++e) drums.Note(b + e * 0.5, 0.25, style == 2 ? kRide : kClosedHat, e % 2 ? 60 : 80);
    drums.Note(b, 0.5, kKick, 110);
    drums.Note(b + 2, 0.5, kKick, 100);
    if (style >= 1) drums.Note(b + 2.5, 0.5, kKick, 90);
    drums.Note(b + 1, 0.5, style == 3 ? kClap : kSnare, 100);
    drums.Note(b + 3, 0.5, style == 3 ? kClap : kSnare, 105);
    if (fill) for (int k = 0; k < 4; ++k) drums.Note(b + 3 + k * 0.25, 0.25, kSnare, 70 + k * 12);
    if (style == 1) drums.Note(b + 3.5, 0.5, kOpenHat, 70);
}

// Writes bars over a progression: the melody steps through chord tones by a
// motif of scale offsets; harmony holds the chord; bass plays root and fifth.
void Compose(std::vector<Track>& t, const std::vector<Chord>& progression, int bars, const std::vector<int>& motif,
             const std::vector<double>& rhythm, int drumStyle, int octave)
{
    Track& melody = t[0];
    Track& harmony = t[1];
    Track& bass = t[2];
    Track& drums = t[3];
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& c = progression[bar % progression.size()];
        const double b = bar * 4.0;
        for (const int n : {c.root + 12, c.Third() + 12, c.Fifth() + 12}) harmony.Note(b, 3.9, n, 52);
        bass.Note(b, 1.5, c.root - 12, 96);
        bass.Note(b + 1.5, 0.5, c.root - 12, 80);
        bass.Note(b + 2, 1.5, c.Fifth() - 24, 90);
        bass.Note(b + 3.5, 0.5, c.root - 12, 80);
        const int tones[] = {c.root, c.Third(), c.Fifth(), c.root + 12, c.Third() + 12, c.Fifth() + 12};
        double at = 0;
        for (size_t k = 0; k < rhythm.size(); ++k) {
            const int step = motif[(k + static_cast<size_t>(bar) * 3) % motif.size()];
            const bool phraseEnd = bar % 4 == 3 && k + 1 == rhythm.size();
            const int note = tones[(step + (bar % 2) + 6) % 6] + 12 * octave;
            melody.Note(b + at, phraseEnd ? rhythm[k] * 2 : rhythm[k] * 0.95, phraseEnd ? c.root + 12 * (octave + 1) : note,
                        k == 0 ? 104 : 88);
            at += rhythm[k];
            if (at >= 4) break;
        }
        DrumBar(drums, bar, drumStyle, bar % 8 == 7);
    }
    drums.Note(0, 1, kCrash, 100);
}

std::vector<Track> Band(int lead, int pad, int bassProgram)
{
    std::vector<Track> t;
    t.emplace_back(0, lead);
    t.emplace_back(1, pad);
    t.emplace_back(2, bassProgram);
    t.emplace_back(9);
    t[1].Volume(80);
    return t;
}

}  // namespace

bool WriteMusic(const std::string& folder)
{
    // Normal play: C major, I - vi - IV - V and I - iii - IV - V, relaxed.
    std::vector<Track> normal = Band(11 /* vibraphone */, 4 /* electric piano */, 33 /* finger bass */);
    Compose(normal, {{60, false}, {57, true}, {53, false}, {55, false}, {60, false}, {64, true}, {65, false}, {55, false}},
            32, {0, 2, 1, 3, 2, 4, 3, 1}, {1, 0.5, 0.5, 1, 1}, 0, 0);
    // Fever: A minor, driving eighths.
    std::vector<Track> fever = Band(81 /* saw lead */, 90 /* pad */, 38 /* synth bass */);
    Compose(fever, {{57, true}, {53, false}, {55, false}, {57, true}, {53, false}, {52, false}, {57, true}, {52, false}},
            32, {0, 1, 2, 3, 4, 3, 2, 1}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 1, 0);
    // Jackpot mode: D minor, tense ostinato over a pedal.
    std::vector<Track> tense = Band(48 /* strings */, 49 /* strings */, 43 /* contrabass */);
    Compose(tense, {{62, true}, {62, true}, {58, false}, {57, false}}, 24, {0, 1, 0, 2, 0, 3, 0, 4},
            {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 2, 0);
    // Jackpot payout: F major brass celebration.
    std::vector<Track> party = Band(61 /* brass */, 62 /* brass */, 33);
    Compose(party, {{65, false}, {70, false}, {72, false}, {65, false}, {62, true}, {70, false}, {72, false}, {72, false}},
            16, {0, 2, 4, 5, 4, 2, 3, 1}, {0.75, 0.25, 0.5, 0.5, 1, 1}, 3, 0);
    return WriteMidi(folder + "/music1.mid", 128, 24 * 4, tense) && WriteMidi(folder + "/music2.mid", 144, 16 * 4, party) &&
           WriteMidi(folder + "/music3.mid", 100, 32 * 4, normal) && WriteMidi(folder + "/music4.mid", 168, 32 * 4, fever);
}
