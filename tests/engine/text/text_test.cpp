// Tests of fonts and text drawing on a running engine, read back from the
// offscreen back buffer.
#include "engine/text/string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/draw2d.h"
#include "engine/text/font.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

class TextTest : public test::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        SetBackgroundColor(0, 0, 0);
        ClearScreen();
    }
    // The distinct colours of the pixels inside [left, right) x [top, bottom) that are not black.
    std::set<uint32_t> Colours(int left, int top, int right, int bottom) const
    {
        std::set<uint32_t> colours;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (At(x, y) != 0xFF000000u) colours.insert(At(x, y));
            }
        }
        return colours;
    }
};

TEST_F(TextTest, FormattedFrameRateIsDrawnInRedAtItsPlace)
{
    EXPECT_EQ(DrawTextFormat(954, 748, MakeColor(255, 0, 0), "%.1fFPS", 59.94), 0);
    ReadBack();
    const std::vector<int> box = Bounds(0);
    ASSERT_NE(box[2], 0) << "nothing drawn";
    EXPECT_GE(box[0], 954);
    EXPECT_GE(box[1], 748);
    EXPECT_LE(box[0], 958);
    EXPECT_LE(box[1], 756);
    // "59.9FPS": seven glyphs of about half the font's height each.
    EXPECT_GT(box[2] - box[0], 7 * 6);
    EXPECT_EQ(Colours(0, 0, 1024, 768), (std::set<uint32_t>{0xFFFF0000u}));
    EXPECT_EQ(GetStringWidthWithFont("59.9FPS", GetDefaultFont()) + 954 >= box[2], true);
}

TEST_F(TextTest, MixedStringsAdvanceByEachGlyph)
{
    const char* text = "F12...セーブして終了";
    ASSERT_EQ(EnsureDefaultFont(), 0);
    const Handle font = GetDefaultFont();
    FontView view;
    ASSERT_TRUE(GetFontView(font, view));
    EXPECT_EQ(DrawTextAt(100, 100, text, MakeColor(255, 255, 255), 0), 0);
    int width = 0, narrow = 0, wide = 1000;
    const int length = static_cast<int>(std::strlen(text));
    int characters = 0;
    for (int at = 0, bytes = 1; at < length; at += bytes, ++characters) {
        const uint16_t c = CharacterAt(text, length, at, view.charSetIndex, bytes);
        const GlyphSlot* glyph = FindGlyph(font, c);
        ASSERT_NE(glyph, nullptr) << at;
        width += glyph->advance;
        if (bytes == 1) narrow = std::max(narrow, static_cast<int>(glyph->advance));
        else wide = std::min(wide, static_cast<int>(glyph->advance));
    }
    EXPECT_EQ(characters, 13);   // six one-byte and seven two-byte characters
    EXPECT_LT(narrow, wide);     // the full-width glyphs advance further
    EXPECT_EQ(GetStringWidthWithFont(text, font), width);
    ReadBack();
    const std::vector<int> box = Bounds(0);
    EXPECT_NEAR(box[2], 100 + width, 4);
    // The full-width space only moves the pen.
    ClearScreen();
    EXPECT_EQ(DrawTextAt(100, 200, "\x81\x40", MakeColor(255, 255, 255), 0), 0);
    ReadBack();
    EXPECT_EQ(Bounds(0), (std::vector<int>{0, 0, 0, 0}));
    const GlyphSlot* space = FindGlyph(font, 0x4081);
    ASSERT_NE(space, nullptr);
    EXPECT_GT(space->advance, 10);
}

// UTF-8 draws what Shift_JIS draws, pixel for pixel, and what Shift_JIS has
// no room for: accented Latin letters, each a glyph of its own (never "?"),
// and U+FFFD for bytes that are not UTF-8. (The UTF-8 texts are written as
// bytes: the sources' literals are Shift_JIS.)
TEST_F(TextTest, Utf8TextDrawsLikeShiftJisAndDrawsWhatShiftJisCannot)
{
    struct EncodingGuard {
        ~EncodingGuard() { SetTextEncoding(TextEncoding::ShiftJis); }
    } guard;
    ASSERT_EQ(EnsureDefaultFont(), 0);
    const Handle font = GetDefaultFont();
    EXPECT_EQ(DrawTextAt(100, 100, "F12...セーブして終了", MakeColor(255, 255, 255), 0), 0);
    ReadBack();
    const std::vector<uint32_t> shiftJis = pixels_;
    const int shiftJisWidth = GetStringWidthWithFont("F12...セーブして終了", font);

    SetTextEncoding(TextEncoding::Utf8);
    EXPECT_EQ(GetTextEncoding(), TextEncoding::Utf8);
    const char* utf8 = "F12...\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96\xE3\x81\x97\xE3\x81\xA6\xE7\xB5\x82\xE4\xBA\x86";
    ClearScreen();
    EXPECT_EQ(DrawTextAt(100, 100, utf8, MakeColor(255, 255, 255), 0), 0);
    ReadBack();
    EXPECT_TRUE(pixels_ == shiftJis) << "the same text in UTF-8 drew other pixels";
    EXPECT_EQ(GetStringWidthWithFont(utf8, font), shiftJisWidth);

    // "M\u00E9dailles \u00E0 payer": each accented letter its own glyph.
    const char* medals = "M\xC3\xA9" "dailles \xC3\xA0 payer";
    EXPECT_EQ(DrawTextAt(100, 200, medals, MakeColor(255, 255, 255), 0), 0);
    const GlyphSlot* e = FindGlyph(font, 0x00E9);
    const GlyphSlot* a = FindGlyph(font, 0x00E0);
    const GlyphSlot* question = nullptr;
    DrawTextAt(100, 300, "?", MakeColor(255, 255, 255), 0);
    question = FindGlyph(font, '?');
    ASSERT_NE(e, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(question, nullptr);
    EXPECT_GT(e->boxWidth, 0);
    EXPECT_NE(e->index, a->index);
    EXPECT_NE(e->index, question->index);
    const int length = static_cast<int>(std::strlen(medals));
    int characters = 0;
    for (int at = 0, bytes = 1; at < length; at += bytes, ++characters) CharacterAt(medals, length, at, 0, bytes);
    EXPECT_EQ(characters, 17);

    // A byte out of place, a character cut short, a character past the
    // plane: each one U+FFFD, the text around it kept.
    const char* broken = "A\xC3(\xE3\x82Z\xF0\x9F\x8E\xB0!";
    const int brokenLength = static_cast<int>(std::strlen(broken));
    std::vector<uint16_t> read;
    for (int at = 0, bytes = 1; at < brokenLength; at += bytes) read.push_back(CharacterAt(broken, brokenLength, at, 0, bytes));
    EXPECT_EQ(read, (std::vector<uint16_t>{'A', 0xFFFD, '(', 0xFFFD, 0xFFFD, 'Z', 0xFFFD, '!'}));
    EXPECT_EQ(DrawTextAt(100, 400, broken, MakeColor(255, 255, 255), 0), 0);

    // A character the face lacks (Thai ko kai) is its missing-glyph box, said once.
    ClearScreen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DrawTextAt(100, 200, "\xE0\xB8\x81", MakeColor(255, 255, 255), 0), 0);
    DrawTextAt(100, 300, "\xE0\xB8\x81", MakeColor(255, 255, 255), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    ReadBack();
    EXPECT_NE(Bounds(0), (std::vector<int>{0, 0, 0, 0})) << "the missing glyph drew nothing";
    EXPECT_NE(said.find("no glyph for U+0E01"), std::string::npos) << said;
    EXPECT_EQ(said.find("U+0E01"), said.rfind("U+0E01")) << said;

    // The ideographic space only moves the pen; switching back empties the cache.
    ClearScreen();
    EXPECT_EQ(DrawTextAt(100, 200, "\xE3\x80\x80", MakeColor(255, 255, 255), 0), 0);
    ReadBack();
    EXPECT_EQ(Bounds(0), (std::vector<int>{0, 0, 0, 0}));
    SetTextEncoding(TextEncoding::ShiftJis);
    EXPECT_EQ(FindGlyph(font, 0x00E9), nullptr);
    ClearScreen();
    EXPECT_EQ(DrawTextAt(100, 100, "F12...セーブして終了", MakeColor(255, 255, 255), 0), 0);
    ReadBack();
    EXPECT_TRUE(pixels_ == shiftJis);
}

TEST_F(TextTest, BrightnessMultipliesTheTextColour)
{
    SetDrawBrightness(128, 128, 128);
    DrawTextAt(10, 10, "ABC", MakeColor(255, 255, 255), 0);
    int r, g, b;
    GetDrawBrightness(r, g, b);
    EXPECT_EQ(r, 128);   // put back after the text
    SetDrawBrightness(255, 255, 255);
    ReadBack();
    EXPECT_EQ(Colours(0, 0, 200, 60), (std::set<uint32_t>{0xFF808080u}));
}

TEST_F(TextTest, NothingIsDrawnForEmptyTextAnEmptyAreaOrABadFont)
{
    EXPECT_EQ(DrawTextAt(30, 30, "", MakeColor(255, 255, 255), 0), 0);
    SetDrawClipArea(0, 0, 0, 0);
    EXPECT_EQ(DrawTextAt(30, 30, "ABC", MakeColor(255, 255, 255), 0), 0);
    SetDrawClipArea(0, 0, 1024, 768);
    EXPECT_EQ(DrawStringWithFont(30, 30, "ABC", MakeColor(255, 255, 255), 12345, 0, 0), -1);
    ReadBack();
    EXPECT_EQ(Bounds(0), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(TextTest, DefaultFontFollowsItsSettings)
{
    EXPECT_EQ(SetDefaultFontSize(-1), 0);
    const Handle first = GetDefaultFont();
    ASSERT_NE(first, kInvalidHandle);
    EXPECT_EQ(SetDefaultFontSize(16), 0);
    EXPECT_EQ(GetDefaultFont(), first);
    FontView view;
    ASSERT_TRUE(GetFontView(first, view));
    EXPECT_EQ(view.cellSize % 8 == 0 || view.cellSize % 2 == 0, true);
    EXPECT_GE(view.cellSize, 16);
    EXPECT_EQ(view.capacity, std::min(2024, (512 / view.cellSize) * (512 / view.cellSize)));
    EXPECT_EQ(SetDefaultFontSize(25), 0);
    const Handle second = GetDefaultFont();
    EXPECT_NE(second, first);
    // Fonts made for earlier sizes are kept: a game switching sizes each frame
    // picks them again. Four are kept; a fifth size replaces the least recently used.
    EXPECT_EQ(SetDefaultFontSize(16), 0);
    EXPECT_EQ(GetDefaultFont(), first);
    for (const int size : {30, 35}) EXPECT_EQ(SetDefaultFontSize(size), 0);
    EXPECT_EQ(SetDefaultFontSize(25), 0);
    EXPECT_EQ(GetDefaultFont(), second);
    EXPECT_EQ(SetDefaultFontSize(50), 0);   // 16 was used longest ago
    EXPECT_FALSE(GetFontView(first, view));
    EXPECT_TRUE(GetFontView(second, view));
    SetDefaultFontSize(-1);
}

TEST_F(TextTest, FortyFontsAtMost)
{
    std::vector<Handle> fonts;
    for (int i = 0; i < kMaxFonts; ++i) {
        fonts.push_back(CreateFontToHandle(nullptr, 12 + i % 3, -1, -1, -1, -1, 0));
        ASSERT_NE(fonts.back(), kInvalidHandle) << i;
    }
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0), kInvalidHandle);
    EXPECT_EQ(DeleteFontToHandle(fonts[7]), 0);
    const Handle again = CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0);
    EXPECT_NE(again, kInvalidHandle);
    EXPECT_NE(again, fonts[7]);   // a new check count
}

TEST_F(TextTest, TheCacheRingReplacesTheOldestGlyphFirst)
{
    // A big font has room for few cells: 16 of them here.
    const Handle font = CreateFontToHandle(nullptr, 200, -1, -1, -1, -1, 0);
    ASSERT_NE(font, kInvalidHandle);
    FontView view;
    ASSERT_TRUE(GetFontView(font, view));
    ASSERT_LT(view.capacity, 40);
    std::string text;
    for (int i = 0; i <= view.capacity; ++i) text += static_cast<char>('A' + i);
    EXPECT_EQ(DrawStringWithFont(0, 0, text.c_str(), MakeColor(255, 255, 255), font, 0, 0), 0);
    EXPECT_EQ(FindGlyph(font, 'A'), nullptr);           // the first drawn, the first replaced
    ASSERT_NE(FindGlyph(font, 'B'), nullptr);
    EXPECT_EQ(FindGlyph(font, 'B')->index, 1);
    EXPECT_EQ(FindGlyph(font, static_cast<uint16_t>('A' + view.capacity))->index, 0);   // took slot 0
    ASSERT_TRUE(GetFontView(font, view));
    EXPECT_EQ(view.nextSlot, 1);
}

TEST_F(TextTest, EdgedAndAntiAliasedFontsDrawTheirEdgeAndLevels)
{
    const Handle edged = CreateFontToHandle(nullptr, 24, -1, 0, -1, 2, 0);
    ASSERT_NE(edged, kInvalidHandle);
    FontView view;
    ASSERT_TRUE(GetFontView(edged, view));
    EXPECT_TRUE(view.edged);
    DrawStringWithFont(10, 10, "W", MakeColor(255, 255, 255), edged, MakeColor(0, 0, 255), 0);
    const Handle smooth = CreateFontToHandle(nullptr, 24, -1, 2, -1, -1, 0);
    DrawStringWithFont(10, 100, "W", MakeColor(255, 255, 255), smooth, 0, 0);
    ReadBack();
    const std::set<uint32_t> edgeColours = Colours(0, 0, 100, 60);
    EXPECT_TRUE(edgeColours.count(0xFFFFFFFFu));
    EXPECT_TRUE(edgeColours.count(0xFF0000FFu));
    const std::set<uint32_t> greys = Colours(0, 90, 100, 160);
    EXPECT_GT(greys.size(), 3u);   // levels between black and white
}

// Texts queued with new glyphs, then a font made before they are drawn (as
// the overlay does when it goes back to its small size): making the font's
// cache texture must not take the queued texts' texture away from them.
TEST_F(TextTest, QueuedTextsKeepTheirGlyphsWhenAFontIsMadeBeforeTheyAreDrawn)
{
    SetDefaultFontSize(35);
    DrawTextFormat(70, 100, MakeColor(80, 200, 0), "×%d", 0);
    DrawTextFormat(250, 300, MakeColor(80, 200, 0), "ストック%d", 0);   // new glyphs: the first text is drawn, this one queued
    SetDefaultFontSize(17);
    EnsureDefaultFont();
    ReadBack();
    EXPECT_FALSE(Colours(0, 90, 1024, 160).empty());
    EXPECT_FALSE(Colours(0, 290, 1024, 360).empty());
}

}  // namespace
