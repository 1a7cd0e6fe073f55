// cp932_table.h - Shift_JIS (code page 932) as code tables, for a system
// without a CP932 converter of its own (the browser's). The tables are
// generated on the build machine from its iconv (vaduvadoz-cp932 table), so
// every build converts alike; the functions give what code_page.h's give
// through iconv, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Cp932Pair {
    uint16_t from;
    uint16_t to;
};
extern const Cp932Pair kCp932Decode[];   // bytes (a pair as lead << 8 | trail) -> code point, by bytes
extern const size_t kCp932DecodeCount;
extern const Cp932Pair kCp932Encode[];   // code point -> bytes, by code point
extern const size_t kCp932EncodeCount;

namespace cp932table {
bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict);
bool Utf8CharToCp932(const std::string& character, std::string& out);
std::string Utf8ToCp932(const std::string& text);
}  // namespace cp932table
