// built_languages.h - the languages the game is built in: Japanese, its own,
// first; then po/LINGUAS's, English first, each with its compiled catalogue
// (the table is made by game/CMakeLists.txt).
#pragma once

#include <cstddef>

struct BuiltLanguage {
    const char* code;                  // "ja", "en", ...
    const unsigned char* catalogue;    // .mo bytes; null for Japanese
    const size_t* catalogueSize;       // its size (null for Japanese): an address, so that the table is constant
};
extern const BuiltLanguage kBuiltLanguages[];
extern const int kBuiltLanguageCount;
