// sound.cpp - sound handles over the mixer stand-in.
//
// SoundRecord: the check count first (handle tables), then the mixer buffers
// (the first holds the PCM, the others are duplicates sharing it), their
// count and the buffer used by the last play.
#include "engine/sound/sound.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "engine/core/engine_state.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/core/time_random.h"
#include "engine/file/stream.h"
#include "engine/platform/audio/mixer.h"
#include "engine/platform/midi/midi_player.h"
#include "engine/platform/codec/codec.h"
#include "engine/platform/window/platform_window.h"

namespace {

// Turns sound files into mixer buffers behind handles and plays them in one of two ways. A sound
// decoded whole keeps its PCM in a first buffer with duplicates, and each play moves on to the
// next buffer. A stream sound keeps its own copies of its PCM and feeds them through a looping
// ring, so StreamService has to run regularly while it plays, or the ring repeats old data. Both
// kinds share SoundRecord and the handle table, and g_sound gates creation and playback:
// InitializeSoundSystem must succeed before a handle can be made.
constexpr int kMaxBuffers = 10;
constexpr int kMaxStreamSources = 3;

// One source of a stream sound: its PCM (decoded when the source is added),
// how often it repeats (-1: without end) and how often it has played.
struct StreamSource {
    // Owned by the record: allocated in AddSreamSound and freed in DeleteSoundHandle.
    uint8_t* pcm;
    uint32_t size;
    // Counts the plays after the first: with 2 the source is heard three times, because
    // AdvanceStreamSource repeats while timesPlayed (1, then 2) is at most repeatCount.
    int32_t repeatCount;
    int32_t timesPlayed;
};

// Lives in the memory of its handle slot. The creating functions set just some of the fields and
// rely on the others, such as sourceCount and ringSize, starting at zero.
struct SoundRecord {
    int32_t checkCount;
    int32_t buffers[kMaxBuffers];
    // 0 for a stream sound without a source, which makes PlaySoundHandle fail and keeps the loops
    // over the buffers away from the -1 in buffers[0].
    int32_t bufferCount;
    int32_t currentBuffer;
    int32_t playStartTime;
    // As the caller gave it, not clamped; a stream's ring takes it over when the ring is made.
    int32_t volume;
    // Stream sounds: one ring buffer (buffers[0]) fed from up to three sources.
    int32_t isStream;
    int32_t playType;
    PcmFormat format;
    StreamSource sources[kMaxStreamSources];
    int32_t sourceCount;
    uint32_t ringSize;         // bytes: six seconds of the format
    uint32_t writeOffset;      // where the next data goes in the ring
    uint32_t lastCursor;       // the play cursor at the last service
    // `written` and `played` are running totals that do not wrap with the ring, so their
    // difference is how far the data is ahead of the cursor.
    int64_t written;           // bytes written since the play started
    int64_t played;            // bytes played since the play started
    int32_t sourceIndex;       // the source being written
    uint32_t sourcePosition;   // bytes of it already written
    int32_t dataEnded;         // every source is done: silence follows
    int64_t endMark;           // `written` at the end of the data
    HandleChainNode chain;     // in the stream chain
};

struct SoundSystem {
    bool running;
    int dataType;              // 0: decode whole; 2, 3: stream
    HandleChain streams;
};

SoundSystem g_sound;

// The table is looked up on each call instead of being held here.
HandleTable& Sounds()
{
    return *GetHandleTable(kHandleSound);
}

// Gives null while the system is not running, which is how the public calls come to return -1 on a
// silent machine.
SoundRecord* Resolve(Handle sound)
{
    if (!g_sound.running) return nullptr;
    return static_cast<SoundRecord*>(ResolveHandle(Sounds(), sound));
}

// Little-endian, read byte by byte so that p needs no alignment; the caller must have checked that
// four bytes are there.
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

// Walks the chunks of the file in place and copies nothing: on success sound.pcm points into
// `data`, which must outlive it. `sound` is left untouched on failure.
bool ReadPcmWave(const uint8_t* data, size_t size, DecodedSound& sound)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    size_t at = 12;
    if (size < at + 8 || std::memcmp(data + at, "fmt ", 4) != 0) return false;
    const uint32_t fmtSize = U32(data + at + 4);
    // The check above guarantees size >= at + 8, so the subtraction cannot wrap.
    if (fmtSize < 16 || fmtSize > size - at - 8) return false;
    const uint8_t* fmt = data + at + 8;
    if (U16(fmt) != 1) return false;   // PCM only
    const int channels = U16(fmt + 2);
    const int rate = static_cast<int>(U32(fmt + 4));
    const int blockAlign = U16(fmt + 12);
    int bits = fmtSize >= 16 ? U16(fmt + 14) : 0;
    // With the 16-byte form the sample width follows from the block size: 4 bytes over 2 channels
    // give 16 bits. The channel test guards the division; zero channels are refused on the next
    // line.
    if (fmtSize == 16 && channels > 0) bits = blockAlign / channels * 8;
    if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate <= 0 || blockAlign != channels * bits / 8) return false;
    // Chunks are padded to an even length: a 17-byte "fmt " at 12 puts the next chunk at 12 + 8 +
    // 17 + 1 = 38.
    at += 8 + fmtSize + (fmtSize & 1);
    while (at + 8 <= size) {
        const uint32_t chunk = U32(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0) {
            const size_t available = size - at - 8;
            size_t bytes = chunk < available ? chunk : available;   // a data size that lies is cut to the file
            // Drops an incomplete last block: 10 bytes in blocks of 4 leave 8.
            bytes -= bytes % static_cast<size_t>(blockAlign);
            sound = DecodedSound{rate, channels, bits, data + at + 8, bytes};
            return true;
        }
        // A chunk that claims to reach past the file ends the search. The pad byte may still carry
        // `at` one past the end, which the loop condition catches.
        if (chunk > size - at - 8) return false;
        at += 8 + chunk + (chunk & 1);
    }
    return false;
}

// 255 gives 0, 128 gives -299 and 1 gives -2406; from 0 down the result jumps to -10000, since the
// logarithm has no value there.
int VolumeToAttenuation(int volume)
{
    if (volume > 255) volume = 255;
    if (volume <= 0) return -10000;
    const int attenuation = static_cast<int>(1000.0 * std::log10(volume / 255.0));   // truncated toward zero
    return attenuation < -10000 ? -10000 : attenuation;
}

namespace {

PlayerSoundLevels g_levels;   // kept across starts of the sound system

// Muting sends zero gains but leaves g_levels as it is, so unmuting brings the earlier levels
// back. The music gain goes both to the mixer group and to the MIDI player.
void ApplyPlayerLevels()
{
    const float effects = g_levels.mute ? 0.0f : PlayerLevelGain(g_levels.master, g_levels.effects);
    const float music = g_levels.mute ? 0.0f : PlayerLevelGain(g_levels.master, g_levels.music);
    MixerSetGroupGains(effects, music);
    MidiSetLevel(music);
}

}  // namespace

// Master 50 and level 50 give (0.5 x 0.5) squared = 0.0625. Clamps for itself, since it can be
// called with levels that did not pass through SetPlayerSoundLevels.
float PlayerLevelGain(int master, int level)
{
    const float m = static_cast<float>(std::clamp(master, 0, 100)) / 100.0f;
    const float l = static_cast<float>(std::clamp(level, 0, 100)) / 100.0f;
    return m * l * m * l;
}

void SetPlayerSoundLevels(const PlayerSoundLevels& levels)
{
    g_levels = PlayerSoundLevels{std::clamp(levels.master, 0, 100), std::clamp(levels.music, 0, 100),
                                 std::clamp(levels.effects, 0, 100), levels.mute};
    ApplyPlayerLevels();
}

bool IsSoundSystemRunning()
{
    return g_sound.running;
}

// A second call while running returns 0 and changes nothing. When the mixer does not start,
// `running` stays false and the sound calls go on failing.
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
    // Levels set before the start reach the mixer here.
    ApplyPlayerLevels();
    g_sound.running = true;
    // Every start goes back to whole decoding, so a type set earlier has to be set again.
    g_sound.dataType = 0;
    // The chain must have its head and tail before a stream is inserted or StreamService walks it;
    // both wait for `running`.
    InitializeHandleChain(g_sound.streams);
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
    // The sounds go first, while the mixer that owns their buffers is still up.
    InitSoundMem();
    MixerStop();
    g_sound.running = false;
    WriteLog("DirectSound の終了処理は正常に終了しました\n");
}

namespace {

// Decodes a whole sound file image with the decoders in their order: PCM WAV,
// other WAV formats, Ogg Vorbis, MP3. `decoded` points into the file image or
// into `converted`.
bool DecodeSoundImage(const uint8_t* bytes, size_t size, DecodedSound& decoded, DecodedPcm& converted)
{
    // PCM WAV keeps its 8 or 16 bits and is used in place. The other decoders fill `converted`
    // with 16-bit samples, so `converted` must live, unchanged, as long as `decoded` is read.
    if (ReadPcmWave(bytes, size, decoded)) return true;
    if (DecodeOtherWave(bytes, size, converted) || DecodeOggVorbis(bytes, size, converted) ||
        DecodeMp3(bytes, size, converted)) {
        decoded = DecodedSound{converted.sampleRate, converted.channels, 16,
                               reinterpret_cast<const uint8_t*>(converted.samples.data()), converted.samples.size() * 2};
        return true;
    }
    return false;
}

// At 44100 Hz with 4-byte blocks this is 176400.
uint32_t BytesPerSecond(const PcmFormat& format)
{
    return static_cast<uint32_t>(format.sampleRate) * static_cast<uint32_t>(format.BlockAlign());
}

// Ends the source being written and moves to its repeat, the next source, the
// first again (a looping play) or the end of the data.
void AdvanceStreamSource(SoundRecord& r, int64_t writtenSoFar)
{
    // Leaves sourceIndex equal to sourceCount when the data ends, so dataEnded must be checked
    // before sources[sourceIndex] is read again. A source with repeatCount -1 that has data is not
    // left, and the sources after it are not reached.
    StreamSource& source = r.sources[r.sourceIndex];
    ++source.timesPlayed;
    r.sourcePosition = 0;
    // An empty source is passed over whatever its repeat count; repeating it without end would
    // hang the loop in WriteStream.
    if (source.size > 0 && (source.repeatCount < 0 || source.timesPlayed <= source.repeatCount)) return;
    if (++r.sourceIndex < r.sourceCount) return;
    bool anyData = false;
    for (int i = 0; i < r.sourceCount; ++i) anyData = anyData || r.sources[i].size > 0;
    // Going round needs at least one source with data, for the same reason: otherwise the loop
    // would circle without filling a byte.
    if (r.playType == 3 && anyData) {
        r.sourceIndex = 0;
        for (int i = 0; i < r.sourceCount; ++i) r.sources[i].timesPlayed = 0;
        return;
    }
    r.dataEnded = 1;
    r.endMark = writtenSoFar;
}

// Writes `bytes` (whole blocks) of the stream's data, or silence after its
// end, at the ring's write offset.
void WriteStream(SoundRecord& r, uint32_t bytes)
{
    // The chunk starts as silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones,
    // so whatever the sources do not fill is already right.
    std::vector<uint8_t> chunk(bytes, r.format.bitsPerSample == 8 ? 0x80 : 0);
    uint32_t at = 0;
    while (at < bytes && !r.dataEnded) {
        const StreamSource& source = r.sources[r.sourceIndex];
        const uint32_t left = source.size - r.sourcePosition;
        if (left == 0) {
            // r.written grows only after the loop, so the bytes placed in this chunk are added to
            // get the exact end of the data.
            AdvanceStreamSource(r, r.written + at);
            continue;
        }
        const uint32_t take = std::min(left, bytes - at);
        std::memcpy(chunk.data() + at, source.pcm + r.sourcePosition, take);
        r.sourcePosition += take;
        at += take;
    }
    // The chunk may run past the end of the ring; only the offset is wrapped here, the splitting
    // is up to MixerWriteBuffer. With a ring of 1058400 bytes, offset 1000000 plus 100000
    // continues at 41600.
    MixerWriteBuffer(r.buffers[0], r.writeOffset, chunk.data(), bytes);
    r.writeOffset = static_cast<uint32_t>((r.writeOffset + bytes) % r.ringSize);
    r.written += bytes;
}

// Rounds down; writing part of a block would put the following samples into the wrong channel or
// byte.
uint32_t WholeBlocks(const SoundRecord& r, uint32_t bytes)
{
    const uint32_t block = static_cast<uint32_t>(r.format.BlockAlign());
    return bytes - bytes % block;
}

// Keeps one playing stream 3 to 4 seconds ahead of its play cursor and stops
// it when the cursor passes the end of the data.
void ServiceStream(SoundRecord& r)
{
    // No ring yet means buffers[0] is still -1, so the size is tested before the mixer is asked.
    if (!r.ringSize || !MixerIsPlaying(r.buffers[0])) return;
    const auto cursor = static_cast<uint32_t>(MixerGetPosition(r.buffers[0]) % r.ringSize);
    // The distance since the last service, across the wrap: in a ring of 600, from 550 to 30 is
    // (30 + 600 - 550) % 600 = 80. A full turn between two services would go unnoticed, so they
    // must come less than six seconds apart.
    r.played += (cursor + r.ringSize - r.lastCursor) % r.ringSize;
    r.lastCursor = cursor;
    // The ring loops in the mixer, so a stream comes to its end by this stop, and IsSoundPlaying
    // turns 0 through it.
    if (r.dataEnded && r.played >= r.endMark) {
        MixerStopBuffer(r.buffers[0]);
        return;
    }
    if (r.played > r.written) {   // the cursor overtook the data: write from where it is
        r.written = r.played;
        r.writeOffset = cursor;
    }
    const uint32_t second = BytesPerSecond(r.format);
    const auto ahead = static_cast<uint32_t>(r.written - r.played);
    // Below three seconds the gap is closed at once; between three and four an eighth of a second
    // is added per call, which spreads the work. At 176400 bytes a second that is 22050, cut to
    // 22048, and never less than one block. The lead stays near four seconds, short of the
    // six-second ring, so unplayed data is not overwritten. After the end of the data the same
    // writes lay down silence.
    if (ahead < 3 * second) WriteStream(r, WholeBlocks(r, 3 * second - ahead));
    else if (ahead < 4 * second) WriteStream(r, std::max(WholeBlocks(r, second / 8), static_cast<uint32_t>(r.format.BlockAlign())));
}

// Type 0 plays to the end before returning. The pump serves the window
// meanwhile (when the engine runs); the streams are refilled here, since the
// sound system may run without the engine.
void WaitForSoundEnd(Handle sound)
{
    // Works with the handle, not the record, because messages served here may delete the sound:
    // IsSoundPlaying then gives -1 and the wait ends. A -1 from ServeMessages ends it too.
    while (ServeMessages() != -1 && IsSoundPlaying(sound) == 1) {
        StreamService();
        PlatformSleepMilliseconds(1);
    }
}

// Apart from a stream that is already playing and may go on, every play begins at the first
// source, even when restartFromTop is 0: a stopped stream does not resume.
int PlayStream(Handle sound, SoundRecord& r, int playType, int restartFromTop)
{
    const int ring = r.buffers[0];
    if (MixerIsPlaying(ring)) {
        if (!restartFromTop) return 0;
        MixerStopBuffer(ring);
    }
    r.playType = playType;
    r.writeOffset = r.lastCursor = 0;
    r.written = r.played = r.endMark = 0;
    r.sourceIndex = 0;
    r.sourcePosition = 0;
    r.dataEnded = 0;
    for (int i = 0; i < r.sourceCount; ++i) r.sources[i].timesPlayed = 0;
    // Four of the ring's six seconds are filled before playback starts, so the cursor has data
    // from its first position.
    WriteStream(r, WholeBlocks(r, 4 * BytesPerSecond(r.format)));
    MixerSetPosition(ring, 0);
    // The ring loops for every play type; whether the sources loop is decided by r.playType in
    // AdvanceStreamSource.
    MixerPlay(ring, true);
    r.playStartTime = GetNowMilliseconds();
    if (playType != 0) return 0;
    // The wait may outlive the record, so r must not be used after it.
    WaitForSoundEnd(sound);
    return 0;
}

// A stream sound without sources yet; its ring is made with the first source.
Handle MakeStreamSound()
{
    void* recordMemory = nullptr;
    const Handle handle = AllocateHandleSlot(Sounds(), sizeof(SoundRecord), &recordMemory);
    if (handle == kInvalidHandle) return kInvalidHandle;
    auto* record = static_cast<SoundRecord*>(recordMemory);
    record->isStream = 1;
    record->volume = 255;
    record->buffers[0] = -1;
    // StreamService finds the sound through this chain; DeleteSoundHandle takes it out again.
    InsertHandleChain(g_sound.streams, record->chain, handle, record);
    return handle;
}

}  // namespace

// bufferCount is brought into 1..10. The slot is taken before decoding, so a decoding failure has
// to give it back.
Handle LoadSoundFromMemory(const void* data, size_t size, int bufferCount)
{
    if (!g_sound.running || !data) return kInvalidHandle;
    if (bufferCount < 1) bufferCount = 1;
    if (bufferCount > kMaxBuffers) bufferCount = kMaxBuffers;
    void* recordMemory = nullptr;
    const Handle handle = AllocateHandleSlot(Sounds(), sizeof(SoundRecord), &recordMemory);
    if (handle == kInvalidHandle) return kInvalidHandle;
    auto* record = static_cast<SoundRecord*>(recordMemory);
    DecodedSound decoded{};
    DecodedPcm converted;
    if (!DecodeSoundImage(static_cast<const uint8_t*>(data), size, decoded, converted)) {
        WriteLog("音声ファイルのＰＣＭへの変換に失敗しました");
        ReleaseHandleSlot(Sounds(), handle);
        return kInvalidHandle;
    }
    record->format = PcmFormat{decoded.sampleRate, decoded.channels, decoded.bitsPerSample};
    record->buffers[0] = MixerCreateBuffer(record->format, decoded.pcm, decoded.pcmSize);
    if (record->buffers[0] < 0) FatalError("DirectSoundBuffer の作成に失敗しました");
    record->bufferCount = 1;
    for (int i = 1; i < bufferCount; ++i) {
        const int duplicate = MixerDuplicateBuffer(record->buffers[0]);
        // Fewer duplicates than asked for are accepted; bufferCount holds those that were made.
        if (duplicate < 0) break;
        record->buffers[record->bufferCount++] = duplicate;
    }
    record->currentBuffer = 0;
    record->volume = 255;
    return handle;
}

// Decodes the data now and keeps a copy of the PCM, so the caller may free `data` afterwards.
// Fails while the sound plays, when three sources are in place, or when the format differs from
// the first source's.
int AddSreamSound(Handle sound, const void* data, size_t size, int repeatCount)
{
    SoundRecord* r = Resolve(sound);
    if (!r || !data) return -1;
    if (!r->isStream) {
        WriteLog("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
        return -1;
    }
    if (r->ringSize && MixerIsPlaying(r->buffers[0])) {
        WriteLog("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
        return -1;
    }
    if (r->sourceCount >= kMaxStreamSources) {
        WriteLog("ストリーム風サウンドの制御データ領域がいっぱいです\n");
        return -1;
    }
    DecodedSound decoded{};
    DecodedPcm converted;
    // The size limit keeps the source's 32-bit positions well inside their range.
    if (!DecodeSoundImage(static_cast<const uint8_t*>(data), size, decoded, converted) || decoded.pcmSize > UINT32_MAX / 2) {
        WriteLog("音声ファイルのＰＣＭへの変換に失敗しました");
        return -1;
    }
    const PcmFormat format{decoded.sampleRate, decoded.channels, decoded.bitsPerSample};
    if (r->sourceCount > 0 && (format.sampleRate != r->format.sampleRate || format.channels != r->format.channels ||
                               format.bitsPerSample != r->format.bitsPerSample)) {
        WriteLog("フォーマットの違う音声データは同時に使うことは出来ません");
        return -1;
    }
    if (r->sourceCount == 0) {   // the first source sets the format and makes the ring
        r->format = format;
        const uint64_t ring = static_cast<uint64_t>(BytesPerSecond(format)) * 6;
        if (ring == 0 || ring > UINT32_MAX) return -1;
        r->buffers[0] = MixerCreateBuffer(format, nullptr, static_cast<size_t>(ring));
        if (r->buffers[0] < 0) return -1;
        r->bufferCount = 1;
        r->ringSize = static_cast<uint32_t>(ring);
        // A volume set before the first source had no buffer to act on, so it is applied here.
        MixerSetVolume(r->buffers[0], VolumeToAttenuation(r->volume));
    }
    StreamSource& source = r->sources[r->sourceCount];
    // At least one byte is requested, so that an empty source also has a pointer and null can mean
    // failure.
    source.pcm = static_cast<uint8_t*>(EngineAlloc(decoded.pcmSize ? decoded.pcmSize : 1, "stream sound", 0));
    if (!source.pcm) return -1;
    if (decoded.pcmSize) std::memcpy(source.pcm, decoded.pcm, decoded.pcmSize);
    source.size = static_cast<uint32_t>(decoded.pcmSize);
    // Brought into -1..127: 500 becomes 127, and -5 becomes -1, without end.
    source.repeatCount = static_cast<int8_t>(repeatCount < -1 ? -1 : std::min(repeatCount, 127));
    source.timesPlayed = 0;
    // Counted last, so a failure above does not leave a half-filled source in the list.
    ++r->sourceCount;
    return 0;
}

Handle MakeStreamSoundHandle()
{
    // MakeStreamSound does not check for itself, and its chain is ready only once the system runs.
    return g_sound.running ? MakeStreamSound() : kInvalidHandle;
}

void StreamService()
{
    if (!g_sound.running) return;
    // ServiceStream may stop a sound but does not unlink it, so node->next stays valid during the
    // walk.
    for (HandleChainNode* node = g_sound.streams.head.next; node != &g_sound.streams.tail; node = node->next) {
        ServiceStream(*static_cast<SoundRecord*>(node->record));
    }
}

// Affects later LoadSoundFile calls; existing sounds keep their kind. Types 2 and 3 are treated
// alike there.
int SetCreateSoundDataType(int type)
{
    if (type != 0 && type != 2 && type != 3) return -1;
    g_sound.dataType = type;
    return 0;
}

int GetCreateSoundDataType()
{
    return g_sound.dataType;
}

// bufferCount matters for whole decoding only, and repeatCount for streams only.
Handle LoadSoundFile(const GamePath& path, int bufferCount, int repeatCount)
{
    if (!g_sound.running || path.empty()) return kInvalidHandle;
    int64_t size = 0;
    void* block = LoadWholeFile(path, size);
    if (!block) {
        WriteLogFormat("右記のファイルのオープンに失敗しました：%s", path.c_str());
        WriteLogFormat("右記の音声ファイルのロードに失敗しました_1：%s", path.c_str());
        return kInvalidHandle;
    }
    Handle handle = kInvalidHandle;
    if (g_sound.dataType == 0) {
        handle = LoadSoundFromMemory(block, static_cast<size_t>(size), bufferCount);
        if (handle == kInvalidHandle) WriteLogFormat("右記の音声ファイルのロードに失敗しました_2：%s", path.c_str());
    } else {
        handle = MakeStreamSound();
        if (handle != kInvalidHandle && AddSreamSound(handle, block, static_cast<size_t>(size), repeatCount) != 0) {
            WriteLogFormat("右記のＷＡＶファイルのロードに失敗しました：%s \n", path.c_str());
            // The handle existed before its source was added, so it is deleted here rather than
            // returned empty.
            DeleteSoundHandle(handle);
            handle = kInvalidHandle;
        }
    }
    EngineFree(block);
    return handle;
}

int PlaySoundHandle(Handle sound, int playType, int restartFromTop)
{
    SoundRecord* r = Resolve(sound);
    if (!r || r->bufferCount < 1) return -1;
    if (r->isStream) return PlayStream(sound, *r, playType, restartFromTop);
    // Read before the rotation: without a restart the next buffer takes over at the position of
    // the one played last.
    const size_t cursor = MixerGetPosition(r->buffers[r->currentBuffer]);
    // With three buffers the plays use 1, 2, 0, 1 and so on. The step is kept even when the busy
    // buffer below makes the call return early.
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
    WaitForSoundEnd(sound);
    return 0;
}

int StopSound(Handle sound)
{
    SoundRecord* r = Resolve(sound);
    if (!r) return -1;
    for (int i = 0; i < r->bufferCount; ++i) MixerStopBuffer(r->buffers[i]);
    return 0;
}

// 1 as long as any of the buffers plays, so overlapping plays of an effect count as one sound.
int IsSoundPlaying(Handle sound)
{
    SoundRecord* r = Resolve(sound);
    if (!r) return -1;
    for (int i = 0; i < r->bufferCount; ++i) {
        if (MixerIsPlaying(r->buffers[i])) return 1;
    }
    return 0;
}

// On a stream without a source this just records the volume for the ring to come.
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
    // Resolves directly instead of through Resolve, so that a handle can be deleted when the
    // system is not running.
    SoundRecord* r = static_cast<SoundRecord*>(ResolveHandle(Sounds(), sound));
    if (!r) return -1;
    for (int i = 0; i < r->bufferCount; ++i) MixerReleaseBuffer(r->buffers[i]);
    if (r->isStream) {
        // The chain node lies inside the record, so it must be unlinked before the slot is
        // released.
        UnlinkHandleChain(r->chain);
        for (int i = 0; i < r->sourceCount; ++i) EngineFree(r->sources[i].pcm);
    }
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
