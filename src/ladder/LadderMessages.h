#pragma once
// What the ladder's connection and the player's key file tell the player when
// something goes wrong. The client and the key file make each message in
// English from the patterns here (the log and the runner keep it so); the
// Online screen shows it in the player's language (shownLadderMessage finds
// the pattern and puts the values into its translation). What the ladder
// service itself says (a name refused, a verdict's reason) is shown as the
// service words it.
#include "core/Translate.h"
#include "screens/ScreenLayout.h"

#include <string>

namespace LadderSays {
// Translators: %s is the ladder's address as settings.cfg gives it.
constexpr const char* BAD_ADDRESS = N_("the ladder's address cannot be read: %s");
// Translators: %s is a host name.
constexpr const char* UNKNOWN_HOST = N_("the ladder's host is not known: %s");
// (The address, perhaps followed by the system's reason.)
constexpr const char* NO_ANSWER = OnlineLayout::NO_ANSWER;
constexpr const char* NOT_WRITTEN = N_("a request could not be written");
constexpr const char* BROKE = N_("the connection to the ladder broke");
constexpr const char* CLOSED = N_("the ladder closed the connection");
constexpr const char* UNREADABLE = N_("the ladder sent what cannot be read");
// Translators: the player's ladder key file; %s is its path and the system's
// reason.
constexpr const char* KEY_UNREADABLE = N_("cannot read %s");
constexpr const char* KEY_UNWRITTEN = N_("cannot write %s");
// Translators: %s is the key file's path.
constexpr const char* KEY_NOT_A_FILE = N_("%s is not a key file (not a small regular file)");
constexpr const char* KEY_DAMAGED =
    N_("%s is damaged: it is not a ladder key (it was left as it is)");
constexpr const char* NO_SIGNING = N_("the signing library could not start");
constexpr const char* NO_KEY = N_("no key could be made");
} // namespace LadderSays

// A message of the ladder's connection or key file (in English) in the
// game's language; any other text as it is.
std::string shownLadderMessage(const std::string& english);
