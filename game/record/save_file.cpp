// save_file.cpp - the save file: read at start-up, damage set aside, written
// whole through a rename, behind the frame loop every minute of play.
#include "game/record/save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/file/whole_file.h"
#include "game/rules/game_state.h"

namespace {
GamePath g_saveFile("Savedata.dat");   // in the working folder unless SetSaveFolder moved it
const GamePath kInitialSaveFile("data\\Savedata2.dat");
}  // namespace

void SetSaveFolder(const GamePath& folder)
{
    g_saveFile = GamePath(folder.empty() ? "Savedata.dat" : folder.ShiftJis() + "\\Savedata.dat");
}

GamePath SaveFolderFile(const char* name)
{
    const std::string& save = g_saveFile.ShiftJis();
    const size_t slash = save.rfind('\\');
    return GamePath(slash == std::string::npos ? std::string(name) : save.substr(0, slash + 1) + name);
}

bool LoadGameStateFile(const GamePath& gamePath)
{
    std::memset(&gameState, 0, sizeof gameState);
    if (ReadWholeFile(gamePath, &gameState, sizeof gameState) >= 0) return true;
    std::memset(&gameState, 0, sizeof gameState);
    return false;
}

namespace {
// The one line a save that failed writes on stderr (errno says why); false.
bool SayNotSaved(const GamePath& gamePath)
{
    std::fprintf(stderr, "vaduvadoz: could not save %s: %s\n", PathForMessages(gamePath).c_str(), std::strerror(errno));
    return false;
}
}  // namespace

bool SaveGameStateFile(const GamePath& path)
{
    return ReplaceWholeFile(path, &gameState, sizeof gameState) || SayNotSaved(path);
}

namespace {

std::string g_damageNote;   // for the log, which opens after the save is read

// What is wrong with the save the start found, or "" for a sound one (or none).
std::string DamageOf(const WholeFileFacts& facts, bool loaded)
{
    if (facts.exists && !facts.regular) return "it is not a file";
    if (facts.regular && facts.size != static_cast<int64_t>(kGameStateSize)) {
        return std::to_string(facts.size) + " bytes where a save holds " + std::to_string(kGameStateSize);
    }
    if (loaded) return SaveDamageOf(gameState);
    return "";
}

// Renames the damaged save to "Savedata.dat.damaged-DATE-TIME" beside it,
// so that the next save does not make the damage the only copy, and says so.
void PutDamagedSaveAside(const std::string& damage)
{
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    GamePath aside(g_saveFile.ShiftJis() + ".damaged-" + stamp);
    for (int n = 2; LookAtWholeFile(aside).exists && n < 100; ++n) {
        aside = GamePath(g_saveFile.ShiftJis() + ".damaged-" + stamp + "-" + std::to_string(n));
    }
    const std::string save = PathForMessages(g_saveFile);
    if (MoveWholeFileAside(g_saveFile, aside)) {
        std::fprintf(stderr, "vaduvadoz: %s is damaged (%s): kept as %s\n", save.c_str(), damage.c_str(),
                     PathForMessages(aside).c_str());
        g_damageNote = "壊れたセーブファイル (" + damage + ") を " + aside.ShiftJis() + " に移しました";
    } else {
        std::fprintf(stderr, "vaduvadoz: %s is damaged (%s) and could not be kept aside: %s\n", save.c_str(),
                     damage.c_str(), std::strerror(errno));
        g_damageNote = "壊れたセーブファイル (" + damage + ") を移せませんでした";
    }
}

}  // namespace

void LoadGameState()
{
    g_damageNote.clear();
    const WholeFileFacts facts = LookAtWholeFile(g_saveFile);
    const bool loaded = LoadGameStateFile(g_saveFile);
    const std::string damage = DamageOf(facts, loaded);
    if (!damage.empty()) PutDamagedSaveAside(damage);   // the start is still the one the rules make of it
    if (!loaded) LoadGameStateFile(kInitialSaveFile);
}

std::string TakeSaveDamageNote()
{
    std::string note;
    note.swap(g_damageNote);
    return note;
}

namespace {
GamePath BackupOf(const GamePath& save)
{
    return GamePath(save.ShiftJis() + ".bak");
}

// Says when the last autosave failed, once it has ended.
void FinishAutosave()
{
    if (!FinishWriteBehind()) {
        SayNotSaved(g_saveFile);
    }
}
}  // namespace

bool SaveGameState()
{
    FinishAutosave();   // an autosave still under way lands before this save
    return ReplaceWholeFile(g_saveFile, &gameState, sizeof gameState, BackupOf(g_saveFile)) ||
           SayNotSaved(g_saveFile);
}

void OfferSaveToPage(bool offered)
{
    OfferWholeFileToPage(offered ? g_saveFile : GamePath(), &gameState, sizeof gameState);
}

void AutosaveGameState()
{
    FinishAutosave();
    ReplaceWholeFileBehind(g_saveFile, &gameState, sizeof gameState, BackupOf(g_saveFile));
}

