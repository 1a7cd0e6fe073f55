// cp932_table.h - Shift_JIS (code page 932) as code tables, which
// code_page.h's conversions go by on every system (cp932_table.cpp). The
// tables are generated on the build machine from its iconv (vaduvadoz-cp932
// table), so every build converts alike, as iconv does, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

struct Cp932Pair {
    uint16_t from;
    uint16_t to;
};
extern const Cp932Pair kCp932Decode[];   // bytes (a pair as lead << 8 | trail) -> code point, by bytes
extern const size_t kCp932DecodeCount;
extern const Cp932Pair kCp932Encode[];   // code point -> bytes, by code point
extern const size_t kCp932EncodeCount;
