#pragma once
// What the network code tells the player when something happens to a
// connection. The code makes each message in English, as the log writes it,
// from the patterns here; the network screen shows it in the player's
// language (shownNetMessage finds the pattern and puts the values into its
// translation). A message without a value is marked for the catalogue where
// it is made.
#include "core/Translate.h"

#include <string>

namespace NetSays {
// Translators: the versions are the game's ("1.0e"); a protocol is a number.
constexpr const char* VERSION_MISMATCH =
    N_("version mismatch: this game is %1$s (protocol %2$s), the other is %3$s (protocol %4$s)");
// Translators: %s is the other player's name.
constexpr const char* NAMED_LEFT_MATCH = N_("%s left the match");
constexpr const char* NAMED_LEFT = N_("%s left");
constexpr const char* NAMED_CLOSED = N_("%s closed the game");
constexpr const char* IPV6_ONLY = N_("%s is an IPv6 address; this game connects over IPv4 only");
constexpr const char* PORT_IN_USE = N_("cannot open port %s (is it in use?)");
constexpr const char* UNKNOWN_ADDRESS = N_("unknown address %s");
constexpr const char* CANNOT_CONNECT = N_("cannot connect to %s");
constexpr const char* NOT_AN_ADDRESS = N_("not an address: %s");
constexpr const char* NOT_A_RELAY = N_("not a relay address: %s");
constexpr const char* NOT_A_SERVICE = N_("not a meeting service address: %s");
constexpr const char* UNKNOWN_SERVICE = N_("unknown meeting service address %s");
constexpr const char* NOT_A_CODE = N_("not a room code: %s");
// Translators: the number of the update (a step of the match).
constexpr const char* DISAGREE_AT =
    N_("the two games disagree about the match at update %s; it is stopped and not counted");
constexpr const char* NO_SERVICE_ANSWERS =
    // Translators: the meeting service's address and port.
    N_("no meeting service answers at %1$s:%2$s, over UDP or TCP");

// Translators: %s says what was tried and what answered: some of the
// phrases below, joined by "; ".
constexpr const char* NO_PATH = N_("no path to the other game opened (%s)");
constexpr const char* TRIED_DIRECTLY = N_("tried directly, without a relay");
constexpr const char* TRIED_BOTH = N_("tried directly and through the relay");
constexpr const char* RELAY_TOLD_ADDRESS = N_("the relay told this side its public address");
constexpr const char* RELAY_NO_ADDRESS =
    N_("the relay did not answer this side's address question");
constexpr const char* NO_RELAY_LOGIN = N_("no relay login");
// Translators: %s names the ways to the relay: UDP, TCP, TLS.
constexpr const char* RELAY_TOOK = N_("the relay took this side over %s");
// Translators: %s names the ways to the relay: UDP, TCP, TLS.
constexpr const char* NO_RELAY_OVER = N_("no relay over %s");
// Translators: "it" is the other game.
constexpr const char* ONLY_INSIDE =
    N_("it offers only addresses inside its own network, and no relay");
constexpr const char* NOTHING_TRIED = N_("nothing tried");
// The phrases of NO_PATH's detail are joined by this.
constexpr const char* DETAIL_JOIN = "; ";

// Translators: %s is the module's file name (ferrovox-internet.so).
constexpr const char* NO_MODULE = N_("internet matches need %s, which this game cannot find");
// Translators: the module's file name, then the system's reason (in English).
constexpr const char* MODULE_BROKEN = N_("the internet duel module %1$s cannot be loaded: %2$s");

// Over the match while it waits for a silent partner.
constexpr const char* RECONNECTING = N_("reconnecting ...");
} // namespace NetSays

// A message of the network code (in English) in the game's language.
std::string shownNetMessage(const std::string& english);
