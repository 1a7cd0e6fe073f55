// Fuzz target: a damaged or made-up journal. The reader takes it whole (up
// to a frame limit, as a run may stand for any number of frames); then, if
// it starts like a journal of this game, it is replayed through the game's
// steps for a few dozen frames. The version text is set to this program's so
// that journals recorded by the real build (the seed corpus) are replayed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/time_random.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/record/journal.h"
#include "game/record/journal_format.h"
#include "game/rules/keys.h"

namespace {

int32_t g_now;

int32_t Clock()
{
    return g_now;
}

// The input with its version text replaced by this program's.
std::vector<uint8_t> AsThisVersion(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size < 11 || std::memcmp(data, "VADUJRNL", 8) != 0 || size < 11u + data[10]) return bytes;
    std::vector<uint8_t> out(data, data + 10);
    const std::string version = kProgramVersion;
    out.push_back(static_cast<uint8_t>(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    out.insert(out.end(), data + 11 + data[10], data + size);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes = AsThisVersion(data, size);
    {
        JournalReader reader;
        std::string error;
        if (reader.OpenBytes(bytes, error)) {
            JournalFrame frame;
            for (int n = 0; n < 100000 && reader.Next(frame); ++n) {
            }
            (void)reader.EndMessage();
        }
    }

    static const std::string path = "/tmp/journal_fuzz_" + std::to_string(getpid()) + ".bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    std::memset(&gameState, 0, sizeof gameState);
    ResetGameWork();
    std::string error;
    const bool started = StartReplay(NativePath(path), error);
    std::remove(path.c_str());   // an open journal reads on without its name: no file is left behind
    if (!started) return 0;
    g_now = 0;
    SetMillisecondClock(Clock);
    SeedRandom(1);
    SetPlayerKeySource(nullptr);
    EnterPlay();
    for (int frame = 0; frame < 60; ++frame) {
        g_now += 50;
        TakeFrameInput();
        if (IsReplayOver()) break;
        StepPlayingFrame();
        StepDrawnStates();
        EndPlayingFrame();
        EndJournalFrame();
    }
    std::string message;
    FinishJournal(message);
    SetMillisecondClock(nullptr);
    return 0;
}
