// encoding.cpp - the engine's text encoding over the platform's code tables.
#include "engine/text/encoding.h"

#include "engine/platform/system/code_page.h"
#include "engine/platform/system/plain_file.h"

std::string TextToUtf8(const char* text)
{
    return ShiftJisToUtf8(text);
}

std::string Utf8ToText(const std::string& utf8)
{
    return Utf8ToShiftJis(utf8);
}

size_t CharacterBytesAt(const std::string& text, size_t at)
{
    return at + 1 < text.size() && IsCp932Lead(static_cast<unsigned char>(text[at])) ? 2 : 1;
}
