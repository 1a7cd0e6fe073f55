// ini_text.h - reading INI text (name = value lines under [section] lines):
// Debian's inih on Linux (ini_text_inih.cpp), the system's own profile
// functions on Windows (ini_text_win32.cpp).
#pragma once

#include <string>

// Called for each name = value, in order; the text is as written (ASCII).
using IniEntryHandler = void (*)(void* user, const char* section, const char* name, const char* value);

// Reads the entries of the text; 0, or the number of the first line that
// could not be read (inih reports it; the Windows reader skips such lines
// without saying, and gives 0).
int ParseIniText(const std::string& text, IniEntryHandler entry, void* user);
