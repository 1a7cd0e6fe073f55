// language_choice.cpp - the language's name and the system's language.
#include "game/shell/language_choice.h"

#include "engine/core/system_info.h"

int LanguageFromName(const std::string& name)
{
    if (name == "ja") return static_cast<int>(Language::Japanese);
    if (name == "en") return static_cast<int>(Language::English);
    return -1;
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
    return LanguageOfLocale(UserLanguage());
}
