// tr() through GNU gettext. The catalogue is looked up in the language the
// game chose, whatever locales the C library has: the language is handed to
// gettext in LANGUAGE, and each look-up runs in the thread-local locale
// "C.UTF-8" (which every glibc system has), for gettext ignores LANGUAGE in
// the plain "C" locale. The process's own locale stays "C", so the C
// library's messages (strerror and the like, which reach the log) and the
// way numbers are written stay as they were.
#include "core/Translate.h"

#include "core/Language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <locale.h>

namespace {

struct Speaking {
    std::string code = ENGLISH;
    locale_t messages = locale_t(0);
};

Speaking& speaking() {
    static Speaking s;
    return s;
}

bool english() {
    return speaking().code == ENGLISH || speaking().messages == locale_t(0);
}

// The look-up, in the locale gettext needs to honour LANGUAGE.
template <typename Lookup> const char* lookUp(Lookup lookup) {
    const locale_t before = uselocale(speaking().messages);
    const char* found = lookup();
    uselocale(before);
    return found;
}

// A locale whose messages category lets gettext follow LANGUAGE.
locale_t messagesLocale() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        const locale_t l = newlocale(LC_MESSAGES_MASK, name, locale_t(0));
        if (l != locale_t(0))
            return l;
    }
    return locale_t(0);
}

bool readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

const char* tr(const char* text) {
    if (english() || !text || !*text)
        return text; // the empty text is the catalogue's header, never a message
    return lookUp([&] { return dgettext(TEXT_DOMAIN, text); });
}

const char* trc(const char* context, const char* text) {
    if (english() || !text || !*text)
        return text;
    // gettext keeps a context before the text, split by an EOT character.
    const std::string key = std::string(context) + '\004' + text;
    const char* found = lookUp([&] { return dgettext(TEXT_DOMAIN, key.c_str()); });
    return found == key.c_str() || std::strcmp(found, key.c_str()) == 0 ? text : found;
}

const char* trn(const char* singular, const char* plural, unsigned long n) {
    if (english())
        return n == 1 ? singular : plural;
    return lookUp([&] { return dngettext(TEXT_DOMAIN, singular, plural, n); });
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t next = 0; // the value the next "%s" takes
    const auto put = [&](std::size_t value) {
        if (value < values.size())
            out += *(values.begin() + value);
    };
    const std::size_t n = pattern.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (pattern[i] != '%' || i + 1 == n) {
            out += pattern[i];
        } else if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (pattern[i + 1] == 's') {
            put(next++);
            ++i;
        } else {
            // "%N$s": the value numbered N, from 1.
            std::size_t j = i + 1, number = 0;
            while (j < n && pattern[j] >= '0' && pattern[j] <= '9' && number < 1000)
                number = number * 10 + static_cast<std::size_t>(pattern[j++] - '0');
            if (number > 0 && j + 1 < n && pattern[j] == '$' && pattern[j + 1] == 's') {
                put(number - 1);
                i = j + 1;
            } else {
                out += '%';
            }
        }
    }
    return out;
}

bool speakLanguage(const std::string& code, const std::string& localeFolder, std::string* problem) {
    Speaking& s = speaking();
    s.code = ENGLISH;
    // LANGUAGE is set on the first call, which the game makes before any
    // other thread runs, and only ever replaced after that (never added to
    // the environment while another thread may read it).
    setenv("LANGUAGE", languageIndex(code) >= 0 ? code.c_str() : ENGLISH, 1);
    if (code == ENGLISH)
        return true;
    const std::string catalogue = localeFolder + "/" + code + "/LC_MESSAGES/" + TEXT_DOMAIN + ".mo";
    if (languageIndex(code) < 0 || !readable(catalogue)) {
        if (problem)
            *problem = "no catalogue " + catalogue;
        return false;
    }
    if (s.messages == locale_t(0))
        s.messages = messagesLocale();
    if (s.messages == locale_t(0)) {
        if (problem)
            *problem = "the C library has no UTF-8 locale to read the catalogues with";
        return false;
    }
    bindtextdomain(TEXT_DOMAIN, localeFolder.c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    // Setting the domain again makes gettext forget what it looked up in the
    // language before.
    textdomain(textdomain(nullptr));
    s.code = code;
    return true;
}

const std::string& spokenLanguage() {
    return speaking().code;
}
