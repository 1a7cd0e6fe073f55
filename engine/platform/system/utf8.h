// utf8.h - one UTF-8 character read strictly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The code point of the well-formed UTF-8 character at text[at] (of `size`
// bytes), with its length in bytes; -1 (length 1) for anything else: a byte
// out of place, a character cut short, an overlong form, a surrogate, or
// past U+10FFFF.
inline int32_t DecodeUtf8(const char* text, size_t size, size_t at, size_t& length)
{
    const auto byte = [&](size_t k) { return k < size ? static_cast<unsigned char>(text[k]) : 0u; };
    const uint32_t lead = byte(at);
    length = 1;
    size_t count = 0;
    uint32_t c = 0, least = 0;
    if (lead < 0x80) return static_cast<int32_t>(lead);
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (size_t k = 1; k < count; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return -1;
        c = c << 6 | (byte(at + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    length = count;
    return static_cast<int32_t>(c);
}

inline int32_t DecodeUtf8(const std::string& text, size_t at, size_t& length)
{
    return DecodeUtf8(text.data(), text.size(), at, length);
}
