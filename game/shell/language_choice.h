// language_choice.h - which language a run shows: the command line's or
// the settings' name, else the system's.
#pragma once

#include <string>

#include "game/show/language.h"

// The system's: the language built that the user's language is (a locale
// name such as "fr_FR.UTF-8", or a tag such as "fr-FR"), English for one
// the game is not built in.
Language LanguageOfLocale(const std::string& locale);
Language SystemLanguage();
