// game_state.cpp - the save file and the start-up defaults.
#include "game/game_state.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file/whole_file.h"

// Holds the two global records, the saved gameState and the working gameWork, and moves the first
// to and from disk as a raw memory image, which is why byte order matters. Loading falls back from
// the player's save to the initial one, and ApplyStartupDefaults then fills in what play needs.
// Both kinds of save first wait for an autosave still being written.
static_assert(std::endian::native == std::endian::little, "the save file is little-endian");

GameState gameState;
GameWork gameWork;

namespace {
std::string g_saveFile = "Savedata.dat";   // in the working folder unless SetSaveFolder moved it
constexpr const char* kInitialSaveFile = "data\\Savedata2.dat";
}  // namespace

void SetSaveFolder(const std::string& folder)
{
    g_saveFile = folder.empty() ? "Savedata.dat" : folder + "\\Savedata.dat";
}

std::string SaveFolderFile(const char* name)
{
    const size_t slash = g_saveFile.rfind('\\');
    // Keeps the backslash in the prefix; with no backslash in the save path the bare name stays in
    // the working folder.
    return slash == std::string::npos ? std::string(name) : g_saveFile.substr(0, slash + 1) + name;
}

bool LoadGameStateFile(const char* path)
{
    std::memset(&gameState, 0, sizeof gameState);
    if (ReadWholeFile(path, &gameState, sizeof gameState) >= 0) return true;
    // Clears whatever a failed read may have left, so a failure gives an all-zero record.
    std::memset(&gameState, 0, sizeof gameState);
    return false;
}

bool SaveGameStateFile(const char* path)
{
    if (ReplaceWholeFile(path, &gameState, sizeof gameState)) return true;
    std::fprintf(stderr, "vaduvadoz: could not save %s: %s\n", PathForMessages(path).c_str(), std::strerror(errno));
    return false;
}

void LoadGameState()
{
    if (!LoadGameStateFile(g_saveFile.c_str())) LoadGameStateFile(kInitialSaveFile);
}

namespace {
// Says when the last autosave failed, once it has ended.
void FinishAutosave()
{
    if (!FinishWriteBehind()) {
        std::fprintf(stderr, "vaduvadoz: could not save %s: %s\n", PathForMessages(g_saveFile.c_str()).c_str(),
                     std::strerror(errno));
    }
}
}  // namespace

bool SaveGameState()
{
    FinishAutosave();   // an autosave still under way lands before this save
    return SaveGameStateFile(g_saveFile.c_str());
}

void AutosaveGameState()
{
    // Collects the previous autosave's result, and reports its failure, before another write
    // starts.
    FinishAutosave();
    ReplaceWholeFileBehind(g_saveFile.c_str(), &gameState, sizeof gameState);
}

void ApplyStartupDefaults()
{
    // Credit 0 with range 90 becomes 500 and 400; credit 30 with range 0 only gets range 250;
    // credit 30 with range 90 is left alone.
    if (gameState.credit <= 0) {
        gameState.credit = 500;
        gameState.lotteryRange = 400;
    } else if (gameState.lotteryRange == 0) {
        gameState.lotteryRange = 250;
    }
}

void ResetGameWork()
{
    std::memset(&gameWork, 0, sizeof gameWork);
    gameWork.payoutSideCounter = 1;
    // Zero is not the mark of an empty slot: RestartMachine stops every handle that differs from
    // kInvalidHandle.
    for (Handle& sound : gameWork.assets.sound) sound = kInvalidHandle;
}

void LimitCredit()
{
    if (gameState.credit > 99998) gameState.credit = 99999;
}
