// cp932_table.cpp - Shift_JIS and UTF-8 through the generated code tables,
// step for step as iconv converts: an undecodable byte pair is one '?', a
// byte iconv cannot take in UTF-8 is one '?' each.
#include "engine/platform/system/cp932_table.h"

#include <algorithm>

#include "engine/platform/system/code_page.h"

namespace {

// The `to` of the pair whose `from` is key, or -1.
int32_t Find(const Cp932Pair* pairs, size_t count, uint32_t key)
{
    const Cp932Pair* end = pairs + count;
    const Cp932Pair* found =
        std::lower_bound(pairs, end, key, [](const Cp932Pair& pair, uint32_t k) { return pair.from < k; });
    return found != end && found->from == key ? found->to : -1;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point of the well-formed UTF-8 character at text[i] and its
// length, or -1 (overlong forms, surrogates and bytes out of place are not characters).
int32_t NextUtf8(const std::string& text, size_t i, size_t& length)
{
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const uint32_t lead = byte(i);
    uint32_t c = 0;
    uint32_t least = 0;
    if (lead < 0x80) {
        length = 1;
        return static_cast<int32_t>(lead);
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    return static_cast<int32_t>(c);
}

// The CP932 bytes of a code point appended; false when it has none.
bool AppendCp932(std::string& out, int32_t c)
{
    const int32_t bytes = c >= 0 && c < 0x10000 ? Find(kCp932Encode, kCp932EncodeCount, static_cast<uint32_t>(c)) : -1;
    if (bytes < 0) return false;
    if (bytes > 0xFF) out.push_back(static_cast<char>(bytes >> 8));
    out.push_back(static_cast<char>(bytes & 0xFF));
    return true;
}

}  // namespace

namespace cp932table {

bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const unsigned char b = static_cast<unsigned char>(in[i]);
        const bool pair = IsCp932Lead(b) && i + 1 < in.size();
        const uint32_t key = pair ? (b << 8 | static_cast<unsigned char>(in[i + 1])) : b;
        const int32_t c = IsCp932Lead(b) && !pair ? -1 : Find(kCp932Decode, kCp932DecodeCount, key);
        if (c < 0) {
            if (strict) return false;
            out.push_back('?');
        } else {
            AppendUtf8(out, static_cast<uint32_t>(c));
        }
        i += pair ? 2 : 1;
    }
    return true;
}

bool Utf8CharToCp932(const std::string& character, std::string& out)
{
    std::string bytes;
    for (size_t i = 0; i < character.size();) {
        size_t length = 1;
        if (!AppendCp932(bytes, NextUtf8(character, i, length))) return false;
        i += length;
    }
    out = bytes;
    return true;
}

std::string Utf8ToCp932(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        if (AppendCp932(out, NextUtf8(text, i, length))) {
            i += length;
        } else {
            out.push_back('?');
            i += 1;
        }
    }
    return out;
}

}  // namespace cp932table
