/*
 * Picks the language code the game runs in. A chosen code that is listed wins; otherwise
 * environmentLanguage goes through the locale variables and hands each name to matchLanguage,
 * which returns a listed code or an empty string. ENGLISH is the last resort.
 */
#include "core/Language.h"

#include <cstdlib>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string_view beforeAny(std::string_view text, std::string_view stops) {
    return text.substr(0, text.find_first_of(stops));
}

} // namespace

int languageIndex(std::string_view code) {
    for (int i = 0; i < LANGUAGE_COUNT; ++i)
        if (code == LANGUAGES[i].code)
            return i;
    return -1;
}

LanguageEnvironment readLanguageEnvironment() {
    // Read once, on the first call; later changes to the environment do not show.
    static const LanguageEnvironment first{environment("LANGUAGE"), environment("LC_ALL"),
                                           environment("LC_MESSAGES"), environment("LANG")};
    return first;
}

std::string matchLanguage(std::string_view name) {
    // "ll_CC.charset@modifier": the charset and the modifier say nothing
    // about the language.
    const std::string_view full = beforeAny(name, ".@");
    // "de_AT.UTF-8" gives full "de_AT" and language "de"; the full name is tried first, so a
    // country's own entry beats the general one.
    const std::string_view language = beforeAny(full, "_");
    if (language.empty())
        return "";
    if (languageIndex(full) >= 0)
        return std::string(full);
    if (languageIndex(language) >= 0)
        return std::string(language);
    // A language shipped only for one country serves the others too.
    for (const LanguageInfo& l : LANGUAGES) {
        const std::string_view code = l.code;
        // The underscore keeps a language from matching a longer code that merely starts with the
        // same letters. The first match in table order wins.
        if (code.size() > language.size() && code.substr(0, language.size()) == language &&
            code[language.size()] == '_')
            return l.code;
    }
    return "";
}

std::string environmentLanguage(const LanguageEnvironment& env) {
    const std::string& locale = !env.lcAll.empty()        ? env.lcAll
                                : !env.lcMessages.empty() ? env.lcMessages
                                                          : env.lang;
    // Tested before the list, so LANGUAGE has no effect when the locale is unset, C or POSIX.
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return ENGLISH;
    std::string_view list = env.language;
    while (!list.empty()) {
        const std::string_view one = beforeAny(list, ":");
        // Drops the name and its colon: "de:fr" loses three characters, then two. The last name
        // has no colon, and removing one more would run past the end.
        list.remove_prefix(one.size() < list.size() ? one.size() + 1 : one.size());
        const std::string match = matchLanguage(one);
        if (!match.empty())
            return match;
    }
    const std::string match = matchLanguage(locale);
    return match.empty() ? ENGLISH : match;
}

std::string chooseLanguage(std::string_view chosen, const LanguageEnvironment& env) {
    return languageIndex(chosen) >= 0 ? std::string(chosen) : environmentLanguage(env);
}
