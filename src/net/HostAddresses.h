#pragma once
// This computer's network addresses: for the host's screen, the IPv4
// addresses of its interfaces that are up, loopback last (so a player on the
// same computer has one too); for the games on this network, each
// interface's address and broadcast address.
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> hostAddresses();

// An interface that is up: its IPv4 address and its broadcast address (host
// order; broadcast 0 when it has none, as loopback and point-to-point links).
struct HostInterface {
    std::uint32_t address = 0;
    std::uint32_t broadcast = 0;
    bool loopback = false;
};
std::vector<HostInterface> hostInterfaces();

// An interface's broadcast address from its address, its netmask and the
// broadcast address the system names (0 for none); 0 when it has none.
// What the system names is kept when it lies inside the network and is not
// the address itself; else the network's last address (an address set
// without its broadcast address has that one, and getifaddrs then names the
// address itself). Networks of one or two addresses (/31, /32) have none.
std::uint32_t broadcastAddress(std::uint32_t address, std::uint32_t netmask, std::uint32_t named,
                               bool canBroadcast);
