// mixer.cpp - software mixing into one output device (mixer_device.h).
//
// Data flow: the device callback (or MixerRender offline) walks the playing
// buffers, resamples each to 44100 Hz by linear interpolation with a
// fractional cursor, applies its gain (from the volume in hundredths of a
// decibel) and pan, and adds into a float mix; the music source adds its
// frames; each of the two is scaled by the player's level for its group
// (effects, music); a limiter on the sum keeps its peaks under the ceiling
// (LimitPeaks), and the mix becomes 16-bit samples. All buffer state is owned
// by the mixer and changed only under its lock, which the device's thread
// takes while it mixes.
#include "engine/platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/platform/audio/mixer_device.h"

namespace {

// Keeps a table of sound buffers addressed by slot number and turns the playing ones into output
// frames. The public functions look a buffer up with Find and change its fields, while MixerRender
// goes through RenderLocked and MixBuffer, which move the cursors on. Buffers are created after
// MixerStart and live until MixerStop at the latest, as a fresh start and a stop both clear the
// table. Duplicates point to the same PcmData but have their own cursor, volume and pan, so one
// sound can overlap itself.
struct PcmData {
    PcmFormat format;
    std::vector<uint8_t> bytes;
};

struct MixerBuffer {
    bool used = false;
    std::shared_ptr<const PcmData> data;
    bool playing = false;
    bool loop = false;
    double cursor = 0;       // in sample frames of the data
    int volume = 0;          // hundredths of a decibel
    int pan = 0;
    int frequency = 0;       // 0: the data's rate
};

struct MixerState {
    bool running = false;
    bool device = false;
    std::string deviceName;
    std::recursive_mutex lock;
    std::vector<MixerBuffer> buffers;
    MixerSource source = nullptr;
    void* sourceUser = nullptr;
    std::vector<float> mix;
    std::vector<float> music;
    float effectsGain = 1.0f;
    float musicGain = 1.0f;
    float limiterGain = 1.0f;   // the limiter's gain now: 1 until a peak passes the ceiling
};

MixerState g_mixer;

// Holds the mixer's lock for a scope, so early returns release it too. A copy would unlock a
// second time, hence the deleted copying.
class Lock {
public:
    Lock() { g_mixer.lock.lock(); }
    ~Lock() { g_mixer.lock.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Null for an id out of range or a released slot. The pointer holds only under the lock and until
// AddBuffer grows the vector, which moves the buffers.
MixerBuffer* Find(int id)
{
    if (id < 0 || id >= static_cast<int>(g_mixer.buffers.size()) || !g_mixer.buffers[id].used) return nullptr;
    return &g_mixer.buffers[id];
}

// One sample scaled to -1..1: 8-bit data is unsigned around 128, so 192 gives 0.5, and 16-bit
// 16384 gives 0.5 too. Mono data answers for both channels.
float SampleAt(const PcmData& d, size_t frame, int channel)
{
    const int c = d.format.channels == 1 ? 0 : channel;
    const size_t at = frame * d.format.BlockAlign();
    if (d.format.bitsPerSample == 8) return (static_cast<int>(d.bytes[at + c]) - 128) / 128.0f;
    int16_t s;
    std::memcpy(&s, &d.bytes[at + c * 2], 2);
    return s / 32768.0f;
}

void MixBuffer(MixerBuffer& b, float* mix, int frames)
{
    const PcmData& d = *b.data;
    // Whole frames only: the division drops an incomplete frame at the end, so SampleAt stays
    // inside the data.
    const size_t total = d.bytes.size() / d.format.BlockAlign();
    if (total == 0) {
        b.playing = false;
        return;
    }
    const double rate = b.frequency > 0 ? b.frequency : d.format.sampleRate;
    // Source frames per output frame: 22050 Hz data moves 0.5 a step, so each of its frames is
    // spread over two output frames.
    const double step = rate / kMixerRate;
    // Decibels to amplitude: -600 is -6 dB, 10^-0.3 or about 0.5. The lowest volume is cut to
    // exact silence, where the formula would leave 0.00001.
    const float gain = b.volume <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, b.volume / 2000.0));
    // Pan only weakens the opposite side: 2000 leaves the right at 1 and takes the left down to
    // 0.1.
    const float panLeft = b.pan > 0 ? static_cast<float>(std::pow(10.0, -b.pan / 2000.0)) : 1.0f;
    const float panRight = b.pan < 0 ? static_cast<float>(std::pow(10.0, b.pan / 2000.0)) : 1.0f;
    for (int f = 0; f < frames; ++f) {
        if (b.cursor >= total) {
            if (!b.loop) {
                b.playing = false;
                // Resting the cursor exactly at the end lets MixerPlay see a finished sound and
                // start it from 0.
                b.cursor = static_cast<double>(total);
                return;
            }
            // The remainder keeps the fraction, so a loop has no jump in time: 100.5 in 100 frames
            // goes on at 0.5. It also copes with a step longer than the whole sound.
            b.cursor = std::fmod(b.cursor, static_cast<double>(total));
        }
        const size_t i = static_cast<size_t>(b.cursor);
        const float t = static_cast<float>(b.cursor - i);
        // The last frame blends into the first when looping; otherwise it blends with itself, so
        // nothing past the end is read.
        const size_t next = i + 1 < total ? i + 1 : (b.loop ? 0 : i);
        for (int c = 0; c < 2; ++c) {
            // At cursor 3.25 this takes 0.75 of frame 3 and 0.25 of frame 4.
            const float s = SampleAt(d, i, c) * (1 - t) + SampleAt(d, next, c) * t;
            mix[f * 2 + c] += s * gain * (c == 0 ? panLeft : panRight);
        }
        b.cursor += step;
    }
}

// The master bus's limiter: a sum whose peak would pass kLimiterCeiling
// (-1 dBFS) is turned down at that very frame to reach it exactly, both
// channels alike, and comes back up over about 150 ms once the peaks are
// lower. A mix that stays under the ceiling passes unchanged, sample for
// sample; a payout shower of a hundred clinks never reaches full scale.
constexpr float kLimiterCeiling = 0.891f;
constexpr float kLimiterRelease = 1.0f / (0.150f * kMixerRate);   // per frame, of the way back to 1

void LimitPeaks(float* mix, int frames)
{
    float gain = g_mixer.limiterGain;
    for (int f = 0; f < frames; ++f) {
        float* frame = mix + f * 2;
        const float peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
        const float wanted = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
        gain = wanted < gain ? wanted : gain + (wanted - gain) * kLimiterRelease;
        if (gain > 0.9999f && wanted == 1.0f) gain = 1.0f;
        frame[0] *= gain;
        frame[1] *= gain;
    }
    g_mixer.limiterGain = gain;
}

void RenderLocked(int16_t* out, int frames)
{
    std::vector<float>& mix = g_mixer.mix;
    mix.assign(static_cast<size_t>(frames) * 2, 0.0f);
    for (MixerBuffer& b : g_mixer.buffers) {
        if (b.used && b.playing && b.data) MixBuffer(b, mix.data(), frames);
    }
    if (g_mixer.effectsGain != 1.0f) {
        for (float& v : mix) v *= g_mixer.effectsGain;
    }
    if (g_mixer.source) {   // rendered even when silent: the music moves on in time
        std::vector<float>& music = g_mixer.music;
        music.assign(mix.size(), 0.0f);
        g_mixer.source(music.data(), frames, g_mixer.sourceUser);
        for (size_t i = 0; i < mix.size(); ++i) mix[i] += music[i] * g_mixer.musicGain;
    }
    LimitPeaks(mix.data(), frames);
    for (size_t i = 0; i < mix.size(); ++i) {
        const float v = std::clamp(mix[i], -1.0f, 1.0f);
        out[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
    }
}

// A new buffer over the data in the first free slot (the lock is held).
int AddBuffer(std::shared_ptr<const PcmData> data, int volume)
{
    size_t i = 0;
    while (i < g_mixer.buffers.size() && g_mixer.buffers[i].used) ++i;
    if (i == g_mixer.buffers.size()) g_mixer.buffers.emplace_back();
    g_mixer.buffers[i] = MixerBuffer{};
    g_mixer.buffers[i].used = true;
    g_mixer.buffers[i].data = std::move(data);
    g_mixer.buffers[i].volume = volume;
    return static_cast<int>(i);
}

}  // namespace

bool MixerStart(bool withDevice, std::string& error)
{
    if (g_mixer.running) return true;
    g_mixer.buffers.clear();
    g_mixer.limiterGain = 1.0f;
    if (withDevice) {
        if (!MixerDeviceOpen(MixerRender, g_mixer.deviceName, error)) return false;
        g_mixer.device = true;
    } else {
        g_mixer.deviceName = "offline";
    }
    g_mixer.running = true;
    return true;
}

void MixerStop()
{
    if (!g_mixer.running) return;
    // Closed before the buffers go, so no callback is still walking them. The lock is not held
    // here: closing waits for the output thread, which may be waiting for that lock in
    // MixerRender.
    if (g_mixer.device) MixerDeviceClose();
    g_mixer.device = false;
    g_mixer.buffers.clear();
    g_mixer.source = nullptr;
    g_mixer.running = false;
}

bool MixerRunning()
{
    return g_mixer.running;
}

std::string MixerDeviceName()
{
    return g_mixer.deviceName;
}

int MixerCreateBuffer(const PcmFormat& format, const void* pcm, size_t bytes)
{
    if (!g_mixer.running || format.sampleRate <= 0 || (format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
        return -1;
    }
    auto data = std::make_shared<PcmData>();
    data->format = format;
    // The bytes are copied before the lock is taken, so a large sound does not hold up the
    // device's thread.
    if (pcm) data->bytes.assign(static_cast<const uint8_t*>(pcm), static_cast<const uint8_t*>(pcm) + bytes);
    else data->bytes.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);   // silence
    Lock lock;
    return AddBuffer(data, 0);
}

bool MixerWriteBuffer(int buffer, size_t offset, const void* bytes, size_t size)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    if (!b) return false;
    // Only a buffer without duplicates is written to (stream rings), so the
    // data is changed in place.
    auto& target = const_cast<PcmData&>(*b->data).bytes;
    if (target.empty() || size > target.size()) return false;
    const auto* from = static_cast<const uint8_t*>(bytes);
    offset %= target.size();
    // A write over the end is split: 30 bytes at offset 90 of 100 put 10 at the end and 20 at the
    // start.
    const size_t first = std::min(size, target.size() - offset);
    std::memcpy(target.data() + offset, from, first);
    std::memcpy(target.data(), from + first, size - first);
    return true;
}

int MixerDuplicateBuffer(int buffer)
{
    Lock lock;
    MixerBuffer* source = Find(buffer);
    if (!source) return -1;
    // Both arguments are copied before AddBuffer can move the table that source points into. Pan,
    // frequency and cursor are not carried over.
    return AddBuffer(source->data, source->volume);
}

void MixerReleaseBuffer(int buffer)
{
    Lock lock;
    // Drops this buffer's share of the data, which is freed with its last user. The id may be
    // given out again by the next AddBuffer.
    if (MixerBuffer* b = Find(buffer)) *b = MixerBuffer{};
}

bool MixerPlay(int buffer, bool loop)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    if (!b) return false;
    b->loop = loop;
    b->playing = true;
    const size_t total = b->data->bytes.size() / b->data->format.BlockAlign();
    // A buffer stopped midway resumes where it was; only one at or past its end starts over.
    if (b->cursor >= total) b->cursor = 0;
    return true;
}

bool MixerStopBuffer(int buffer)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    if (!b) return false;
    b->playing = false;
    return true;
}

bool MixerIsPlaying(int buffer)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    return b && b->playing;
}

size_t MixerGetPosition(int buffer)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    // The fraction is dropped, so the result is on a frame boundary: cursor 10.7 with 4-byte
    // frames gives 40.
    return b ? static_cast<size_t>(b->cursor) * b->data->format.BlockAlign() : 0;
}

bool MixerSetPosition(int buffer, size_t bytes)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    if (!b) return false;
    // Rounded down to a whole frame. A position past the end is accepted here and dealt with by
    // MixerPlay or MixBuffer.
    b->cursor = static_cast<double>(bytes / b->data->format.BlockAlign());
    return true;
}

bool MixerSetVolume(int buffer, int hundredthsOfDecibel)
{
    Lock lock;
    MixerBuffer* b = Find(buffer);
    if (!b) return false;
    // At most 0, so a buffer can be weakened but not amplified.
    b->volume = std::clamp(hundredthsOfDecibel, -10000, 0);
    return true;
}

void MixerSetSource(MixerSource source, void* user)
{
    Lock lock;
    // Function and user pointer change together under the lock, so the callback cannot pair a new
    // one with an old one.
    g_mixer.source = source;
    g_mixer.sourceUser = user;
}

void MixerSetGroupGains(float effects, float music)
{
    Lock lock;
    g_mixer.effectsGain = std::clamp(effects, 0.0f, 1.0f);
    g_mixer.musicGain = std::clamp(music, 0.0f, 1.0f);
}

void MixerRender(int16_t* out, int frames)
{
    Lock lock;
    RenderLocked(out, frames);
}

void MixerLocked(void (*f)(void*), void* user)
{
    Lock lock;
    f(user);
}
