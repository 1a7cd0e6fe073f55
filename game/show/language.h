// language.h - the player's language: the texts the game draws, in Japanese
// (as written in the code) or from a message catalogue.
//
// Every text a player reads goes through Tr: its Japanese, a Shift_JIS
// literal, is the message id; in Japanese Tr gives it back unchanged (the
// same pointer), and the engine draws Shift_JIS as it always has. In another
// language Tr gives the catalogue's translation (gettext's .mo format, made
// by msgfmt from po/<language>.po at build time and built into the program)
// in UTF-8, as written, and the engine draws UTF-8 while that language is
// shown. A text without a translation stays Japanese, in UTF-8 (a check of
// the catalogue against the code fails the tests first).
#pragma once

#include <string>

// Japanese, the game's own, and English, the fallback of every other
// language, always; the others follow po/LINGUAS (2 and up, in its order).
enum class Language : int { Japanese = 0, English = 1 };

int LanguageCount();                           // the languages built, Japanese with them
const char* LanguageName(Language language);   // "ja", "en", ...: its code
// The language built whose code the name is, or begins a locale's or a
// tag's name with ("fr", "fr_FR.UTF-8", "fr-CA"); false for a language the
// game is not built in.
bool FindLanguage(const std::string& name, Language& language);
// The codes of the languages built, in order: "ja, en, ...".
std::string BuiltLanguageList();
void SetLanguage(Language language);
Language GetLanguage();
// `japanese` is a literal (or a text that lasts the run): the translation is
// kept by its place.
const char* Tr(const char* japanese) __attribute__((format_arg(1)));   // stays valid for the run
// A Shift_JIS text that reads the same in every language (a symbol, a
// number's sign, a file's path) in the encoding the texts are drawn in: as
// it is in Japanese, in UTF-8 in the others.
std::string Untranslated(const std::string& shiftJis);
// Marks a text for the catalogue where it is written (a table), to be given
// to Tr where it is drawn.
constexpr const char* N_(const char* japanese) { return japanese; }
