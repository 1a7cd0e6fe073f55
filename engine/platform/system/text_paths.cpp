// text_paths.cpp - Shift_JIS paths and text to and from the system's UTF-8,
// the same on every system (the converter underneath is code_page.h's).
#include "engine/platform/system/plain_file.h"

#include <algorithm>

#include "engine/platform/system/code_page.h"

namespace {

// Paths stay lossless across the boundary: a byte of a native (UTF-8) name
// that Shift_JIS cannot write (é, ü, ...) travels as a two-byte character of
// the user-defined area, lead 0xF9 and a trail from 0x40 (0x7F skipped), and
// is given back as that byte on the way out.
constexpr unsigned char kEscapeLead = 0xF9;

unsigned char EscapeTrail(unsigned char byte)
{
    const int trail = 0x40 + (byte - 0x80);
    return static_cast<unsigned char>(trail >= 0x7F ? trail + 1 : trail);
}

bool IsEscapeTrail(unsigned char trail, unsigned char& byte)
{
    if (trail < 0x40 || trail > 0xC0 || trail == 0x7F) return false;
    byte = static_cast<unsigned char>((trail > 0x7F ? trail - 1 : trail) - 0x40 + 0x80);
    return true;
}

// The length of the well-formed UTF-8 sequence at text[at], or 1 for a byte
// that starts none (a stray continuation, 0xC0, 0xC1, 0xF5 and above, or a
// lead whose sequence is cut short).
size_t Utf8Length(const std::string& text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
    if (at + length > text.size()) return 1;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

std::string NativeToShiftJisPath(const std::string& native)
{
    std::string out;
    for (size_t i = 0; i < native.size();) {
        const auto c = static_cast<unsigned char>(native[i]);
        if (c < 0x80) {
            out.push_back(native[i++]);
            continue;
        }
        const size_t length = Utf8Length(native, i);   // every byte of it 0x80 or above
        std::string sjis;
        if (length > 1 && Utf8CharToCp932(native.substr(i, length), sjis)) {
            out += sjis;
        } else {
            for (size_t k = 0; k < length; ++k) {
                out.push_back(static_cast<char>(kEscapeLead));
                out.push_back(static_cast<char>(EscapeTrail(static_cast<unsigned char>(native[i + k]))));
            }
        }
        i += length;
    }
    return out;
}

bool ToNativePath(const char* sjisPath, std::string& nativePath)
{
    nativePath.clear();
    std::string run;   // Shift_JIS text to convert, up to the next escaped byte
    auto flush = [&] {
        std::string utf8;
        if (!Cp932ToUtf8(run, utf8, true)) return false;
        nativePath += utf8;
        run.clear();
        return true;
    };
    for (const char* p = sjisPath; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        unsigned char byte = 0;
        if (c == kEscapeLead && p[1] != '\0' && IsEscapeTrail(static_cast<unsigned char>(p[1]), byte)) {
            if (!flush()) return false;
            nativePath.push_back(static_cast<char>(byte));
            ++p;
            continue;
        }
        if (IsCp932Lead(c) && p[1] != '\0') {
            run.push_back(*p++);
            run.push_back(*p);
            continue;
        }
        run.push_back(c == '\\' ? '/' : *p);
    }
    return flush();
}

std::string ShiftJisToUtf8(const char* text)
{
    std::string out;
    if (!Cp932ToUtf8(text, out, false)) out = text;
    return out;
}

std::string Utf8ToShiftJis(const std::string& text)
{
    return Utf8ToCp932(text);
}
