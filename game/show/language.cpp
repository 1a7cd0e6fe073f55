// language.cpp - the language shown, the built-in catalogues and Tr.
#include "game/show/language.h"

#include <memory>
#include <unordered_map>

#include "engine/text/encoding.h"
#include "engine/text/font.h"
#include "game/show/catalogue.h"

extern const unsigned char kCatalogueEnglish[];
extern const size_t kCatalogueEnglishSize;

namespace {

struct LanguageState {
    Language language = Language::Japanese;
    // Shift_JIS message id (a literal: its place lasts the run) -> its UTF-8
    // translation, as asked for; a frame's texts are found by their place.
    std::unordered_map<const char*, std::unique_ptr<std::string>> translated;
};
LanguageState g_language;


}  // namespace

const char* LanguageName(Language language)
{
    return language == Language::English ? "en" : "ja";
}

void SetLanguage(Language language)
{
    g_language.language = language;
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
    auto found = g_language.translated.find(japanese);
    if (found != g_language.translated.end()) return found->second->c_str();
    const std::string id = TextToUtf8(japanese);
    std::string text;
    LookUpCatalogue(kCatalogueEnglish, kCatalogueEnglishSize, id, text);
    auto kept = std::make_unique<std::string>(text.empty() ? id : text);
    return g_language.translated.emplace(japanese, std::move(kept)).first->second->c_str();
}

std::string Untranslated(const std::string& shiftJis)
{
    return g_language.language == Language::Japanese ? shiftJis : TextToUtf8(shiftJis.c_str());
}
