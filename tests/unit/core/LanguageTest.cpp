// Which language the game speaks, and tr() speaking it: the environment read
// as gettext reads it, the Options screen's choice over it, and the
// catalogues looked up whatever locales the C library has (this machine may
// have none but C), switched at once.
#include "core/Language.h"
#include "core/Translate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The locale is the first non-empty value of LC_ALL, LC_MESSAGES and LANG. If it is C or empty,
// the answer is English and LANGUAGE is not read. Otherwise LANGUAGE's entries are tried from the
// left, then the locale: "ja:sv:es" skips two languages that are not shipped and gives es, ahead
// of the German in LANG.
TEST(Language, TheEnvironmentNamesTheLanguageAsGettextReadsIt) {
    const struct {
        const char* what;
        // The four values stand in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
        LanguageEnvironment env;
        const char* language;
    } cases[] = {
        {"nothing set", {}, "en"},
        {"LANG", {"", "", "", "de_DE.UTF-8"}, "de"},
        {"LANG=C", {"", "", "", "C"}, "en"},
        {"POSIX", {"", "", "", "POSIX"}, "en"},
        {"LANGUAGE is ignored in the C locale", {"de", "", "", "C"}, "en"},
        {"LANGUAGE is ignored with no locale", {"de", "", "", ""}, "en"},
        {"LANGUAGE first", {"fr", "", "", "de_DE.UTF-8"}, "fr"},
        {"LANGUAGE in C.UTF-8", {"pl", "", "", "C.UTF-8"}, "pl"},
        {"C.UTF-8 alone", {"", "", "", "C.UTF-8"}, "en"},
        {"LANGUAGE's first shipped language", {"ja:sv:es", "", "", "de_DE.UTF-8"}, "es"},
        {"English in LANGUAGE is English", {"en_GB:de", "", "", "de_DE.UTF-8"}, "en"},
        {"nothing in LANGUAGE is shipped", {"ja:sv", "", "", "fr_FR.UTF-8"}, "fr"},
        {"empty entries in LANGUAGE", {"::de", "", "", "fr_FR"}, "de"},
        {"LC_ALL over the rest", {"", "pl_PL.UTF-8", "fr_FR", "de_DE"}, "pl"},
        {"LC_MESSAGES over LANG", {"", "", "fr_FR@euro", "de_DE"}, "fr"},
        {"LC_ALL=C silences LANG", {"", "C", "", "de_DE.UTF-8"}, "en"},
        {"a country's variant", {"", "", "", "de_AT.UTF-8"}, "de"},
        {"Brazil", {"", "", "", "pt_BR.UTF-8"}, "pt_BR"},
        {"Portugal reads Brazilian Portuguese", {"", "", "", "pt_PT.UTF-8"}, "pt_BR"},
        {"Portuguese alone", {"pt", "", "", "en_US.UTF-8"}, "pt_BR"},
        {"not shipped", {"", "", "", "ja_JP.UTF-8"}, "en"},
        {"a prefix of a code is not that code", {"p", "", "", "ja_JP"}, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(environmentLanguage(c.env), c.language) << c.what;
}

TEST(Language, TheChosenLanguageWinsOverTheEnvironment) {
    // The same German environment stands behind the four choices, so a result other than de comes
    // from the choice. An empty choice follows the environment, while "en" is a real choice and
    // overrides it.
    const LanguageEnvironment german{"", "", "", "de_DE.UTF-8"};
    EXPECT_EQ(chooseLanguage("", german), "de");
    EXPECT_EQ(chooseLanguage("pl", german), "pl");
    EXPECT_EQ(chooseLanguage("en", german), "en");
    EXPECT_EQ(chooseLanguage("xx", german), "de") << "a code no longer shipped";
}

TEST(Language, FillInPutsTheValuesWhereThePatternSays) {
    // %s takes the next value in turn, %2$s the value of that number, and %% gives one percent
    // sign. A placeholder with no value left becomes nothing, while a sequence that is no
    // placeholder stays as written.
    const struct {
        const char* pattern;
        std::string shown;
    } cases[] = {
        {"%s wins", "Ann wins"},
        {"%s beats %s", "Ann beats Bob"},
        {"%2$s loses to %1$s", "Bob loses to Ann"},
        {"100%% and %s", "100% and Ann"},
        {"%s %s %s", "Ann Bob "}, // no third value
        {"%3$s|", "|"},           // no such value
        {"%d %x %", "%d %x %"},   // not placeholders
        {"50% off", "50% off"},   // a lone percent sign
        {"%0$s", "%0$s"},         // numbers start at 1
        {"ends in %", "ends in %"},
        {"%1$s%1$s", "AnnAnn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillIn(c.pattern, {"Ann", "Bob"}), c.shown) << c.pattern;
}

// A message made in English (and logged so) gives its values back, to be
// shown in the player's words.
TEST(Language, ValuesComeBackOutOfTheTextAPatternMade) {
    // The fixed text must match right to the end: in "Ann wins wins" the value is "Ann wins", as
    // stopping at the first " wins" would leave text over. Values come back in the order of their
    // numbers, so "%2$s after %1$s" on "b after a" gives a, then b. A number used twice must stand
    // for the same text both times.
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
        std::vector<std::string> values;
    } cases[] = {
        {"%s wins", "Ann wins", true, {"Ann"}},
        {"%s wins", "Ann wins wins", true, {"Ann wins"}},
        {"version mismatch: this game is %1$s, the other is %2$s",
         "version mismatch: this game is 1.0e (protocol 3), the other is 1.0d (protocol 2)",
         true,
         {"1.0e (protocol 3)", "1.0d (protocol 2)"}},
        {"%2$s after %1$s", "b after a", true, {"a", "b"}},
        {"%s left the match", "Ann left", false, {}},
        {"%s left", "Ann left the match", false, {}},
        {"cannot connect to %s", "unknown address x", false, {}},
        {"no placeholder", "no placeholder", true, {}},
        {"100%% of %s", "100% of it", true, {"it"}},
        {"%1$s-%1$s", "ab-ab", true, {"ab"}},
        {"%1$s-%1$s", "ab-cd", false, {}},
        {"%s:%s", "a:b:c", true, {"a", "b:c"}}, // the shortest first value
    };
    for (const auto& c : cases) {
        std::vector<std::string> values;
        EXPECT_EQ(valuesIn(c.pattern, c.text, values), c.matches) << c.pattern << " / " << c.text;
        // What the list holds after a failed match is left open, so it is compared only after a
        // match.
        if (c.matches) {
            EXPECT_EQ(values, c.values) << c.pattern;
        }
    }
}

// The small catalogues in catalogues/, built by the test build.
class Speaking : public ::testing::Test {
  protected:
    // The spoken language is shared by the whole process, so it is set back to English; otherwise
    // a later test would start in the language this one left.
    void TearDown() override { speakLanguage(ENGLISH, FERROVOX_TEST_LOCALE_DIR, nullptr); }
};

TEST_F(Speaking, TranslatesFromTheCatalogueAndSwitchesAtOnce) {
    EXPECT_EQ(spokenLanguage(), "en");
    EXPECT_STREQ(tr("Options"), "Options");

    std::string problem;
    ASSERT_TRUE(speakLanguage("de", FERROVOX_TEST_LOCALE_DIR, &problem)) << problem;
    EXPECT_EQ(spokenLanguage(), "de");
    EXPECT_STREQ(tr("Options"), "Einstellungen");
    EXPECT_STREQ(trc("sound", "on"), "an");
    // The same English word has a translation for each of these contexts, "an" and "ein". With an
    // unknown context the bare English word comes back, without the context.
    EXPECT_STREQ(trc("full screen", "on"), "ein");
    EXPECT_STREQ(trc("a context the catalogue lacks", "on"), "on");
    EXPECT_STREQ(tr("A text the catalogue lacks"), "A text the catalogue lacks");
    // The pattern is translated first and filled in afterwards, as the catalogue holds the pattern
    // and not the finished sentence.
    EXPECT_EQ(fillIn(tr("%1$s is a key of the %2$s tank"), {"Q", "grünen"}),
              "Q gehört schon dem grünen Panzer");

    // An English message made elsewhere, shown in German with its values
    // where the translation puts them.
    const std::initializer_list<const char*> patterns = {"%1$s is a key of the %2$s tank",
                                                         "%1$s beats %2$s"};
    // The second pattern matches and yields Ann and Bob; its translation puts value 2 first, hence
    // Bob before Ann.
    EXPECT_EQ(shownIn("Ann beats Bob", patterns), "Bob verliert gegen Ann");
    EXPECT_EQ(shownIn("Q is a key of the grünen tank", patterns),
              "Q gehört schon dem grünen Panzer");
    // No pattern fits this text, so it is looked up whole; the next one is not in the catalogue
    // either and stays as it is.
    EXPECT_EQ(shownIn("Options", patterns), "Einstellungen");
    EXPECT_EQ(shownIn("a message of no pattern", patterns), "a message of no pattern");

    // Straight on to another language: nothing of the one before remains.
    ASSERT_TRUE(speakLanguage("pl", FERROVOX_TEST_LOCALE_DIR, &problem)) << problem;
    EXPECT_STREQ(tr("Options"), "Ustawienia");

    ASSERT_TRUE(speakLanguage("en", FERROVOX_TEST_LOCALE_DIR, &problem));
    EXPECT_STREQ(tr("Options"), "Options");
    EXPECT_EQ(shownIn("Ann beats Bob", patterns), "Ann beats Bob");
    EXPECT_STREQ(trc("sound", "on"), "on");
}

TEST_F(Speaking, PluralsFollowTheLanguagesRule) {
    // In Polish, 1 has a form of its own, numbers ending in 2 to 4 take a second one, except 12 to
    // 14, and the rest a third: 22 goes with 2, but 12 with 5. The number only picks the form; the
    // %s is still there to be filled in.
    const struct {
        unsigned long n;
        const char* english;
        const char* polish;
    } cases[] = {
        {0, "%s keys", "%s klawiszy"},  {1, "%s key", "%s klawisz"},
        {2, "%s keys", "%s klawisze"},  {4, "%s keys", "%s klawisze"},
        {5, "%s keys", "%s klawiszy"},  {12, "%s keys", "%s klawiszy"},
        {22, "%s keys", "%s klawisze"}, {25, "%s keys", "%s klawiszy"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(trn("%s key", "%s keys", c.n), c.english) << c.n;
    ASSERT_TRUE(speakLanguage("pl", FERROVOX_TEST_LOCALE_DIR, nullptr));
    for (const auto& c : cases)
        EXPECT_STREQ(trn("%s key", "%s keys", c.n), c.polish) << c.n;
}

TEST_F(Speaking, WithoutItsCatalogueTheGameSpeaksEnglish) {
    std::string problem;
    // A failed switch returns false, names the catalogue it looked for and leaves the game in
    // English.
    EXPECT_FALSE(speakLanguage("fr", FERROVOX_TEST_LOCALE_DIR, &problem)); // no fr catalogue
    EXPECT_NE(problem.find("fr/LC_MESSAGES/ferrovox.mo"), std::string::npos) << problem;
    EXPECT_EQ(spokenLanguage(), "en");
    EXPECT_STREQ(tr("Options"), "Options");
    EXPECT_FALSE(speakLanguage("xx", FERROVOX_TEST_LOCALE_DIR, &problem)) << "not shipped";
    // The test folder does have a German catalogue, so this failure comes from the folder alone.
    EXPECT_FALSE(speakLanguage("de", "/nonexistent", &problem));
    EXPECT_STREQ(tr("Options"), "Options");
}

// The process keeps the C locale: the C library's own messages, which the
// log quotes, stay English, and numbers keep their decimal point.
TEST_F(Speaking, TheProcessLocaleStaysAsItWas) {
    ASSERT_TRUE(speakLanguage("de", FERROVOX_TEST_LOCALE_DIR, nullptr));
    // A null locale asks for the current setting without changing it.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
    char number[16];
    // Under a German process locale this could print 0,5.
    std::snprintf(number, sizeof number, "%.1f", 0.5);
    EXPECT_STREQ(number, "0.5");
}

} // namespace
