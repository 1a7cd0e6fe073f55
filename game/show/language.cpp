// language.cpp - the language shown, the built-in catalogues and Tr.
#include "game/show/language.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/text/encoding.h"
#include "engine/text/font.h"
#include "game/show/built_languages.h"
#include "game/show/catalogue.h"


namespace {

// Keeps one current language for the whole program and turns message ids into text for it.
// SetLanguage switches the engine's text encoding together with the language, so the bytes from Tr
// and Untranslated match what the engine expects to draw. Tr looks a text up the first time it is
// asked for and answers from the cache afterwards, until the next SetLanguage.
struct LanguageState {
    Language language = Language::Japanese;
    // Shift_JIS message id (a literal: its place lasts the run) -> its UTF-8
    // translation, as asked for; a frame's texts are found by their place.
    std::unordered_map<const char*, std::unique_ptr<std::string>> translated;
};
LanguageState g_language;


}  // namespace

int LanguageCount()
{
    return kBuiltLanguageCount;
}

const char* LanguageName(Language language)
{
    const int index = static_cast<int>(language);
    return kBuiltLanguages[index >= 0 && index < kBuiltLanguageCount ? index : 0].code;
}

bool FindLanguage(const std::string& name, Language& language)
{
    for (int i = 0; i < kBuiltLanguageCount; ++i) {
        const std::string code = kBuiltLanguages[i].code;
        if (name.size() < code.size()) continue;
        bool same = true;
        // Setting bit 0x20 lowers ASCII letters, so "FR" matches the code "fr"; only the name is
        // lowered, not the code.
        for (size_t k = 0; k < code.size(); ++k) same = same && (name[k] | 0x20) == code[k];
        // The code must end the name or be followed by a separator: "fr_CA" passes for "fr", "fra"
        // does not.
        const bool ends = name.size() == code.size() || std::strchr("_-.@", name[code.size()]) != nullptr;
        if (same && ends) {
            language = static_cast<Language>(i);
            return true;
        }
    }
    return false;
}

std::string BuiltLanguageList()
{
    std::string list;
    for (int i = 0; i < kBuiltLanguageCount; ++i) list += (i ? ", " : "") + std::string(kBuiltLanguages[i].code);
    return list;
}

void SetLanguage(Language language)
{
    // An index outside the built table becomes English here, so Tr can index kBuiltLanguages with
    // the stored language unchecked.
    if (static_cast<int>(language) < 0 || static_cast<int>(language) >= kBuiltLanguageCount) language = Language::English;
    g_language.language = language;
    // The cache key does not include the language, so entries kept over a switch would go on
    // showing the previous one.
    g_language.translated.clear();
    SetTextEncoding(language == Language::Japanese ? TextEncoding::ShiftJis : TextEncoding::Utf8);
}

Language GetLanguage()
{
    return g_language.language;
}

const char* Tr(const char* japanese)
{
    if (g_language.language == Language::Japanese || !japanese || !*japanese) return japanese;
    // Compares addresses, not characters: a buffer refilled with another text would get the
    // translation of its first contents.
    auto found = g_language.translated.find(japanese);
    if (found != g_language.translated.end()) return found->second->c_str();
    // The language's own translation, else English's, else the Japanese.
    const std::string id = TextToUtf8(japanese);
    std::string text;
    // The first catalogue that yields a text wins: English is consulted only while `text` is still
    // empty.
    for (const Language from : {g_language.language, Language::English}) {
        const BuiltLanguage& built = kBuiltLanguages[static_cast<int>(from)];
        if (text.empty() && built.catalogue) LookUpCatalogue(built.catalogue, *built.catalogueSize, id, text);
    }
    // An id found in neither catalogue is cached too, so it is not searched for again on every
    // draw.
    auto kept = std::make_unique<std::string>(text.empty() ? id : text);
    return g_language.translated.emplace(japanese, std::move(kept)).first->second->c_str();
}

std::string Untranslated(const std::string& shiftJis)
{
    return g_language.language == Language::Japanese ? shiftJis : TextToUtf8(shiftJis.c_str());
}
