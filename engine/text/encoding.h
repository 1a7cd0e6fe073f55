// encoding.h - the engine's text encoding: every string the engine draws and
// the game writes is Shift_JIS; these turn it to and from UTF-8 (the
// catalogues, the terminal) and tell its characters apart.
#pragma once

#include <cstddef>
#include <string>

std::string TextToUtf8(const char* text);          // invalid bytes become '?'
std::string Utf8ToText(const std::string& utf8);   // what Shift_JIS cannot write becomes '?'
// The bytes of the character at `at`: 2 for a lead byte with its trail byte
// after it, else 1.
size_t CharacterBytesAt(const std::string& text, size_t at);
