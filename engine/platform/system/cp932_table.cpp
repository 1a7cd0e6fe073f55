// cp932_table.cpp - Shift_JIS and UTF-8 (code_page.h) through the generated
// code tables, step for step as iconv converts: an undecodable byte pair is one '?', a
// byte iconv cannot take in UTF-8 is one '?' each.
#include "engine/platform/system/cp932_table.h"

#include <algorithm>

#include "engine/platform/system/code_page.h"
#include "engine/platform/system/utf8.h"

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
        if (!AppendCp932(bytes, DecodeUtf8(character, i, length))) return false;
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
        if (AppendCp932(out, DecodeUtf8(text, i, length))) {
            i += length;
        } else {
            out.push_back('?');
            i += 1;
        }
    }
    return out;
}
