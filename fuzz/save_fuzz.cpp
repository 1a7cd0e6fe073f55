// Fuzz target: a damaged save. The input patches the saved record (6-byte
// entries: a word number and a 32-bit value, over a new game's record) and
// picks the keys; the game then plays frames through its steps and its scene
// drawing. No graphics device runs here, so every draw call is refused, but
// the scene's own choices (pictures, frames, digits picked by saved values)
// all run: no saved value may make them read outside an array.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/time_random.h"
#include "engine/input/virtual_keys.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/show/scene.h"
#include "game/record/journal.h"

namespace {

int32_t g_now;
uint8_t g_keyPattern;

int32_t Clock()
{
    return g_now;
}

// The keys the game reacts to, each held on frames picked by the pattern.
void Keys(uint8_t vk[kKeyCount])
{
    std::memset(vk, 0, kKeyCount);
    static constexpr int kKeys[] = {'Z', 'X', 'A', 'S', 37, 39, 32, 'T', 112, 113, 114, 116};
    const int frame = g_now / 50;
    for (size_t k = 0; k < sizeof kKeys / sizeof kKeys[0]; ++k) {
        if (((g_keyPattern >> (k % 8)) + frame / (k + 2)) % 3 == 0) vk[kKeys[k]] = 0x80;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::memset(&gameState, 0, sizeof gameState);
    ResetGameWork();
    g_keyPattern = data[0];
    auto* words = reinterpret_cast<uint8_t*>(&gameState);
    constexpr size_t kWords = sizeof gameState / 4;
    for (size_t at = 1; at + 6 <= size; at += 6) {
        const size_t word = (data[at] | (data[at + 1] << 8)) % kWords;
        std::memcpy(words + word * 4, data + at + 2, 4);
    }
    g_now = 0;
    SetMillisecondClock(Clock);
    SeedRandom(1);
    SetPlayerKeySource(Keys);
    EnterPlay();
    for (int frame = 0; frame < 12; ++frame) {
        g_now += 50;
        TakeFrameInput();
        StepPlayingFrame();
        DrawScene();
        EndPlayingFrame();
        EndJournalFrame();
    }
    SetPlayerKeySource(nullptr);
    SetMillisecondClock(nullptr);
    return 0;
}
