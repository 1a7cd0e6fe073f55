// language_choice.h - which language a run shows: the command line's or
// the settings' name, else the system's.
#pragma once

#include <string>

#include "game/show/language.h"

// "ja" or "en"; -1 for anything else.
int LanguageFromName(const std::string& name);
// The system's: Japanese where the user's language (a locale name such as
// "ja_JP.UTF-8", or a tag such as "ja-JP") is Japanese, English elsewhere.
Language LanguageOfLocale(const std::string& locale);
Language SystemLanguage();
