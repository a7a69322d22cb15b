#pragma once
// The words the player reads, in the player's language. English is the
// source: every text is written in English where it is made, and tr() gives
// its translation from the language's catalogue (po/<language>.po, built to
// locale/<language>/LC_MESSAGES/ferrovox.mo), or the English text itself
// when the game speaks English or the catalogue lacks it. The log, the
// files and the runner's output never pass through here: they stay English.
//
// The catalogue's template is made from the sources by xgettext, which
// collects every text given to tr, trc, trn, N_ and NC_ (po/README.md).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Marks a text kept in a table or a constant for the catalogue; it is
// translated where it is shown, with tr().
#define N_(text) text
// The same for a text translated where it is shown with trc(context, text).
#define NC_(context, text) text

// text in the game's language.
const char* tr(const char* text);
// The same, for a text that needs its context to be translated right (a
// short word that reads one way on one screen and another on the next).
const char* trc(const char* context, const char* text);
// singular or plural, chosen for n by the language's plural rule (English:
// singular for 1).
const char* trn(const char* singular, const char* plural, unsigned long n);

// pattern with its placeholders filled in: "%s" takes the next value, "%1$s",
// "%2$s" ... the value of that number (so a translation may put them in
// another order), "%%" is a percent sign. A placeholder without a value
// shows nothing; anything else is kept as written.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

// The values that fillIn put into pattern to make text ("%s wins", "Ann
// wins" -> "Ann"), when text can be made from pattern; each value is the
// shortest that lets the rest match. For a message made in English in one
// place (and logged so) and shown in the player's language in another.
bool valuesIn(std::string_view pattern, std::string_view text, std::vector<std::string>& values);
// text in the game's language when it is the English of one of the patterns
// (or a text of the catalogue itself); else text as it is.
std::string shownIn(std::string_view text, std::initializer_list<const char*> patterns);

// The gettext domain of the game's catalogues.
constexpr const char* TEXT_DOMAIN = "ferrovox";
