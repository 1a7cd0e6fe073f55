// code_page_win32.cpp - Shift_JIS and UTF-8 through Windows' code pages 932
// and 65001, one character at a time where a failure must be seen.
#include "engine/platform/system/code_page.h"

#include <windows.h>

namespace {

// One Shift_JIS character -> UTF-8, false when code page 932 has no such character.
bool CharToUtf8(const char* bytes, int length, std::string& out)
{
    // Goes by way of UTF-16, since the Windows functions convert only between a code page and wide
    // characters.
    wchar_t wide[2];
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    if (n <= 0) return false;
    char utf8[8];
    const int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
    if (m <= 0) return false;
    out.append(utf8, static_cast<size_t>(m));
    return true;
}

}  // namespace

bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out.push_back(in[i++]);
            continue;
        }
        // A lead byte that ends the text is taken alone, so the call below never reads past the
        // input.
        const int length = IsCp932Lead(c) && i + 1 < in.size() ? 2 : 1;
        if (!CharToUtf8(in.data() + i, length, out)) {
            // out keeps what was converted before the bad character, so callers should go by the
            // result.
            if (strict) return false;
            out.push_back('?');
        }
        i += static_cast<size_t>(length);
    }
    return true;
}

bool Utf8CharToCp932(const std::string& character, std::string& out)
{
    wchar_t wide[4];
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(), static_cast<int>(character.size()),
                                      wide, 4);
    if (n <= 0) return false;
    char sjis[8];
    BOOL defaulted = FALSE;
    // Without this flag Windows would swap in a similar-looking character and report success.
    // defaulted catches characters replaced by the default one, so only an exact match passes.
    const int m = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, n, sjis, sizeof sjis, nullptr, &defaulted);
    if (m <= 0 || defaulted) return false;
    // Reached only on success; a failed call leaves out as it was.
    out.assign(sjis, static_cast<size_t>(m));
    return true;
}

std::string Utf8ToCp932(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first byte gives the length of the UTF-8 character: 0xE3 starts three bytes, 0xF0
        // four.
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::string sjis;
        if (c < 0x80) out.push_back(text[i]);
        else if (i + length <= text.size() && Utf8CharToCp932(text.substr(i, length), sjis)) out += sjis;
        else out.push_back('?');
        // Steps over the whole character even when it failed, so a four-byte one that CP932 lacks
        // gives a single '?'. For a character cut off at the end, i passes the size and the loop
        // ends.
        i += c < 0x80 ? 1 : length;
    }
    return out;
}
