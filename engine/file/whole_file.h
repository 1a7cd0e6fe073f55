// whole_file.h - small records read and written whole by game path,
// outside the archive-aware stream table (the game's save file).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/paths.h"

// Reads at most `size` bytes from the start of the file: the count read, or
// -1 when the file cannot be opened.
int64_t ReadWholeFile(const GamePath& path, void* buffer, int64_t size);
// Writes the file beside its place and renames it over the old one, so a
// failed write never destroys what was there; false (errno set) on failure.
// With a previous path, the old file, when it holds exactly `size` bytes (a
// whole record), is first copied there the same way: one bad write, or a
// record gone wrong, then never costs what came before it.
bool ReplaceWholeFile(const GamePath& path, const void* data, int64_t size, const GamePath& previous = GamePath());
// The same replacing write on a thread of its own, with a copy of the bytes,
// so that the caller does not wait for the disk (on the caller's thread where
// the platform runs none). A write still under way is finished first.
void ReplaceWholeFileBehind(const GamePath& path, const void* data, int64_t size, const GamePath& previous = GamePath());
// Waits for the write ReplaceWholeFileBehind started, if any: false (errno
// set) when it failed; true when it succeeded or there was none.
bool FinishWriteBehind();
// What a path names: nothing, a regular file of `size` bytes, or something
// else (a folder, a device, a FIFO).
struct WholeFileFacts {
    bool exists = false;
    bool regular = false;
    int64_t size = 0;
};
WholeFileFacts LookAtWholeFile(const GamePath& path);
// Renames whatever `path` names (a file or a folder) to `newPath`; false (errno set) on failure.
bool MoveWholeFileAside(const GamePath& path, const GamePath& newPath);
// A page that can be closed at any moment (the browser) is told where a record
// lives in memory and the file it is kept in (an empty path: no longer), so
// that it can write it itself, the same way, when it is hidden or closed;
// elsewhere nothing happens.
void OfferWholeFileToPage(const GamePath& path, const void* data, int64_t size);
// A game path as UTF-8 with the system's own separators, for messages on the
// terminal (TerminalText).
std::string PathForMessages(const GamePath& path);
// UTF-8 text from outside (a file's name or contents) made safe to print on a
// terminal: control characters (C0, DEL and C1, which could retitle, clear or
// reprogram it) written as \xNN escapes.
std::string TerminalText(const std::string& utf8);
// Whether the standard error stream goes to a terminal (where a progress line
// may be written over in place).
bool StandardErrorIsTerminal();
