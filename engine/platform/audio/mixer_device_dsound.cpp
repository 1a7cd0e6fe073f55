// mixer_device_dsound.cpp - the mixer's output through one DirectSound
// secondary buffer, streamed: a thread keeps about 90 ms of mixed sound
// ahead of the play cursor, so the mix is the same on every system.
#include "engine/platform/audio/mixer_device.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Streams the mix into a looping DirectSound buffer used as a ring. MixerDeviceOpen silences the
// buffer, starts it and then starts the thread; Run wakes about every 10 ms, measures how much is
// still unplayed and has WriteAt fetch the missing part from the fill function. Positions are byte
// offsets in a ring of kBufferBytes. The other fields of g_device are set before the thread starts
// and released after it is joined, so only quit has to be atomic.
constexpr DWORD kFrameBytes = 4;                    // 2 channels x 16 bits
constexpr DWORD kBufferBytes = 16384 * kFrameBytes; // about 370 ms
constexpr DWORD kAheadBytes = 4096 * kFrameBytes;   // about 90 ms kept ready

struct DeviceState {
    IDirectSound8* sound = nullptr;
    IDirectSoundBuffer* buffer = nullptr;
    std::thread thread;
    std::atomic<bool> quit{false};
    MixerFill fill = nullptr;
};

DeviceState g_device;

// Bytes from one ring offset forward to another. Adding the ring's size first keeps the unsigned
// subtraction from wrapping: 65000 to 1000 is 1536. Equal offsets give 0.
DWORD Distance(DWORD from, DWORD to)
{
    return (to + kBufferBytes - from) % kBufferBytes;
}

// Mixes `bytes` into the buffer at `offset` (both whole frames).
void WriteAt(DWORD offset, DWORD bytes, std::vector<int16_t>& scratch)
{
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    HRESULT result = g_device.buffer->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0);
    // The memory of a lost buffer has to be restored before it can be locked, so this is tried
    // once.
    if (result == DSERR_BUFFERLOST) {
        g_device.buffer->Restore();
        result = g_device.buffer->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0);
    }
    // Leaving before the fill call keeps the mixer's cursors where they are, so no mixed sound is
    // thrown away.
    if (FAILED(result)) return;
    scratch.resize(bytes / 2);
    g_device.fill(scratch.data(), static_cast<int>(bytes / kFrameBytes));
    // The lock gives two areas when the range runs over the ring's end: 1000 bytes at offset 65000
    // split into 536 and 464. Without a wrap the second is null.
    std::memcpy(first, scratch.data(), firstBytes);
    if (second) std::memcpy(second, reinterpret_cast<const char*>(scratch.data()) + firstBytes, secondBytes);
    g_device.buffer->Unlock(first, firstBytes, second, secondBytes);
}

void Run()
{
    std::vector<int16_t> scratch;
    DWORD play = 0, write = 0;
    g_device.buffer->GetCurrentPosition(&play, &write);
    // Writing begins at the write cursor, since the stretch between it and the play cursor is
    // already committed to the hardware.
    DWORD next = write;
    while (!g_device.quit) {
        if (SUCCEEDED(g_device.buffer->GetCurrentPosition(&play, &write))) {
            // Behind the write cursor (a late wake-up): start again from it.
            if (Distance(play, next) < Distance(play, write)) next = write;
            const DWORD ahead = Distance(play, next);
            if (ahead < kAheadBytes) {
                // Tops up to kAheadBytes in whole frames: with 14002 bytes ahead, 2382 are missing
                // and 2380 are written.
                const DWORD bytes = (kAheadBytes - ahead) / kFrameBytes * kFrameBytes;
                WriteAt(next, bytes, scratch);
                next = (next + bytes) % kBufferBytes;
            }
        }
        Sleep(10);
    }
}

}  // namespace

bool MixerDeviceOpen(MixerFill fill, std::string& name, std::string& error)
{
    if (FAILED(DirectSoundCreate8(nullptr, &g_device.sound, nullptr))) {
        g_device.sound = nullptr;
        error = "DirectSoundCreate8 failed (no sound device)";
        return false;
    }
    g_device.sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = kBufferBytes;
    desc.lpwfxFormat = &format;
    if (FAILED(g_device.sound->CreateSoundBuffer(&desc, &g_device.buffer, nullptr))) {
        g_device.sound->Release();
        g_device.sound = nullptr;
        g_device.buffer = nullptr;
        error = "DirectSound could not make the output buffer";
        return false;
    }
    g_device.fill = fill;
    void* bytes = nullptr;
    DWORD size = 0;
    // The buffer starts playing before the thread has mixed anything, so it must hold silence
    // until then.
    if (SUCCEEDED(g_device.buffer->Lock(0, 0, &bytes, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) {
        std::memset(bytes, 0, size);
        g_device.buffer->Unlock(bytes, size, nullptr, 0);
    }
    g_device.buffer->Play(0, 0, DSBPLAY_LOOPING);
    // An earlier MixerDeviceClose leaves this true, which would end the new thread at once.
    g_device.quit = false;
    g_device.thread = std::thread(Run);
    name = "DirectSound";
    return true;
}

void MixerDeviceClose()
{
    // A null sound means the device is not open, so a repeated close does nothing.
    if (!g_device.sound) return;
    g_device.quit = true;
    // Run uses the buffer until it sees quit, so the thread must end before the buffer is stopped
    // and released.
    g_device.thread.join();
    g_device.buffer->Stop();
    g_device.buffer->Release();
    g_device.sound->Release();
    g_device.buffer = nullptr;
    g_device.sound = nullptr;
}
