// language_choice.cpp - the system's language.
#include "game/shell/language_choice.h"

#include "engine/core/system_info.h"

Language LanguageOfLocale(const std::string& locale)
{
    Language language = Language::English;
    // A failed lookup returns English outright, so the result never depends on what FindLanguage
    // left in `language`.
    return FindLanguage(locale, language) ? language : Language::English;
}

Language SystemLanguage()
{
    return LanguageOfLocale(UserLanguage());
}
