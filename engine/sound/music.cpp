// music.cpp - music handles and the background music.
//
// The sequencer stand-in plays from memory, so the temporary file that a
// system sequencer would need is not written. A piece that the sequencer
// cannot play (no soundfont, data that is not MIDI) falls back to a stream
// sound over the same file when a sound decoder accepts it.
#include "engine/sound/music.h"

#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/file/stream.h"
#include "engine/platform/midi/midi_player.h"
#include "engine/platform/window/platform_window.h"
#include "engine/sound/sound.h"

namespace {

// The record lives in the slot's own memory in the handle table, but the music bytes are a
// separate allocation, made in LoadMusicMem and freed in DeleteMusicHandle before the slot goes.
struct MusicRecord {
    int32_t checkCount;
    int32_t playing;
    uint8_t* data;
    int32_t dataSize;
};

// There is one sequencer, so at most one music handle is current; 0 in either handle field means
// none.
struct MusicState {
    Handle current;          // the music handle the sequencer plays
    bool looping;
    Handle background;       // the current background music, or 0
    bool backgroundIsSound;  // the fall-back: a sound handle
    // Cleared again only when TerminateMusic resets the whole state.
    bool synthFailed;        // the sequencer could not start: do not retry every piece
};

MusicState g_music;

HandleTable& Musics()
{
    return *GetHandleTable(kHandleMusic);
}

// Null for a handle that does not resolve, and for every handle while the sound system is not
// running.
MusicRecord* Resolve(Handle music)
{
    if (!IsSoundSystemRunning()) return nullptr;
    return static_cast<MusicRecord*>(ResolveHandle(Musics(), music));
}

bool StartSequencer()
{
    if (MidiRunning()) return true;
    if (g_music.synthFailed) return false;
    std::string error;
    if (!MidiStart(error)) {
        WriteLogFormat("ＭＩＤＩ演奏開始処理でエラーが起きました１ (%s)", error.c_str());
        g_music.synthFailed = true;
        return false;
    }
    return true;
}

}  // namespace

// Copies the data, so the caller keeps its own buffer and may free it at once. Sizes above
// INT32_MAX are refused because dataSize is 32-bit.
Handle LoadMusicMem(const void* data, size_t size)
{
    if (!IsSoundSystemRunning() || !data || size > INT32_MAX) return kInvalidHandle;
    void* recordMemory = nullptr;
    const Handle handle = AllocateHandleSlot(Musics(), sizeof(MusicRecord), &recordMemory);
    if (handle == kInvalidHandle) return kInvalidHandle;
    auto* record = static_cast<MusicRecord*>(recordMemory);
    record->data = static_cast<uint8_t*>(EngineAlloc(size, "music", 0));
    if (!record->data) {
        WriteLog("ミュージックデータを一時的に保存しておくメモリ領域の確保に失敗しました\n");
        // The slot was taken before the data, so it has to be given back here.
        ReleaseHandleSlot(Musics(), handle);
        return kInvalidHandle;
    }
    std::memcpy(record->data, data, size);
    record->dataSize = static_cast<int32_t>(size);
    return handle;
}

// Play type 3 loops, 0 returns only once the piece has ended or ServeMessages gives -1, and other
// values return at once. Another current piece is stopped first, and stays stopped even if this
// one then fails to start.
int PlayMusicHandle(Handle music, int playType)
{
    MusicRecord* r = Resolve(music);
    if (!r) return -1;
    if (g_music.current && g_music.current != music) StopMusicHandle(g_music.current);
    if (!StartSequencer()) return -1;
    if (!MidiPlay(r->data, static_cast<size_t>(r->dataSize))) {
        WriteLog("ＭＩＤＩ演奏に失敗しました\n");
        return -1;
    }
    g_music.current = music;
    g_music.looping = playType == 3;
    r->playing = 1;
    if (playType != 0) return 0;
    while (ServeMessages() != -1 && MidiIsPlaying()) PlatformSleepMilliseconds(1);
    return 0;
}

int StopMusicHandle(Handle music)
{
    MusicRecord* r = Resolve(music);
    if (!r) return -1;
    if (g_music.current == music) {
        g_music.looping = false;
        MidiStopPlayback();
        g_music.current = 0;
    }
    r->playing = 0;
    return 0;
}

// Asks the sequencer rather than the record: 1 only for the current piece while it sounds, 0 for
// any other valid handle, -1 for a bad one.
int IsMusicPlaying(Handle music)
{
    MusicRecord* r = Resolve(music);
    if (!r) return -1;
    return g_music.current == music && MidiIsPlaying() ? 1 : 0;
}

int DeleteMusicHandle(Handle music)
{
    // Looked up without Resolve, so the data and slot can still be freed once the sound system is
    // not running.
    MusicRecord* r = static_cast<MusicRecord*>(ResolveHandle(Musics(), music));
    if (!r) return -1;
    if (g_music.current == music) StopMusicHandle(music);
    std::memset(r->data, 0, static_cast<size_t>(r->dataSize));
    EngineFree(r->data);
    return ReleaseHandleSlot(Musics(), music);
}

int InitMusicMem()
{
    DeleteAllHandles(Musics(), DeleteMusicHandle);
    return 0;
}

// Handles the end of a piece: a looping one is restarted and stays current, any other is stopped
// and leaves no current piece.
void MusicService()
{
    if (!MidiTakeEnded() || !g_music.current) return;
    if (g_music.looping) {
        MidiRestart();
        return;
    }
    if (MusicRecord* r = Resolve(g_music.current)) r->playing = 0;
    MidiStopPlayback();
    g_music.current = 0;
}

// The old background music stops before the new path is checked, so a failed call leaves silence.
int PlayBackgroundMusic(const GamePath& path, int playType)
{
    StopBackgroundMusic();
    if (!IsSoundSystemRunning() || path.empty()) return -1;
    int64_t size = 0;
    void* bytes = LoadWholeFile(path, size);
    if (!bytes) {
        WriteLogFormat("ミュージックファイル %s の読み込みに失敗しました in LoadMusicMem", path.c_str());
        return -1;
    }
    const Handle music = LoadMusicMem(bytes, static_cast<size_t>(size));
    if (music == kInvalidHandle) {
        EngineFree(bytes);
        return -1;
    }
    if (PlayMusicHandle(music, playType) == 0) {
        EngineFree(bytes);
        g_music.background = music;
        g_music.backgroundIsSound = false;
        return 0;
    }
    EngineFree(bytes);
    DeleteMusicHandle(music);
    // The fall-back: the same file as a stream sound repeated without end.
    const int previousType = GetCreateSoundDataType();
    // The data type is a shared setting: changed for this one load, then put back so later loads
    // keep the caller's choice.
    SetCreateSoundDataType(2);
    const Handle sound = LoadSoundFile(path, 1, -1);
    SetCreateSoundDataType(previousType);
    if (sound == kInvalidHandle) return -1;
    PlaySoundHandle(sound, playType, 1);
    g_music.background = sound;
    g_music.backgroundIsSound = true;
    return 0;
}

int StopBackgroundMusic()
{
    if (!g_music.background) return 0;
    // The flag tells which kind of handle this is, and so which functions must release it.
    if (g_music.backgroundIsSound) {
        StopSound(g_music.background);
        DeleteSoundHandle(g_music.background);
    } else {
        DeleteMusicHandle(g_music.background);
    }
    g_music.background = 0;
    return 0;
}

void TerminateMusic()
{
    // Goes first because the background may be a sound handle, which InitMusicMem does not reach;
    // the sequencer stops after the music handles are deleted, since deleting the current one
    // still calls it.
    StopBackgroundMusic();
    InitMusicMem();
    MidiStop();
    g_music = MusicState{};
}
