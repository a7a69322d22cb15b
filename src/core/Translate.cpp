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
    std::string folder; // where the catalogues are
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

namespace {

// A pattern read into pieces: literal text, each followed by the number of
// the value that goes after it (from 0; -1 after the last piece).
struct Piece {
    std::string text;
    int value = -1;
};

std::vector<Piece> piecesOf(std::string_view pattern) {
    std::vector<Piece> pieces(1);
    int next = 0; // the value the next "%s" takes
    const std::size_t n = pattern.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (pattern[i] != '%' || i + 1 == n) {
            pieces.back().text += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            pieces.back().text += '%';
            ++i;
            continue;
        }
        int value = -1;
        std::size_t last = i + 1; // the placeholder's last character
        if (pattern[i + 1] == 's') {
            value = next++;
        } else {
            // "%N$s": the value numbered N, from 1.
            std::size_t j = i + 1;
            int number = 0;
            while (j < n && pattern[j] >= '0' && pattern[j] <= '9' && number < 1000)
                number = number * 10 + (pattern[j++] - '0');
            if (number > 0 && j + 1 < n && pattern[j] == '$' && pattern[j + 1] == 's') {
                value = number - 1;
                last = j + 1;
            }
        }
        if (value < 0) {
            pieces.back().text += '%';
            continue;
        }
        pieces.back().value = value;
        pieces.emplace_back();
        i = last;
    }
    return pieces;
}

template <typename Values>
std::string filled(const std::vector<Piece>& pieces, const Values& values) {
    std::string out;
    for (const Piece& p : pieces) {
        out += p.text;
        if (p.value >= 0 && static_cast<std::size_t>(p.value) < values.size())
            out += *(values.begin() + p.value);
    }
    return out;
}

// Whether text matches the pieces from piece k on, with the values found so
// far (a value met twice must read the same both times).
bool matchFrom(const std::vector<Piece>& pieces, std::size_t k, std::string_view text,
               std::vector<std::string>& values, std::vector<bool>& found) {
    const Piece& p = pieces[k];
    if (text.substr(0, p.text.size()) != p.text)
        return false;
    text.remove_prefix(p.text.size());
    if (p.value < 0)
        return text.empty();
    const std::size_t v = static_cast<std::size_t>(p.value);
    if (v >= values.size()) {
        values.resize(v + 1);
        found.resize(v + 1, false);
    }
    if (found[v])
        return text.substr(0, values[v].size()) == values[v] &&
               matchFrom(pieces, k + 1, text.substr(values[v].size()), values, found);
    found[v] = true;
    for (std::size_t length = 0; length <= text.size(); ++length) {
        values[v] = std::string(text.substr(0, length));
        if (matchFrom(pieces, k + 1, text.substr(length), values, found))
            return true;
    }
    found[v] = false;
    values[v].clear();
    return false;
}

} // namespace

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return filled(piecesOf(pattern), values);
}

bool valuesIn(std::string_view pattern, std::string_view text, std::vector<std::string>& values) {
    values.clear();
    std::vector<bool> found;
    return matchFrom(piecesOf(pattern), 0, text, values, found);
}

std::string shownIn(std::string_view text, std::initializer_list<const char*> patterns) {
    const std::string whole(text);
    const char* translated = tr(whole.c_str());
    if (std::string_view(translated) != whole)
        return translated;
    std::vector<std::string> values;
    for (const char* pattern : patterns)
        if (valuesIn(pattern, text, values))
            return filled(piecesOf(tr(pattern)), values);
    return whole;
}

bool speakLanguage(const std::string& code, const std::string& localeFolder, std::string* problem) {
    Speaking& s = speaking();
    readLanguageEnvironment(); // the environment as it was, before LANGUAGE is set
    s.code = ENGLISH;
    s.folder = localeFolder;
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

bool speakLanguage(const std::string& code, std::string* problem) {
    return speakLanguage(code, std::string(speaking().folder), problem);
}

const std::string& spokenLanguage() {
    return speaking().code;
}
