// mixer_bench - the mixer's cost with 32 sounds playing at once (resampled
// 22050 Hz mono and 44100 Hz stereo, all at reduced volume) and the MIDI
// synthesizer playing a chord: seconds of sound mixed per second of work (its
// inverse is the fraction of real time the mixer takes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/audio/mixer.h"
#include "engine/platform/midi/midi_player.h"

namespace {

void BM_Mix32SoundsAndSynth(benchmark::State& state)
{
    std::string error;
    MixerStart(false, error);
    std::vector<int16_t> tone(44100 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    for (int i = 0; i < 32; ++i) {
        const PcmFormat format = i % 2 ? PcmFormat{22050, 1, 16} : PcmFormat{44100, 2, 16};
        const int buffer = MixerCreateBuffer(format, tone.data(), tone.size() * 2);
        MixerSetVolume(buffer, -600);
        MixerPlay(buffer, true);
    }
    const bool synth = MidiStart(error);
    if (synth) {
        const std::vector<uint8_t> chord = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 20,
                                            0, 0x90, 60, 100, 0, 0x90, 64, 100, 0, 0x90, 67, 100, 0x83, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F};
        std::vector<uint8_t> piece = chord;
        piece.push_back(0);
        MidiPlay(piece.data(), piece.size());
    }
    constexpr int kFrames = 1024;   // one device callback: 23.2 ms of sound
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        MixerRender(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(static_cast<double>(kFrames) / 44100.0, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::OneK::kIs1000);
    state.SetLabel(synth ? "with synthesizer" : "without synthesizer: " + error);
    MidiStop();
    MixerStop();
}
BENCHMARK(BM_Mix32SoundsAndSynth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
