// language.cpp - the language chosen, the built-in catalogues and Tr.
#include "game/language.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "engine/platform/system/machine_facts.h"
#include "engine/platform/system/plain_file.h"

extern const unsigned char kCatalogueEnglish[];
extern const size_t kCatalogueEnglishSize;

namespace {

struct LanguageState {
    Language language = Language::Japanese;
    // Shift_JIS message id -> Shift_JIS translation, as asked for.
    std::unordered_map<std::string, std::unique_ptr<std::string>> translated;
};
LanguageState g_language;

uint32_t Word(const unsigned char* p, bool swapped)
{
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                       static_cast<uint32_t>(p[3]) << 24;
    return swapped ? __builtin_bswap32(v) : v;
}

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

// The .mo layout: magic, revision, N, the offset of the ids' table and of
// the translations' table (each N pairs of length and offset), sorted by id.
bool LookUpCatalogue(const unsigned char* mo, size_t size, const std::string& id, std::string& translation)
{
    translation.clear();
    if (size < 28) return false;
    const uint32_t magic = Word(mo, false);
    if (magic != 0x950412deu && magic != 0xde120495u) return false;
    const bool swapped = magic == 0xde120495u;
    const uint32_t count = Word(mo + 8, swapped), ids = Word(mo + 12, swapped), texts = Word(mo + 16, swapped);
    if (ids > size || texts > size || count > (size - ids) / 8 || count > (size - texts) / 8) return false;
    auto piece = [&](uint32_t table, uint32_t i, std::string& out) {
        const uint32_t length = Word(mo + table + 8 * i, swapped), offset = Word(mo + table + 8 * i + 4, swapped);
        if (offset > size || length > size - offset) return false;
        out.assign(reinterpret_cast<const char*>(mo + offset), length);
        return true;
    };
    uint32_t low = 0, high = count;
    std::string candidate;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (!piece(ids, middle, candidate)) return false;
        const int order = candidate.compare(id);
        if (order == 0) return piece(texts, middle, translation);
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return true;
}

const char* Tr(const char* japanese)
{
    if (g_language.language == Language::Japanese || !japanese || !*japanese) return japanese;
    auto found = g_language.translated.find(japanese);
    if (found != g_language.translated.end()) return found->second->c_str();
    std::string text;
    LookUpCatalogue(kCatalogueEnglish, kCatalogueEnglishSize, ShiftJisToUtf8(japanese), text);
    auto kept = std::make_unique<std::string>(text.empty() ? std::string(japanese) : Utf8ToShiftJis(text));
    return g_language.translated.emplace(japanese, std::move(kept)).first->second->c_str();
}
