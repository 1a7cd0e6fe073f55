// sound_effects.cpp - the twelve effects, synthesized: 44100 Hz, mono,
// 16-bit PCM WAV. Each is described by a few partials, envelopes and noise;
// the generator is deterministic (a fixed-seed noise source).
#include "tools/assets/generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
using Samples = std::vector<double>;

Samples Silence(double seconds)
{
    return Samples(static_cast<size_t>(seconds * kRate), 0.0);
}

// Adds a decaying sine partial starting at `start` seconds.
void Partial(Samples& s, double start, double frequency, double amplitude, double decay, double length)
{
    const size_t from = static_cast<size_t>(start * kRate);
    for (size_t i = 0; i < static_cast<size_t>(length * kRate) && from + i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.002);
        s[from + i] += amplitude * attack * std::exp(-t / decay) * std::sin(2 * M_PI * frequency * t);
    }
}

// A soft square tone (odd harmonics) with an attack-release envelope.
void Tone(Samples& s, double start, double frequency, double amplitude, double length)
{
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < n && from + i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double envelope = std::min(1.0, t / 0.005) * std::min(1.0, (length - t) / 0.03);
        double v = 0;
        for (int h = 1; h <= 7; h += 2) v += std::sin(2 * M_PI * frequency * h * t) / h;
        s[from + i] += amplitude * envelope * v;
    }
}

void Noise(Samples& s, double start, double amplitude, double decay, double length, std::mt19937& gen)
{
    std::uniform_real_distribution<double> u(-1, 1);
    const size_t from = static_cast<size_t>(start * kRate);
    double low = 0;
    for (size_t i = 0; i < static_cast<size_t>(length * kRate) && from + i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += 0.35 * (u(gen) - low);   // a little darker than white
        s[from + i] += amplitude * std::exp(-t / decay) * low;
    }
}

// A metallic medal clink: inharmonic partials.
void Clink(Samples& s, double start, double amplitude, double pitch)
{
    const double partials[][2] = {{2350, 1.0}, {3870, 0.7}, {5610, 0.5}, {7330, 0.3}};
    for (const auto& p : partials) Partial(s, start, p[0] * pitch, amplitude * p[1] * 0.4, 0.06, 0.3);
}

void Normalize(Samples& s, double peak)
{
    double most = 0;
    for (const double v : s) most = std::max(most, std::fabs(v));
    if (most > 0) for (double& v : s) v *= peak / most;
}

bool WriteWave(const std::string& path, const Samples& s)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)).put(static_cast<char>(v >> 16)).put(static_cast<char>(v >> 24)); };
    auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)); };
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (const double v : s) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
    return out.good();
}

double Note(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

}  // namespace

bool WriteSoundEffects(const std::string& folder)
{
    std::mt19937 gen(20261215);
    std::vector<Samples> effects(13);

    effects[1] = Silence(0.3);   // a medal dropped into the chute
    Clink(effects[1], 0, 1.0, 1.0);
    Noise(effects[1], 0, 0.15, 0.01, 0.05, gen);

    effects[2] = Silence(0.45);   // a medal won: two bright clinks as it falls into the tray
    Clink(effects[2], 0, 1.0, 1.15);
    Clink(effects[2], 0.09, 0.7, 1.3);

    effects[3] = Silence(0.25);   // a paid-out medal (played quietly, so made loud)
    Clink(effects[3], 0, 1.0, 0.9);
    Noise(effects[3], 0, 0.3, 0.015, 0.06, gen);

    effects[4] = Silence(1.0);   // spin start: a rising whirr
    for (int k = 0; k < 20; ++k) Tone(effects[4], k * 0.05, 300 + k * 45.0, 0.25, 0.045);

    effects[5] = Silence(0.08);   // a reel stops: a short thunk
    Partial(effects[5], 0, 140, 1.0, 0.02, 0.08);
    Noise(effects[5], 0, 0.5, 0.008, 0.03, gen);

    effects[6] = Silence(0.5);   // reach and the ball lift: a pulsing two-tone (loops seamlessly)
    for (int k = 0; k < 4; ++k) Tone(effects[6], k * 0.125, k % 2 ? Note(76) : Note(72), 0.3, 0.12);

    effects[7] = Silence(0.03);   // the slow reel passes a symbol
    Partial(effects[7], 0, 1800, 0.8, 0.006, 0.03);

    effects[8] = Silence(1.0);   // revival / line shift: down, then up
    const int cue[] = {79, 76, 72, 67, 72, 76, 79, 84};
    for (int k = 0; k < 8; ++k) Tone(effects[8], k * 0.11, Note(cue[k]), 0.3, 0.1);
    Partial(effects[8], 0.88, Note(84), 0.4, 0.1, 0.12);

    effects[9] = Silence(2.0);   // the win fanfare
    const int fanfare[] = {72, 76, 79, 84, 79, 84};
    const double at[] = {0.0, 0.13, 0.26, 0.39, 0.62, 0.75};
    for (int k = 0; k < 6; ++k) Tone(effects[9], at[k], Note(fanfare[k]), 0.28, k == 5 ? 1.2 : 0.12);
    for (const int n : {60, 64, 67}) Tone(effects[9], 0.75, Note(n), 0.16, 1.2);
    for (int k = 0; k < 6; ++k) Clink(effects[9], 1.0 + k * 0.12, 0.25, 1.0 + 0.05 * k);

    effects[10] = Silence(0.9);   // a bonus ball won: a bell chord
    for (const int n : {84, 88, 91, 96}) Partial(effects[10], 0, Note(n), 0.3, 0.3, 0.9);

    effects[11] = Silence(0.25);   // press challenge: fast beeps (loops)
    Tone(effects[11], 0, Note(88), 0.3, 0.08);
    Tone(effects[11], 0.125, Note(91), 0.3, 0.08);

    effects[12] = Silence(1.5);   // before each roulette ball: a drum roll and a ding
    for (double t = 0, gap = 0.09; t < 1.1; t += gap, gap = std::max(0.025, gap * 0.9)) Noise(effects[12], t, 0.5, 0.02, 0.05, gen);
    Partial(effects[12], 1.15, Note(93), 0.7, 0.15, 0.35);

    const double peaks[13] = {0, 0.7, 0.7, 0.95, 0.6, 0.8, 0.6, 0.6, 0.7, 0.75, 0.7, 0.6, 0.75};
    for (int k = 1; k <= 12; ++k) {
        Normalize(effects[k], peaks[k]);
        if (!WriteWave(folder + "/kouka" + std::to_string(k) + ".wav", effects[k])) return false;
    }
    return true;
}
