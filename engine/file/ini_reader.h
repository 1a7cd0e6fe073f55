// ini_reader.h - INI text read entry by entry (the player's settings file): each
// name = value line with its section goes to the handler; the number of the
// first line that could not be read, or 0.
#pragma once

#include <string>

using IniEntryHandler = void (*)(void* user, const char* section, const char* name, const char* value);
int ParseIni(const std::string& text, IniEntryHandler entry, void* user);
