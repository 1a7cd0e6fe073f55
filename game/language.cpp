// language.cpp - the language chosen, the built-in catalogues and Tr.
#include "game/language.h"

#include <memory>
#include <unordered_map>

#include "engine/platform/system/machine_facts.h"
#include "engine/platform/system/plain_file.h"
#include "game/catalogue.h"

// Keeps one chosen language for the whole program and turns Shift_JIS Japanese literals into text
// of that language. Tr looks a literal up in the English catalogue by its UTF-8 form, converts the
// answer back to Shift_JIS and keeps it, so the next call with the same pointer needs no lookup.
// SetLanguage drops the kept texts, so a translation's pointer must not be held across it.
extern const unsigned char kCatalogueEnglish[];
extern const size_t kCatalogueEnglishSize;

namespace {

struct LanguageState {
    Language language = Language::Japanese;
    // Shift_JIS message id (a literal: its place lasts the run) -> Shift_JIS
    // translation, as asked for; a frame's texts are found by their place.
    std::unordered_map<const char*, std::unique_ptr<std::string>> translated;
};
LanguageState g_language;


}  // namespace

int LanguageFromName(const std::string& name)
{
    if (name == "ja") return static_cast<int>(Language::Japanese);
    if (name == "en") return static_cast<int>(Language::English);
    return -1;
}

const char* LanguageName(Language language)
{
    return language == Language::English ? "en" : "ja";
}

// Japanese needs "ja" in either case, then the end or one of _ - . @: "ja_JP" and "JA" match,
// while "jav" and an empty name give English.
Language LanguageOfLocale(const std::string& locale)
{
    return locale.size() >= 2 && (locale[0] == 'j' || locale[0] == 'J') && (locale[1] == 'a' || locale[1] == 'A') &&
                   (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.' || locale[2] == '@')
               ? Language::Japanese
               : Language::English;
}

Language SystemLanguage()
{
    return LanguageOfLocale(PlatformUserLanguage());
}

void SetLanguage(Language language)
{
    g_language.language = language;
    g_language.translated.clear();
}

Language GetLanguage()
{
    return g_language.language;
}

const char* Tr(const char* japanese)
{
    if (g_language.language == Language::Japanese || !japanese || !*japanese) return japanese;
    auto found = g_language.translated.find(japanese);
    if (found != g_language.translated.end()) return found->second->c_str();
    std::string text;
    LookUpCatalogue(kCatalogueEnglish, kCatalogueEnglishSize, ShiftJisToUtf8(japanese), text);
    // An empty answer keeps the Japanese text itself, so an id without a translation is not looked
    // up again either.
    auto kept = std::make_unique<std::string>(text.empty() ? std::string(japanese) : Utf8ToShiftJis(text));
    return g_language.translated.emplace(japanese, std::move(kept)).first->second->c_str();
}
