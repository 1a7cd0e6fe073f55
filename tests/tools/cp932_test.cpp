// Tests of the Shift_JIS every build gets: the engine's table converter
// gives the build machine's iconv's CP932 byte for byte, and literals
// converted by the build tool are the bytes the compiler's own CP932
// execution set gives.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/system/code_page.h"
#include "tools/cp932/cp932_tool.h"

namespace {

std::string Utf8(const char8_t* text)
{
    return reinterpret_cast<const char*>(text);
}

std::string Utf8Of(uint32_t c)
{
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
        out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

TEST(Cp932TableTest, EveryCodeConvertsAsIconvConvertsIt)
{
    // Every byte and byte pair, decoded.
    for (uint32_t lead = 0; lead < 0x100; ++lead) {
        for (uint32_t trail = 0; trail < (IsCp932Lead(static_cast<unsigned char>(lead)) ? 0x100u : 1u); ++trail) {
            std::string bytes(1, static_cast<char>(lead));
            if (IsCp932Lead(static_cast<unsigned char>(lead))) bytes.push_back(static_cast<char>(trail));
            for (const bool strict : {true, false}) {
                std::string byIconv, byTable;
                const bool iconvOk = cp932iconv::Cp932ToUtf8(bytes, byIconv, strict);
                const bool tableOk = Cp932ToUtf8(bytes, byTable, strict);
                ASSERT_EQ(tableOk, iconvOk) << std::hex << lead << " " << trail;
                if (iconvOk) {
                    ASSERT_EQ(byTable, byIconv) << std::hex << lead << " " << trail;
                }
            }
        }
    }
    // Every code point of the Basic Multilingual Plane, encoded.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string byIconv = "unset", byTable = "unset";
        const bool iconvOk = cp932iconv::Utf8CharToCp932(Utf8Of(c), byIconv);
        ASSERT_EQ(Utf8CharToCp932(Utf8Of(c), byTable), iconvOk) << std::hex << c;
        ASSERT_EQ(byTable, byIconv) << std::hex << c;
    }
}

TEST(Cp932TableTest, DamagedTextBecomesTheSameQuestionMarks)
{
    const std::string cases[] = {
        "\x83",                 // a lead byte at the end
        "\x83\x20z",            // a lead byte before a byte that is no trail
        "a\x80\xA0\xFD\xFE\xFF",
        "\x82\xA0\x82",         // a whole pair, then half of one
        "\xF0\x40\xF9\xFC",     // the user-defined area
    };
    for (const std::string& bytes : cases) {
        std::string byIconv, byTable;
        EXPECT_EQ(Cp932ToUtf8(bytes, byTable, false), cp932iconv::Cp932ToUtf8(bytes, byIconv, false));
        EXPECT_EQ(byTable, byIconv);
        EXPECT_EQ(Cp932ToUtf8(bytes, byTable, true), cp932iconv::Cp932ToUtf8(bytes, byIconv, true));
    }
    const std::string utf8[] = {
        Utf8(u8"データ😀です"),   // a character Shift_JIS has not
        "\xC0\xAF",              // an overlong '/'
        "\xED\xA0\x80",          // a surrogate
        "ab\x80\xBF",            // continuation bytes out of place
        "\xE3\x83",              // a character cut short
        Utf8(u8"ソ表\\～〜－"),
    };
    for (const std::string& text : utf8) {
        EXPECT_EQ(Utf8ToCp932(text), cp932iconv::Utf8ToCp932(text)) << text;
    }
}

// The bytes of a C string literal's text with its escapes read.
std::string Unescape(const std::string& literal)
{
    std::string out;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            out.push_back(literal[i]);
        } else if (literal[i + 1] >= '0' && literal[i + 1] <= '7') {
            int value = 0;
            for (int k = 0; k < 3 && literal[i + 1] >= '0' && literal[i + 1] <= '7'; ++k) value = value * 8 + (literal[++i] - '0');
            out.push_back(static_cast<char>(value));
        } else {
            const char c = literal[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
        }
    }
    return out;
}

TEST(Cp932LiteralsTest, ConvertedLiteralsAreTheCompilersShiftJisBytes)
{
    // The left is compiled by this build's -fexec-charset=CP932; the right is
    // the same text converted by the tool and read back.
    const struct {
        std::string compiled;
        std::string text;
    } cases[] = {
        {"データを読み込んでいます...", Utf8(u8"データを読み込んでいます...")},
        {"ソース表示\\n", Utf8(u8"ソース表示\\\\n")},          // 0x5C trail bytes beside a real backslash
        {"ｱｲｳ 半角", Utf8(u8"ｱｲｳ 半角")},
        {"ストック0", Utf8(u8"ストック0")},                   // an octal escape before a digit
        {"一時停止中\t～－", Utf8(u8"一時停止中\\t～－")},
        {"表示フレーム %d、ルールフレーム %d", Utf8(u8"表示フレーム %d、ルールフレーム %d")},
    };
    for (const auto& c : cases) {
        std::string out, error;
        ASSERT_TRUE(ConvertLiteralsToCp932("\"" + c.text + "\"", out, error)) << error;
        for (const char b : out) EXPECT_LT(static_cast<unsigned char>(b), 0x80) << out;
        EXPECT_EQ(Unescape(out), c.compiled) << out;
    }
}

TEST(Cp932LiteralsTest, OnlyLiteralsBeyondAsciiChange)
{
    const struct {
        std::string source;
        std::string expected;
    } cases[] = {
        {"int a = 1'000'000; const char* s = \"plain\";", "int a = 1'000'000; const char* s = \"plain\";"},
        {Utf8(u8"// コメント \"ア\"\nf(\"ア\");"), Utf8(u8"// コメント \"ア\"\n") + "f(\"\\203\\101\");"},
        {Utf8(u8"/* 表 */ x = 'ア';"), Utf8(u8"/* 表 */ ") + "x = '\\203\\101';"},
        {Utf8(u8"auto u = u8\"ア\"; auto q = \"\\\"ア\";"), Utf8(u8"auto u = u8\"ア\"; ") + "auto q = \"\\\"\\203\\101\";"},
        {"R\"x(raw \"ascii\")x\" \"ok\"", "R\"x(raw \"ascii\")x\" \"ok\""},
    };
    for (const auto& c : cases) {
        std::string out, error;
        ASSERT_TRUE(ConvertLiteralsToCp932(c.source, out, error)) << error;
        EXPECT_EQ(out, c.expected);
    }
    const std::string refused[] = {Utf8(u8"R\"(ア)\""), Utf8(u8"L\"ア\""), Utf8(u8"\"😀\""), "\"open"};
    for (const std::string& source : refused) {
        std::string out, error;
        EXPECT_FALSE(ConvertLiteralsToCp932(source, out, error)) << source;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
