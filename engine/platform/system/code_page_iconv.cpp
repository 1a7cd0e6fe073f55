// code_page_iconv.cpp - Shift_JIS and UTF-8 through iconv's CP932.
#include "engine/platform/system/code_page.h"

#include <iconv.h>

#include <cerrno>

// Converts text between CP932 and UTF-8 with iconv, opening and closing a converter inside each
// call so that no state is shared. The whole-text conversions gather output through a small buffer
// and put '?' where iconv refuses the input, unless Cp932ToUtf8 is strict; the single-character
// one fails instead. IsCp932Lead tells how far to step over a refused character: 0x81-0x9F and
// 0xE0-0xFC begin two bytes, other values stand alone.
bool IsCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool Cp932ToUtf8(const std::string& in, std::string& out, bool strict)
{
    out.clear();
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[256];
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Appended before the result is looked at, because iconv may have converted a good stretch
        // before it failed.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (result != static_cast<size_t>(-1)) continue;
        // The buffer was full, which is no fault of the input; src has already moved on, so the
        // next round continues with an empty buffer.
        if (errno == E2BIG) continue;
        if (strict) {
            ok = false;
            break;
        }
        out.push_back('?');
        const size_t skip = (srcLeft >= 2 && IsCp932Lead(static_cast<unsigned char>(*src))) ? 2 : 1;
        src += skip;
        srcLeft -= skip;
    }
    iconv_close(cd);
    return ok;
}

bool Utf8CharToCp932(const std::string& character, std::string& out)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* src = const_cast<char*>(character.data());
    size_t srcLeft = character.size();
    char buffer[8];
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    // Leftover input counts as failure too, and out is only written on success.
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
    iconv_close(cd);
    if (ok) out.assign(buffer, static_cast<size_t>(dst - buffer));
    return ok;
}

std::string Utf8ToCp932(const std::string& text)
{
    std::string out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // Without a converter the text goes back unchanged, still in UTF-8.
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    char* src = const_cast<char*>(text.data());
    size_t srcLeft = text.size();
    char buffer[256];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            out.push_back('?');
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return out;
}
