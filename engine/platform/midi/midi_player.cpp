// midi_player.cpp - FluidSynth inside the mixer.
//
// Every change of the player happens under the mixer's lock, since the mixer
// callback renders the synthesizer (fluid_synth_write_float) on the audio
// thread. The player is kept for the life of a piece; a new piece gets a new
// player. FluidSynth's own end status arrives about two seconds late, so the
// end is taken from the tick callback: the tick reaching the total ticks.
#include "engine/platform/midi/midi_player.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/platform/audio/mixer.h"
#include "engine/platform/midi/midi_play_state.h"

namespace {

struct MidiState {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<uint8_t> piece;
    MidiPlayState state;
    std::string soundfont;
    std::vector<float> left, right;
};

MidiState g_midi;

std::string FindSoundfont()
{
    if (const char* chosen = std::getenv("VADUVADOZ_SOUNDFONT")) {
        if (access(chosen, R_OK) == 0) return chosen;
    }
    for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
        if (access(path, R_OK) == 0) return path;
    }
    return "";
}

// Adds the synthesizer's output to the mix (audio thread, mixer lock held).
void RenderSynth(float* mix, int frames, void*)
{
    if (!g_midi.synth) return;
    g_midi.left.assign(static_cast<size_t>(frames), 0.0f);
    g_midi.right.assign(static_cast<size_t>(frames), 0.0f);
    fluid_synth_write_float(g_midi.synth, frames, g_midi.left.data(), 0, 1, g_midi.right.data(), 0, 1);
    for (int f = 0; f < frames; ++f) {
        mix[f * 2] += g_midi.left[f];
        mix[f * 2 + 1] += g_midi.right[f];
    }
}

int OnTick(void*, int tick)
{
    if (g_midi.player && tick >= fluid_player_get_total_ticks(g_midi.player)) g_midi.state.ended = true;
    return FLUID_OK;
}

void DeletePlayer()
{
    if (!g_midi.player) return;
    fluid_player_stop(g_midi.player);
    delete_fluid_player(g_midi.player);
    g_midi.player = nullptr;
    if (g_midi.synth) fluid_synth_all_sounds_off(g_midi.synth, -1);
}

}  // namespace

bool MidiStart(std::string& error)
{
    if (g_midi.synth) return true;
    if (!MixerRunning()) {
        error = "no sound system";
        return false;
    }
    g_midi.soundfont = FindSoundfont();
    if (g_midi.soundfont.empty()) {
        error = "no soundfont (set VADUVADOZ_SOUNDFONT or install a General MIDI soundfont)";
        return false;
    }
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    g_midi.settings = new_fluid_settings();
    fluid_settings_setnum(g_midi.settings, "synth.sample-rate", kMixerRate);
    fluid_settings_setstr(g_midi.settings, "player.timing-source", "sample");
    fluid_settings_setint(g_midi.settings, "synth.cpu-cores", 1);
    // The music sits with the effects (its RMS about 3 dB under theirs in play); the
    // mixer's limiter keeps the sum of both from clipping.
    fluid_settings_setnum(g_midi.settings, "synth.gain", 0.65);
    fluid_synth_t* synth = new_fluid_synth(g_midi.settings);
    if (!synth || fluid_synth_sfload(synth, g_midi.soundfont.c_str(), 1) == FLUID_FAILED) {
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(g_midi.settings);
        g_midi.settings = nullptr;
        error = "the soundfont " + g_midi.soundfont + " does not load";
        return false;
    }
    MixerLocked([](void* s) { g_midi.synth = static_cast<fluid_synth_t*>(s); }, synth);
    MixerSetSource(RenderSynth, nullptr);
    return true;
}

void MidiStop()
{
    if (!g_midi.synth) return;
    MixerSetSource(nullptr, nullptr);
    MixerLocked([](void*) { DeletePlayer(); }, nullptr);
    delete_fluid_synth(g_midi.synth);
    delete_fluid_settings(g_midi.settings);
    g_midi.synth = nullptr;
    g_midi.settings = nullptr;
    g_midi.state.Stopped();
}

bool MidiRunning()
{
    return g_midi.synth != nullptr;
}

bool MidiPlay(const uint8_t* data, size_t size)
{
    if (!g_midi.synth || !IsStandardMidiFile(data, size)) return false;
    struct Request {
        const uint8_t* data;
        size_t size;
        bool ok;
    } request{data, size, false};
    MixerLocked(
        [](void* user) {
            auto* r = static_cast<Request*>(user);
            DeletePlayer();
            g_midi.piece.assign(r->data, r->data + r->size);
            g_midi.player = new_fluid_player(g_midi.synth);
            if (!g_midi.player) return;
            fluid_player_set_tick_callback(g_midi.player, OnTick, nullptr);
            if (fluid_player_add_mem(g_midi.player, g_midi.piece.data(), g_midi.piece.size()) != FLUID_OK ||
                fluid_player_play(g_midi.player) != FLUID_OK) {
                DeletePlayer();
                return;
            }
            r->ok = true;
        },
        &request);
    g_midi.state.Started(request.ok);
    return request.ok;
}

bool MidiRestart()
{
    if (!g_midi.player) return false;
    MixerLocked(
        [](void*) {
            g_midi.state.ended = false;
            fluid_player_seek(g_midi.player, 0);
            fluid_player_play(g_midi.player);
        },
        nullptr);
    g_midi.state.Started(true);
    return true;
}

void MidiStopPlayback()
{
    MixerLocked([](void*) { DeletePlayer(); }, nullptr);
    g_midi.state.Stopped();
}

bool MidiIsPlaying()
{
    return g_midi.state.IsPlaying();
}

bool MidiTakeEnded()
{
    return g_midi.state.TakeEnded();
}

std::string MidiSoundfontPath()
{
    return g_midi.soundfont;
}

void MidiSetLevel(float)
{
    // The mixer's music gain scales what the synthesizer renders.
}
