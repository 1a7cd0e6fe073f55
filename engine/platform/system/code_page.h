// code_page.h - Shift_JIS (code page 932) to and from UTF-8 through the
// engine's own code tables (cp932_table.cpp), the same
// on every system, under the path and text conversions of plain_file.h. The
// tables are made on the build machine from its iconv (vaduvadoz-cp932).
#pragma once

#include <string>

// The first byte of a two-byte character.
inline bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
// strict: false at the first invalid sequence; else each becomes '?'.
bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict);
// Strict CP932 of one UTF-8 character, or false when it has none.
bool Utf8CharToCp932(const std::string& character, std::string& out);
// What CP932 cannot write becomes '?'.
std::string Utf8ToCp932(const std::string& text);
