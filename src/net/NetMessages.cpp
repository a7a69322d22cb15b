/*
 * Turns an English network message into the player's language by matching it against the NetSays
 * patterns; a message that no path opened is first taken apart, so that each phrase of its detail
 * is translated by itself.
 */
#include "net/NetMessages.h"

namespace {

// The detail of a message without a path, phrase by phrase.
std::string shownDetail(const std::string& english) {
    using namespace NetSays;
    const std::string join = DETAIL_JOIN;
    std::string shown;
    // An empty detail still makes one pass. After the last phrase, at lies beyond the size, which
    // ends the loop.
    for (std::size_t at = 0; at <= english.size();) {
        std::size_t end = english.find(join, at);
        if (end == std::string::npos)
            end = english.size();
        if (!shown.empty())
            shown += join;
        shown += shownIn(english.substr(at, end - at), {RELAY_TOOK, NO_RELAY_OVER});
        at = end + join.size();
    }
    return shown;
}

} // namespace

std::string shownNetMessage(const std::string& english) {
    using namespace NetSays;
    std::vector<std::string> values;
    if (valuesIn(NO_PATH, english, values) && values.size() == 1)
        return fillIn(tr(NO_PATH), {shownDetail(values[0])});
    return shownIn(english,
                   {VERSION_MISMATCH, NAMED_LEFT_MATCH, NAMED_LEFT, NAMED_CLOSED, IPV6_ONLY,
                    PORT_IN_USE, UNKNOWN_ADDRESS, CANNOT_CONNECT, NOT_AN_ADDRESS, NOT_A_RELAY,
                    NOT_A_SERVICE, UNKNOWN_SERVICE, NOT_A_CODE, NO_SERVICE_ANSWERS, DISAGREE_AT,
                    NO_MODULE, MODULE_BROKEN});
}
