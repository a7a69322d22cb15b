// What a player reads when no path to the other game opens, and how the
// path found is named: made in English (the log's words), shown in the
// player's language phrase by phrase.
#include "core/Language.h"
#include "core/Translate.h"
#include "net/IceLink.h"
#include "net/NetMessages.h"

#include <gtest/gtest.h>

namespace {

const std::string LOCALE = std::string(FERROVOX_GAME_DIR) + "/locale";

IceGathering gathered(bool server, bool login, bool reflexive, std::initializer_list<bool> offered,
                      std::initializer_list<bool> took) {
    IceGathering g;
    g.started = true;
    g.server = server;
    g.login = login;
    g.reflexive = reflexive;
    int i = 0;
    for (bool b : offered)
        g.offered[i++] = b;
    i = 0;
    for (bool b : took)
        g.took[i++] = b;
    return g;
}

class NoPathMessage : public ::testing::Test {
  protected:
    void TearDown() override { speakLanguage(ENGLISH, LOCALE, nullptr); }
};

} // namespace

// What gathering found, said in English as the log and the runner say it.
TEST_F(NoPathMessage, TheDetailSaysWhatWasTriedAndWhatAnswered) {
    const struct {
        const char* what;
        IceGathering found;
        const char* said;
    } cases[] = {
        {"never started", IceGathering{}, "nothing tried"},
        {"no relay given", gathered(false, false, false, {}, {}),
         "tried directly, without a relay"},
        {"a relay without a login", gathered(true, false, true, {}, {}),
         "tried directly and through the relay; the relay told this side its public address; "
         "no relay login"},
        {"UDP answered: the ways not needed are not called refused",
         gathered(true, true, true, {true, true, true}, {true, false, false}),
         "tried directly and through the relay; the relay told this side its public address; "
         "the relay took this side over UDP"},
        {"only TCP and TLS answered",
         gathered(true, true, false, {true, true, true}, {false, true, true}),
         "tried directly and through the relay; the relay did not answer this side's address "
         "question; the relay took this side over TCP, TLS"},
        {"nothing answered, TLS not offered",
         gathered(true, true, false, {true, true, false}, {false, false, false}),
         "tried directly and through the relay; the relay did not answer this side's address "
         "question; no relay over UDP, TCP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gatheringText(c.found), c.said) << c.what;
}

// The same messages on the player's screen, in German and Polish: the frame
// and every phrase translated, the ways (UDP, TCP, TLS) as they are.
TEST_F(NoPathMessage, IsShownInThePlayersLanguagePhraseByPhrase) {
    const struct {
        const char* language;
        const char* english;
        const char* shown;
    } cases[] = {
        {"de",
         "no path to the other game opened (tried directly and through the relay; the relay "
         "did not answer this side's address question; no relay over UDP, TCP, TLS)",
         "kein Weg zum anderen Spiel ließ sich öffnen (direkt und über das Relay versucht; das "
         "Relay beantwortete die Adressfrage dieser Seite nicht; kein Relay über UDP, TCP, TLS)"},
        {"de",
         "no path to the other game opened (it offers only addresses inside its own network, "
         "and no relay; tried directly and through the relay; the relay told this side its "
         "public address; the relay took this side over TCP)",
         "kein Weg zum anderen Spiel ließ sich öffnen (es bietet nur Adressen in seinem eigenen "
         "Netz und kein Relay an; direkt und über das Relay versucht; das Relay nannte dieser "
         "Seite ihre öffentliche Adresse; das Relay nahm diese Seite über TCP an)"},
        {"pl", "no path to the other game opened (tried directly, without a relay)",
         "nie otworzyła się żadna droga do drugiej gry (próbowano bezpośrednio, bez "
         "przekaźnika)"},
        {"pl", "no path to the other game opened (nothing tried)",
         "nie otworzyła się żadna droga do drugiej gry (niczego nie próbowano)"},
        // A detail of another version's words stays as it came, in the
        // translated frame.
        {"de", "no path to the other game opened (some words of another version)",
         "kein Weg zum anderen Spiel ließ sich öffnen (some words of another version)"},
    };
    for (const auto& c : cases) {
        std::string problem;
        ASSERT_TRUE(speakLanguage(c.language, LOCALE, &problem)) << problem;
        EXPECT_EQ(shownNetMessage(c.english), c.shown) << c.language << ": " << c.english;
    }
}

// The way a path goes, in the lobby's "path through the routers: ..." line,
// and the band over a match that waits for a silent partner.
TEST_F(NoPathMessage, ThePathsNamesAndTheWaitAreTranslated) {
    std::string problem;
    ASSERT_TRUE(speakLanguage("fr", LOCALE, &problem)) << problem;
    EXPECT_STREQ(tr(icePathText(IcePath::RelayedTcp)), "par un relais en TCP");
    EXPECT_STREQ(tr(icePathText(IcePath::RelayedTls)), "par un relais en TLS");
    EXPECT_STREQ(tr(NetSays::RECONNECTING), "reconnexion ...");
    ASSERT_TRUE(speakLanguage("pt_BR", LOCALE, &problem)) << problem;
    EXPECT_STREQ(tr(icePathText(IcePath::RelayedTls)), "por relay via TLS");
    EXPECT_STREQ(tr(NetSays::RECONNECTING), "reconectando ...");
}
