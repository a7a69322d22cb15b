#include "net/NetMessages.h"

std::string shownNetMessage(const std::string& english) {
    using namespace NetSays;
    return shownIn(english,
                   {VERSION_MISMATCH, NAMED_LEFT_MATCH, NAMED_LEFT, NAMED_CLOSED, IPV6_ONLY,
                    PORT_IN_USE, UNKNOWN_ADDRESS, CANNOT_CONNECT, NOT_AN_ADDRESS, NOT_A_RELAY,
                    NOT_A_SERVICE, UNKNOWN_SERVICE, NOT_A_CODE, NO_SERVICE_ANSWERS, DISAGREE_AT});
}
