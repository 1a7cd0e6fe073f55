// ini_text.h - reading INI text (name = value lines under [section] lines)
// through inih (ini_text_inih.cpp), the same reader on every system.
#pragma once

#include <string>

// Called for each name = value, in order; the text is as written (ASCII).
using IniEntryHandler = void (*)(void* user, const char* section, const char* name, const char* value);

// Reads the entries of the text; 0, or the number of the first line that
// could not be read.
int ParseIniText(const std::string& text, IniEntryHandler entry, void* user);
