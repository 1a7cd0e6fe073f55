// cp932_tool.h - what a build without a Shift_JIS compiler needs, made on
// the build machine from its iconv's CP932: the code table of the engine's
// own converter (cp932_table.cpp), and sources whose string and
// character literals are already Shift_JIS bytes.
#pragma once

#include <string>

// The C++ source of the code tables (cp932_table.h): every byte and byte
// pair iconv decodes, and every Unicode code point it encodes.
std::string MakeCp932TableSource();

// The source with each string or character literal that holds characters
// beyond ASCII written as octal escapes of their Shift_JIS bytes, as
// -fexec-charset=CP932 would compile it. Comments, u8 literals and ASCII
// are left as they are. False, with what and where, for a raw or wide
// literal beyond ASCII, or a character Shift_JIS cannot write.
bool ConvertLiteralsToCp932(const std::string& source, std::string& out, std::string& error);

// The build machine's iconv's CP932, which the tables are made from: the
// reference the tables are checked against, and the tool's own converter.
namespace cp932iconv {
// strict: false at the first invalid sequence; else each becomes '?'.
bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict);
bool Utf8CharToCp932(const std::string& character, std::string& out);   // false when CP932 has none
std::string Utf8ToCp932(const std::string& text);                        // what CP932 cannot write becomes '?'
}  // namespace cp932iconv
