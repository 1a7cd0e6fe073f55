// The language: the locale's choice, Tr in each language, and the compiled
// catalogue's reader on what msgfmt writes and on bytes that are not one.
#include "game/show/catalogue.h"
#include "game/show/language.h"
#include "game/shell/language_choice.h"

#include "engine/text/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { SetLanguage(Language::Japanese); }
};

TEST_F(LanguageTest, TheLocaleChoosesJapaneseOnlyForJapanese)
{
    const struct {
        const char* locale;
        Language language;
    } cases[] = {
        {"ja_JP.UTF-8", Language::Japanese}, {"ja", Language::Japanese},        {"ja-JP", Language::Japanese},
        {"JA_jp.eucJP", Language::Japanese}, {"en_US.UTF-8", Language::English}, {"C.UTF-8", Language::English},
        {"", Language::English},             {"jv_ID", Language::English},      {"jam", Language::English},
        {"fr-FR", Language::English},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST_F(LanguageTest, TheLanguagesBuiltAreFoundByTheirCodes)
{
    EXPECT_EQ(std::string(LanguageName(Language::Japanese)), "ja");
    EXPECT_EQ(std::string(LanguageName(Language::English)), "en");
    EXPECT_EQ(BuiltLanguageList().substr(0, 6), "ja, en");
    const struct {
        const char* name;
        bool found;
        Language language;
    } cases[] = {
        {"ja", true, Language::Japanese}, {"en", true, Language::English}, {"EN", true, Language::English},
        {"en_GB.UTF-8", true, Language::English}, {"en-US", true, Language::English}, {"eng", false, Language::English},
        {"", false, Language::English}, {"e", false, Language::English}, {"xx", false, Language::English},
    };
    for (const auto& c : cases) {
        Language language = Language::English;
        EXPECT_EQ(FindLanguage(c.name, language), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(language, c.language) << c.name;
        }
    }
    for (int i = 0; i < LanguageCount(); ++i) {
        Language language = Language::Japanese;
        ASSERT_TRUE(FindLanguage(LanguageName(static_cast<Language>(i)), language)) << i;
        EXPECT_EQ(static_cast<int>(language), i);
    }
    // A language out of the table is shown as English.
    SetLanguage(static_cast<Language>(LanguageCount()));
    EXPECT_EQ(GetLanguage(), Language::English);
}

TEST_F(LanguageTest, JapaneseIsTheTextItselfAndEnglishTheCataloguesTranslation)
{
    const char* stock = "ストック%d";
    SetLanguage(Language::Japanese);
    EXPECT_EQ(Tr(stock), stock);   // the same bytes, the same pointer
    SetLanguage(Language::English);
    EXPECT_STREQ(Tr(stock), "Stock %d");
    EXPECT_EQ(Tr(stock), Tr(stock));   // kept for the run
    EXPECT_STREQ(Tr("チャレンジ失敗…"), "Challenge missed\xE2\x80\xA6");   // the ellipsis in UTF-8, as written
    // No translation: the Japanese, in UTF-8 (\u3053\u306e...).
    EXPECT_STREQ(Tr("この文"), "\xE3\x81\x93\xE3\x81\xAE\xE6\x96\x87");
    // What reads the same everywhere: as it is in Japanese, in UTF-8 in English.
    EXPECT_EQ(Untranslated("×%d"), "\xC3\x97%d");
    SetLanguage(Language::Japanese);
    EXPECT_EQ(Untranslated("×%d"), "×%d");
}

// The engine draws what Tr gives: Shift_JIS in Japanese, UTF-8 in another language.
TEST_F(LanguageTest, TheLanguageSetsTheEncodingTheTextsAreDrawnIn)
{
    SetLanguage(Language::English);
    EXPECT_EQ(GetTextEncoding(), TextEncoding::Utf8);
    SetLanguage(Language::Japanese);
    EXPECT_EQ(GetTextEncoding(), TextEncoding::ShiftJis);
}

TEST_F(LanguageTest, TheCatalogueReaderTakesOnlyWhatItCanRead)
{
    // A catalogue of two messages, laid out as msgfmt writes one (little-endian).
    std::vector<unsigned char> mo(28 + 2 * 16, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) mo[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    const char* texts[] = {"a", "b", "A", "Bee"};
    put(0, 0x950412deu);
    put(8, 2);
    put(12, 28);
    put(16, 44);
    for (int i = 0; i < 4; ++i) {
        put(28 + 8 * i, static_cast<uint32_t>(std::strlen(texts[i])));
        put(28 + 8 * i + 4, static_cast<uint32_t>(mo.size()));
        mo.insert(mo.end(), texts[i], texts[i] + std::strlen(texts[i]) + 1);
    }
    std::string out;
    EXPECT_TRUE(LookUpCatalogue(mo.data(), mo.size(), "b", out));
    EXPECT_EQ(out, "Bee");
    EXPECT_TRUE(LookUpCatalogue(mo.data(), mo.size(), "c", out));
    EXPECT_EQ(out, "");
    for (const size_t cut : {size_t{0}, size_t{27}, size_t{40}, mo.size() - 3}) {
        std::string cutOut;
        LookUpCatalogue(mo.data(), cut, "b", cutOut);   // a short read never reads past its end
        EXPECT_TRUE(cutOut.empty() || cutOut == "Bee") << cut;
    }
    std::vector<unsigned char> wrong = mo;
    wrong[0] = 0;
    EXPECT_FALSE(LookUpCatalogue(wrong.data(), wrong.size(), "b", out));
    put(8, 0x7FFFFFFFu);   // a count far past the file
    EXPECT_FALSE(LookUpCatalogue(mo.data(), mo.size(), "b", out));
}

}  // namespace
