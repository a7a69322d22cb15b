/*
 * Checks three address helpers against tables: splitting typed text into host and port, turning a
 * host into one IPv4 can reach, and working out an interface's broadcast address. The rows do not
 * depend on one another, and each failure prints the row's own text. The IPv6 test then repeats a
 * refusal and a loopback case through EnetTransport, so the wording is held both where it is made
 * and where a caller reads it from error().
 */
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"

#include <gtest/gtest.h>

// "ADDRESS[:PORT]" as typed on the join screen and given to --join.
TEST(JoinAddress, SplitsTheHostAndTheOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"192.168.1.20", true, "192.168.1.20", 27531},
        {"192.168.1.20:4000", true, "192.168.1.20", 4000},
        {"  tankhost  ", true, "tankhost", 27531},
        {"localhost:65535", true, "localhost", 65535},
        {"localhost:65536", false, "", 0},
        {"localhost:0", false, "", 0},
        {"localhost:", false, "", 0},
        {"localhost:12a", false, "", 0},
        {"localhost:123456", false, "", 0},
        {":4000", false, "", 0},
        {"", false, "", 0},
        {"   ", false, "", 0},
        {"::1", true, "::1", 27531},
        {"[::1]", true, "::1", 27531},
        {"[::1]:4000", true, "::1", 4000},
        {" fe80::1 ", true, "fe80::1", 27531},
        {"[::1]4000", false, "", 0},
        {"[::1", false, "", 0},
        {"[]:4000", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        // The 27531 passed in is the default port, so a row typed without a port expects it back.
        // Several colons without brackets are all host, as in "::1"; a port after an IPv6 address
        // needs the brackets, as in "[::1]:4000".
        EXPECT_EQ(splitAddress(c.text, 27531, host, port), c.ok) << c.text;
        // Host and port are compared only on success, so the "" and 0 in the refused rows are
        // fillers and promise nothing about the outputs after a refusal.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// The network speaks IPv4: the IPv6 loopback and IPv4-mapped addresses are
// reached as their IPv4 selves, any other IPv6 address is refused by name.
TEST(JoinAddress, IPv6AddressesAreReachedAsIPv4OrRefusedByName) {
    struct Case {
        const char* host;
        const char* reached; // "" when refused
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},        {"tankhost", "tankhost"}, {"::1", "127.0.0.1"},
        {"::FFFF:192.0.2.7", "192.0.2.7"}, {"2001:db8::7", ""},      {"::ffff:1:2", ""},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ipv4Host(c.host, &why), c.reached) << c.host;
        // The reason repeats the host as it was given, so the caller's spelling must reach the
        // message unchanged.
        if (*c.reached == '\0') {
            EXPECT_EQ(why, std::string(c.host) +
                               " is an IPv6 address; this game connects over IPv4 only");
        }
    }
    EnetTransport refused;
    EXPECT_FALSE(refused.connect("2001:db8::7", 27531));
    EXPECT_EQ(refused.error(), "2001:db8::7 is an IPv6 address; this game connects over IPv4 only");
    EnetTransport loopback;
    // The test starts no host, so true stands for an attempt begun, not for an answer.
    EXPECT_TRUE(loopback.connect("::1", 27531)) << loopback.error();
}

// Where a host's announcements go on each of its networks.
TEST(HostInterfaces, ABroadcastAddressIsTheOneNamedOrTheNetworksLast) {
    struct Case {
        const char* what;
        // Addresses are plain numbers with the first part in the highest byte: 0xC0000201 is
        // 192.0.2.1. A named value of 0 means the system gave none, and an expected broadcast of 0
        // means there is nowhere to announce.
        std::uint32_t address, netmask, named;
        bool canBroadcast;
        std::uint32_t broadcast;
    } cases[] = {
        {"named", 0xC0000201, 0xFFFFFF00, 0xC00002FF, true, 0xC00002FF},
        {"none named (ip addr add without brd)", 0xC0000201, 0xFFFFFF00, 0, true, 0xC00002FF},
        {"the address itself named", 0xC0000201, 0xFFFFFF00, 0xC0000201, true, 0xC00002FF},
        {"named outside the network", 0xC0000201, 0xFFFFFF00, 0xC63364FF, true, 0xC00002FF},
        {"a /8", 0x0A000005, 0xFF000000, 0, true, 0x0AFFFFFF},
        {"a /30", 0xCB007101, 0xFFFFFFFC, 0, true, 0xCB007103},
        {"a /31 has none", 0xCB007100, 0xFFFFFFFE, 0, true, 0},
        {"a /32 has none", 0xCB007101, 0xFFFFFFFF, 0, true, 0},
        {"no broadcast (point-to-point)", 0xC0000201, 0xFFFFFF00, 0xC00002FF, false, 0},
    };
    // The network's last address has all host bits set: 0xCB007101 with mask 0xFFFFFFFC leaves two
    // host bits, giving 0xCB007103.
    for (const auto& c : cases)
        EXPECT_EQ(broadcastAddress(c.address, c.netmask, c.named, c.canBroadcast), c.broadcast)
            << c.what;
}
