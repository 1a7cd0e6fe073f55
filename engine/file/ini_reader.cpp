// ini_reader.cpp - INI text through the platform's reader (inih).
#include "engine/file/ini_reader.h"

#include "engine/platform/system/ini_text.h"

int ParseIni(const std::string& text, IniEntryHandler entry, void* user)
{
    return ParseIniText(text, entry, user);
}
