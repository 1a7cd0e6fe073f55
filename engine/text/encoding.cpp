// encoding.cpp - the engine's text encoding over the platform's code tables.
#include "engine/text/encoding.h"

#include "engine/platform/system/code_page.h"
#include "engine/platform/system/plain_file.h"
#include "engine/platform/system/utf8.h"

// Converts Shift_JIS text and single characters through the platform's UTF-8 functions.
std::string TextToUtf8(const char* text)
{
    return ShiftJisToUtf8(text);
}

uint32_t ShiftJisCodePoint(uint16_t character)
{
    if (character < 0x80) return character;
    // The low byte comes first: 0x4081 becomes 81 40, giving U+3000. For a one-byte character the
    // high byte is 0 and ends the string.
    const char bytes[3] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8), 0};
    const std::string utf8 = ShiftJisToUtf8(bytes);
    size_t length = 0;
    const int32_t c = utf8.empty() ? -1 : DecodeUtf8(utf8, 0, length);
    return c < 0 ? 0 : static_cast<uint32_t>(c);
}

int32_t DecodeUtf8Character(const char* text, size_t size, size_t at, size_t& length)
{
    return DecodeUtf8(text, size, at, length);
}
