// midi_player_web.cpp - the browser's MIDI stand-in: recordings of the pieces.
//
// No synthesizer runs in the page. Each piece the game plays was rendered when
// the page was built, by FluidSynth with the soundfont and gain the Linux
// build plays it with, to an Ogg Vorbis file at the mixer's rate; the page
// brings the recordings with a copy of each MIDI file beside them in
// kMusicFolder (NAME.mid and NAME.ogg). A piece is known by its bytes. Its
// recording is decoded as the mixer asks for samples, under the mixer's lock,
// and its end is reported once by MidiTakeEnded, as the synthesizer's is.
#include "engine/platform/midi/midi_player.h"

#include <dirent.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/platform/audio/mixer.h"
#include "engine/platform/midi/midi_play_state.h"

namespace {

constexpr const char* kMusicFolder = "/app/share/music";

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// vorbisfile's reader over the recording in memory.
struct Recording {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

size_t ReadRecording(void* to, size_t size, size_t count, void* source)
{
    auto* r = static_cast<Recording*>(source);
    const size_t wanted = size * count;
    const size_t n = std::min(wanted, r->bytes.size() - r->at);
    std::memcpy(to, r->bytes.data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

int SeekRecording(void* source, ogg_int64_t offset, int whence)
{
    auto* r = static_cast<Recording*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->at)
                                                                          : static_cast<ogg_int64_t>(r->bytes.size());
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(r->bytes.size())) return -1;
    r->at = static_cast<size_t>(to);
    return 0;
}

long TellRecording(void* source)
{
    return static_cast<long>(static_cast<Recording*>(source)->at);
}

struct WebMusic {
    bool started = false;
    std::vector<std::pair<std::vector<uint8_t>, std::string>> pieces;   // MIDI bytes, recording path
    Recording recording;
    OggVorbis_File decoder{};
    bool open = false;       // under the mixer's lock
    bool finished = false;   // the recording has run out (mixer lock)
    MidiPlayState state;
};

WebMusic g_music;

void FindPieces()
{
    g_music.pieces.clear();
    DIR* folder = opendir(kMusicFolder);
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".mid") != 0) continue;
        const std::string stem = std::string(kMusicFolder) + "/" + name.substr(0, name.size() - 4);
        std::vector<uint8_t> midi;
        if (ReadWhole(stem + ".mid", midi)) g_music.pieces.emplace_back(std::move(midi), stem + ".ogg");
    }
    closedir(folder);
}

// Mixer lock held.
void CloseRecording()
{
    if (g_music.open) ov_clear(&g_music.decoder);
    g_music.open = false;
}

// Adds the recording's next samples to the mix (mixer lock held).
void RenderRecording(float* mix, int frames, void*)
{
    if (!g_music.open || g_music.finished) return;
    const vorbis_info* info = ov_info(&g_music.decoder, -1);
    const int right = info && info->channels > 1 ? 1 : 0;
    int done = 0;
    while (done < frames) {
        float** pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(&g_music.decoder, &pcm, frames - done, &section);
        if (got == OV_HOLE) continue;
        if (got <= 0) {
            g_music.finished = true;
            g_music.state.ended = true;
            return;
        }
        for (long i = 0; i < got; ++i) {
            mix[(done + i) * 2] += pcm[0][i];
            mix[(done + i) * 2 + 1] += pcm[right][i];
        }
        done += static_cast<int>(got);
    }
}

}  // namespace

bool MidiStart(std::string& error)
{
    if (g_music.started) return true;
    if (!MixerRunning()) {
        error = "no sound system";
        return false;
    }
    FindPieces();
    if (g_music.pieces.empty()) {
        error = std::string("no recordings of the music in ") + kMusicFolder;
        return false;
    }
    g_music.started = true;
    MixerSetSource(RenderRecording, nullptr);
    return true;
}

void MidiStop()
{
    if (!g_music.started) return;
    MixerSetSource(nullptr, nullptr);
    MixerLocked([](void*) { CloseRecording(); }, nullptr);
    g_music.started = false;
    g_music.state.Stopped();
}

bool MidiRunning()
{
    return g_music.started;
}

bool MidiPlay(const uint8_t* data, size_t size)
{
    if (!g_music.started || !IsStandardMidiFile(data, size)) return false;
    const std::string* path = nullptr;
    for (const auto& [midi, recording] : g_music.pieces) {
        if (midi.size() == size && std::memcmp(midi.data(), data, size) == 0) path = &recording;
    }
    std::vector<uint8_t> bytes;
    if (!path || !ReadWhole(*path, bytes)) return false;
    struct Request {
        std::vector<uint8_t>* bytes;
        bool ok;
    } request{&bytes, false};
    MixerLocked(
        [](void* user) {
            auto* r = static_cast<Request*>(user);
            CloseRecording();
            g_music.recording.bytes.swap(*r->bytes);
            g_music.recording.at = 0;
            const ov_callbacks callbacks{ReadRecording, SeekRecording, nullptr, TellRecording};
            g_music.open = ov_open_callbacks(&g_music.recording, &g_music.decoder, nullptr, 0, callbacks) == 0;
            g_music.finished = false;
            r->ok = g_music.open;
        },
        &request);
    g_music.state.Started(request.ok);
    return request.ok;
}

bool MidiRestart()
{
    if (!g_music.open) return false;
    MixerLocked(
        [](void*) {
            g_music.finished = ov_pcm_seek(&g_music.decoder, 0) != 0;
        },
        nullptr);
    g_music.state.Started(!g_music.finished);
    if (g_music.finished) g_music.state.ended = true;   // reported as a piece played out
    return !g_music.finished;
}

void MidiStopPlayback()
{
    MixerLocked([](void*) { CloseRecording(); }, nullptr);
    g_music.state.Stopped();
}

bool MidiIsPlaying()
{
    return g_music.state.IsPlaying();
}

bool MidiTakeEnded()
{
    return g_music.state.TakeEnded();
}

std::string MidiSoundfontPath()
{
    return g_music.started ? kMusicFolder : "";
}

void MidiSetLevel(float)
{
    // The mixer's music gain scales the recording, as it does the synthesizer.
}
