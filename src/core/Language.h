#pragma once
// Which language the game speaks: the languages it ships, the one a
// player's environment asks for, and switching tr() (core/Translate.h) to a
// language at once.
//
// The environment is read as gettext reads it: LC_ALL, LC_MESSAGES and LANG
// name the locale (the first one set wins); when that is unset, "C" or
// "POSIX", the game speaks English. Otherwise LANGUAGE, a list such as
// "fr:de", comes first, then the locale's own language. A name matches a
// shipped language by its language and country ("pt_BR"), then by its
// language alone ("de_AT" is German, "pt_PT" Brazilian Portuguese); a
// language the game does not ship is passed over, and when nothing matches
// the game speaks English. The Options screen may choose a language instead
// (settings.cfg), which then wins.
#include <string>
#include <string_view>

struct LanguageInfo {
    const char* code; // as the catalogue is named: "de", "pt_BR"
    const char* name; // in its own words, as the Options screen lists it
};

// English first, then the translations (po/LINGUAS lists the same).
constexpr LanguageInfo LANGUAGES[] = {
    {"en", "English"},  {"de", "Deutsch"}, {"es", "Español"},
    {"fr", "Français"}, {"pl", "Polski"},  {"pt_BR", "Português (Brasil)"},
};
constexpr int LANGUAGE_COUNT = sizeof LANGUAGES / sizeof LANGUAGES[0];
constexpr const char* ENGLISH = "en";

// The index of the shipped language with this code, or -1.
int languageIndex(std::string_view code);

// The environment's say (empty: unset).
struct LanguageEnvironment {
    std::string language;   // LANGUAGE
    std::string lcAll;      // LC_ALL
    std::string lcMessages; // LC_MESSAGES
    std::string lang;       // LANG
};
// The environment as the process found it: read on the first call (which
// speakLanguage makes before it sets LANGUAGE for gettext), the same after.
LanguageEnvironment readLanguageEnvironment();

// The shipped language one locale or language name stands for ("de_DE.UTF-8"
// -> "de"), or "" when it stands for none.
std::string matchLanguage(std::string_view name);
// The shipped language the environment asks for ("en" when none).
std::string environmentLanguage(const LanguageEnvironment& env);
// The language to speak: the chosen one when it is shipped, else the
// environment's ("" or an unknown code: the environment's).
std::string chooseLanguage(std::string_view chosen, const LanguageEnvironment& env);

// Makes tr() speak the language with this code from now on, its catalogue
// read from localeFolder/<code>/LC_MESSAGES/ferrovox.mo. English needs no
// catalogue. When the catalogue is missing, or the C library gives no UTF-8
// locale to read it with, the game speaks English, problem says why and the
// result is false.
bool speakLanguage(const std::string& code, const std::string& localeFolder, std::string* problem);
// The same with the catalogues where the last call found them.
bool speakLanguage(const std::string& code, std::string* problem);
// The code of the language tr() speaks ("en" before any speakLanguage).
const std::string& spokenLanguage();
