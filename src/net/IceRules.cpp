// The rules of an ICE path that need no library: the words for each way a
// match travels and which of the other side's own addresses are worth a
// check. Built into the game and into the internet duel module alike.
#include "net/IceLink.h"

#include "core/Translate.h"

#include <arpa/inet.h>
#include <cstdint>

namespace {

// Whether an IPv4 address (host order) is in a range that only means
// something inside one home network.
bool privateAddress(std::uint32_t a) {
    return (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1) || (a >> 16) == (192u << 8 | 168) ||
           (a >> 22) == (100u << 2 | 1) || (a >> 16) == (169u << 8 | 254);
}

} // namespace

const char* icePathText(IcePath path) {
    switch (path) {
    case IcePath::Direct:
        return N_("direct");
    case IcePath::RelayedUdp:
        return N_("relayed");
    case IcePath::RelayedTcp:
        return N_("relayed over TCP");
    case IcePath::RelayedTls:
        return N_("relayed over TLS");
    }
    return N_("direct");
}

bool iceHostReachable(const std::string& address, bool ownNetwork, const IceSites& sites) {
    if (ownNetwork)
        return true;
    if (sites.theirs.empty()) {
        in_addr v4{};
        return inet_pton(AF_INET, address.c_str(), &v4) != 1 || !privateAddress(ntohl(v4.s_addr));
    }
    return address == sites.theirs || sites.theirs == sites.ours;
}
