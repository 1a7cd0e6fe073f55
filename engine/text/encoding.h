// encoding.h - the engine's text encoding: every string the engine keeps and
// the game writes is Shift_JIS (a translation is drawn from UTF-8, font.h's
// TextEncoding); these turn it into UTF-8 (the catalogues, the
// terminal) and read its characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string TextToUtf8(const char* text);          // invalid bytes become '?'
// The Unicode code point of a Shift_JIS character given as its first byte +
// its second x 256 (as the glyph caches key it); 0 when it has none.
uint32_t ShiftJisCodePoint(uint16_t character);
// The code point of the well-formed UTF-8 character at text[at] (of `size`
// bytes) and its length; -1 (length 1) for anything else.
int32_t DecodeUtf8Character(const char* text, size_t size, size_t at, size_t& length);
