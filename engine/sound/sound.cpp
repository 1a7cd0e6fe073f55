// sound.cpp - sound handles over the mixer stand-in.
//
// SoundRecord: the check count first (handle tables), then the mixer buffers
// (the first holds the PCM, the others are duplicates sharing it), their
// count and the buffer used by the last play.
#include "engine/sound/sound.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/core/time_random.h"
#include "engine/file/stream.h"
#include "engine/platform/audio/mixer.h"
#include "engine/platform/codec/codec.h"
#include "engine/platform/window/platform_window.h"
#include "engine/sound/music.h"

namespace {

constexpr int kMaxBuffers = 10;

struct SoundRecord {
    int32_t checkCount;
    int32_t buffers[kMaxBuffers];
    int32_t bufferCount;
    int32_t currentBuffer;
    int32_t playStartTime;
    int32_t volume;
};

struct SoundSystem {
    bool running;
};

SoundSystem g_sound;

HandleTable& Sounds()
{
    return *GetHandleTable(kHandleSound);
}

SoundRecord* Resolve(Handle sound)
{
    if (!g_sound.running) return nullptr;
    return static_cast<SoundRecord*>(ResolveHandle(Sounds(), sound));
}

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool ReadPcmWave(const uint8_t* data, size_t size, DecodedSound& sound)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t at = 12;
    if (size < at + 8 || std::memcmp(data + at, "fmt ", 4) != 0) return false;
    const uint32_t fmtSize = U32(data + at + 4);
    if (fmtSize < 16 || fmtSize > size - at - 8) return false;
    const uint8_t* fmt = data + at + 8;
    if (U16(fmt) != 1) return false;   // PCM only
    const int channels = U16(fmt + 2);
    const int rate = static_cast<int>(U32(fmt + 4));
    const int blockAlign = U16(fmt + 12);
    int bits = fmtSize >= 16 ? U16(fmt + 14) : 0;
    if (fmtSize == 16 && channels > 0) bits = blockAlign / channels * 8;
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate <= 0 || blockAlign != channels * bits / 8) return false;
    at += 8 + fmtSize + (fmtSize & 1);
    while (at + 8 <= size) {
        const uint32_t chunk = U32(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0) {
            const size_t available = size - at - 8;
            size_t bytes = chunk < available ? chunk : available;   // a data size that lies is cut to the file
            bytes -= bytes % static_cast<size_t>(blockAlign);
            sound = DecodedSound{rate, channels, bits, data + at + 8, bytes};
            return true;
        }
        if (chunk > size - at - 8) return false;
        at += 8 + chunk + (chunk & 1);
    }
    return false;
}

int VolumeToAttenuation(int volume)
{
    if (volume > 255) volume = 255;
    if (volume <= 0) return -10000;
    const int attenuation = static_cast<int>(1000.0 * std::log10(volume / 255.0));   // truncated toward zero
    return attenuation < -10000 ? -10000 : attenuation;
}

bool IsSoundSystemRunning()
{
    return g_sound.running;
}

int InitializeSoundSystem()
{
    if (g_sound.running) return 0;
    WriteLog("DirectSound の初期化を行います\n");
    WriteLog("DirectSound インターフェースの取得を行います....  ");
    std::string error;
    if (!MixerStart(true, error)) {
        WriteLog("DirectSoundインターフェースの作成に失敗しました\n");
        WriteLogFormat("(%s)", error.c_str());
        return -1;
    }
    WriteLog("成功\n");
    g_sound.running = true;
    LogIndentUp();
    WriteLog("DirectSound デバイスを列挙します\n");
    WriteLogFormat("モジュール名:%15s  ドライバ記述:%s ", MixerDeviceName().c_str(), "SDL");
    WriteLogFormat("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ", kMixerRate / 1000.0, 100 / 1000.0);
    LogIndentDown();
    WriteLog("DirectSound の初期化は正常に終了しました\n");
    InitSoundMem();
    return 0;
}

void TerminateSoundSystem()
{
    if (!g_sound.running) return;
    TerminateMusic();
    InitSoundMem();
    MixerStop();
    g_sound.running = false;
    WriteLog("DirectSound の終了処理は正常に終了しました\n");
}

Handle LoadSoundFromMemory(const void* data, size_t size, int bufferCount)
{
    if (!g_sound.running || !data) return kInvalidHandle;
    if (bufferCount < 1) bufferCount = 1;
    if (bufferCount > kMaxBuffers) bufferCount = kMaxBuffers;
    void* recordMemory = nullptr;
    const Handle handle = AllocateHandleSlot(Sounds(), sizeof(SoundRecord), &recordMemory);
    if (handle == kInvalidHandle) return kInvalidHandle;
    auto* record = static_cast<SoundRecord*>(recordMemory);
    // The decoders in their order: PCM WAV, other WAV formats, Ogg Vorbis, MP3.
    const auto* bytes = static_cast<const uint8_t*>(data);
    DecodedSound decoded{};
    DecodedPcm converted;
    if (ReadPcmWave(bytes, size, decoded)) {
    } else if (DecodeOtherWave(bytes, size, converted) || DecodeOggVorbis(bytes, size, converted) ||
               DecodeMp3(bytes, size, converted)) {
        decoded = DecodedSound{converted.sampleRate, converted.channels, 16,
                               reinterpret_cast<const uint8_t*>(converted.samples.data()), converted.samples.size() * 2};
    } else {
        WriteLog("音声ファイルのＰＣＭへの変換に失敗しました");
        ReleaseHandleSlot(Sounds(), handle);
        return kInvalidHandle;
    }
    const PcmFormat format{decoded.sampleRate, decoded.channels, decoded.bitsPerSample};
    record->buffers[0] = MixerCreateBuffer(format, decoded.pcm, decoded.pcmSize);
    if (record->buffers[0] < 0) FatalError("DirectSoundBuffer の作成に失敗しました");
    record->bufferCount = 1;
    for (int i = 1; i < bufferCount; ++i) {
        const int duplicate = MixerDuplicateBuffer(record->buffers[0]);
        if (duplicate < 0) break;
        record->buffers[record->bufferCount++] = duplicate;
    }
    record->currentBuffer = 0;
    record->volume = 255;
    return handle;
}

Handle LoadSoundFile(const char* path, int bufferCount, int)
{
    if (!g_sound.running || !path) return kInvalidHandle;
    int64_t size = 0;
    void* block = LoadWholeFile(path, size);
    if (!block) {
        WriteLogFormat("右記のファイルのオープンに失敗しました：%s", path);
        WriteLogFormat("右記の音声ファイルのロードに失敗しました_1：%s", path);
        return kInvalidHandle;
    }
    const Handle handle = LoadSoundFromMemory(block, static_cast<size_t>(size), bufferCount);
    EngineFree(block);
    if (handle == kInvalidHandle) WriteLogFormat("右記の音声ファイルのロードに失敗しました_2：%s", path);
    return handle;
}

int PlaySoundHandle(Handle sound, int playType, int restartFromTop)
{
    SoundRecord* r = Resolve(sound);
    if (!r) return -1;
    const size_t cursor = MixerGetPosition(r->buffers[r->currentBuffer]);
    r->currentBuffer = r->currentBuffer + 1 >= r->bufferCount ? 0 : r->currentBuffer + 1;
    const int buffer = r->buffers[r->currentBuffer];
    if (MixerIsPlaying(buffer)) {
        if (!restartFromTop) return 0;
        MixerStopBuffer(buffer);
    }
    MixerSetPosition(buffer, restartFromTop ? 0 : cursor);
    MixerPlay(buffer, playType == 3);
    r->playStartTime = GetNowMilliseconds();
    if (playType != 0) return 0;
    while (PumpMessages() != -1 && IsSoundPlaying(sound) == 1) PlatformSleepMilliseconds(1);
    return 0;
}

int StopSound(Handle sound)
{
    SoundRecord* r = Resolve(sound);
    if (!r) return -1;
    for (int i = 0; i < r->bufferCount; ++i) MixerStopBuffer(r->buffers[i]);
    return 0;
}

int IsSoundPlaying(Handle sound)
{
    SoundRecord* r = Resolve(sound);
    if (!r) return -1;
    for (int i = 0; i < r->bufferCount; ++i) {
        if (MixerIsPlaying(r->buffers[i])) return 1;
    }
    return 0;
}

int SetSoundVolume(int volume, Handle sound)
{
    SoundRecord* r = Resolve(sound);
    if (!r) return -1;
    const int attenuation = VolumeToAttenuation(volume);
    for (int i = 0; i < r->bufferCount; ++i) MixerSetVolume(r->buffers[i], attenuation);
    r->volume = volume;
    return 0;
}

int DeleteSoundHandle(Handle sound)
{
    SoundRecord* r = static_cast<SoundRecord*>(ResolveHandle(Sounds(), sound));
    if (!r) return -1;
    for (int i = 0; i < r->bufferCount; ++i) MixerReleaseBuffer(r->buffers[i]);
    return ReleaseHandleSlot(Sounds(), sound);
}

int InitSoundMem()
{
    DeleteAllHandles(Sounds(), DeleteSoundHandle);
    return 0;
}

int GetSoundBufferCount(Handle sound)
{
    SoundRecord* r = Resolve(sound);
    return r ? r->bufferCount : -1;
}
