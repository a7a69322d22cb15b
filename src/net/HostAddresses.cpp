/*
 * Lists the IPv4 addresses by walking the system's interface list.
 */
#include "net/HostAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::vector<std::string> hostAddresses() {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            // An interface may have no address, so the pointer is tested first. Loopback is
            // skipped because it is appended below.
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
                (i->ifa_flags & IFF_LOOPBACK))
                continue;
            char text[INET_ADDRSTRLEN] = {};
            const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text))
                found.push_back(text);
        }
        freeifaddrs(list);
    }
    // Added even when the listing fails, so the result is never empty.
    found.push_back("127.0.0.1");
    return found;
}
