/*
 * Reads the system's interface list on each call and turns the IPv4 entries that are up into an
 * address and a broadcast address, both in host byte order. hostInterfaces gathers the raw values
 * and leaves the choice to broadcastAddress; hostAddresses builds on its result and turns the
 * addresses back into text.
 */
#include "net/HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {
std::uint32_t ipv4Of(const sockaddr* a) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr);
}
} // namespace

std::uint32_t broadcastAddress(std::uint32_t address, std::uint32_t netmask, std::uint32_t named,
                               bool canBroadcast) {
    if (!canBroadcast || ~netmask <= 1u)
        return 0;
    if (named != 0 && named != address && (named & netmask) == (address & netmask))
        return named;
    // Sets every host bit: address 0xC0A80105 with netmask 0xFFFFFF00 gives 0xC0A801FF.
    return address | ~netmask;
}

std::vector<HostInterface> hostInterfaces() {
    std::vector<HostInterface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // ifa_addr may be null for an interface without an address, so that test comes before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        HostInterface h;
        h.address = ipv4Of(i->ifa_addr);
        h.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        const std::uint32_t named = i->ifa_broadaddr && i->ifa_broadaddr->sa_family == AF_INET
                                        ? ipv4Of(i->ifa_broadaddr)
                                        : 0;
        // A missing netmask counts as all ones: ~mask is then 0 and broadcastAddress gives 0.
        const std::uint32_t mask = i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET
                                       ? ipv4Of(i->ifa_netmask)
                                       : 0xFFFFFFFFu;
        h.broadcast = broadcastAddress(h.address, mask, named, (i->ifa_flags & IFF_BROADCAST) != 0);
        found.push_back(h);
    }
    freeifaddrs(list);
    return found;
}

std::vector<std::string> hostAddresses() {
    std::vector<std::string> found;
    for (const HostInterface& h : hostInterfaces()) {
        if (h.loopback)
            continue;
        in_addr a;
        a.s_addr = htonl(h.address);
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &a, text, sizeof text))
            found.push_back(text);
    }
    // Added outside the loop, so the list has an entry even when getifaddrs fails.
    found.push_back("127.0.0.1");
    return found;
}
