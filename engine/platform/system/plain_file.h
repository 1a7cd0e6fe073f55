// plain_file.h - whole-file reads and safe replacing writes on the local disk.
//
// Paths come in as the engine and the game write them: Shift_JIS, with "\\"
// or "/" between components, relative to the working directory or absolute.
// They are turned into native UTF-8 POSIX paths here and nowhere above.
#pragma once

#include <cstdint>
#include <string>

// Shift_JIS path with "\\" or "/" separators -> UTF-8 path with "/".
// False when the text is not valid Shift_JIS.
bool ToNativePath(const char* sjisPath, std::string& nativePath);

// Shift_JIS text -> UTF-8 (for the terminal and the window system); invalid
// bytes become '?'.
std::string ShiftJisToUtf8(const char* text);

// Reads up to size bytes from the start of the file. Returns the number of
// bytes read, or -1 when the file cannot be opened.
int64_t ReadPlainFile(const char* path, void* buffer, int64_t size);

// Writes the file through a temporary file in the same folder, flushed to disk
// and renamed over the target, so a failure leaves any previous file intact.
// Returns 0, or -1 with errno describing the failure.
int WritePlainFileReplacing(const char* path, const void* data, int64_t size);
