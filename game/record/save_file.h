// save_file.h - the record on the disk: the save file beside the game (or
// in the folder chosen), its .bak, the damaged save set aside, the autosave.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/paths.h"

// The save's folder (empty for the working folder, as at start).
void SetSaveFolder(const GamePath& folder);
GamePath SaveFolderFile(const char* name);   // a file beside the save
// "Savedata.dat", else "data\\Savedata2.dat", else all zero. A damaged save (not
// a file, of the wrong size, or with a value SaveDamageOf names) is read as the
// rules read it, then renamed aside ("Savedata.dat.damaged-DATE-TIME"),
// said on stderr and kept for the log (TakeSaveDamageNote).
void LoadGameState();
std::string TakeSaveDamageNote();   // "" when the start found nothing wrong
// "Savedata.dat" through a temporary file and a rename, the save it replaces
// first copied to "Savedata.dat.bak" when it is a whole save; false if it failed.
bool SaveGameState();
// The same save written behind the frame loop (on a thread of its own): the
// frame that asks for it does not wait for the disk. A failure is said on
// stderr when the write has ended, at the next save.
void AutosaveGameState();
constexpr int64_t kAutosaveRuleFrames = 1200;   // a minute of play at 20 rule frames a second
// While the player's own game plays, a page that can be closed at any moment
// (the browser) may save the record itself between two frames, as the
// autosave writes it; nothing elsewhere.
void OfferSaveToPage(bool offered);
bool LoadGameStateFile(const GamePath& path);   // all zero, then the file's bytes; false if it cannot be opened
bool SaveGameStateFile(const GamePath& path);   // false (and one line on stderr) if it could not be written
