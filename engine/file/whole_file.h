// whole_file.h - small records read and written whole by Shift_JIS path,
// outside the archive-aware stream table (the game's save file).
#pragma once

#include <cstdint>
#include <string>

// Reads at most `size` bytes from the start of the file: the count read, or
// -1 when the file cannot be opened.
int64_t ReadWholeFile(const char* path, void* buffer, int64_t size);
// Writes the file beside its place and renames it over the old one, so a
// failed write never destroys what was there; false (errno set) on failure.
bool ReplaceWholeFile(const char* path, const void* data, int64_t size);
// A Shift_JIS path as UTF-8, for messages on the terminal.
std::string PathForMessages(const char* path);
