// ini_text_inih.cpp - INI text through inih's string parser.
#include "engine/platform/system/ini_text.h"

#include <ini.h>

namespace {

struct Reading {
    IniEntryHandler entry;
    void* user;
};

int OnEntry(void* user, const char* section, const char* name, const char* value)
{
    const Reading& reading = *static_cast<Reading*>(user);
    reading.entry(reading.user, section, name, value);
    return 1;   // every entry is taken: the caller judges names and values
}

}  // namespace

int ParseIniText(const std::string& text, IniEntryHandler entry, void* user)
{
    Reading reading{entry, user};
    const int result = ini_parse_string(text.c_str(), OnEntry, &reading);
    return result > 0 ? result : 0;
}
