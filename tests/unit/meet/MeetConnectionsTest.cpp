/*
 * Drives a MeetConnections table directly, with peers and times as plain arguments, so limits and
 * timeouts are checked to the exact value. admit() gives a slot, or a negative number with the
 * reason in its last argument; idle(), release() and the index operator then take that slot.
 */
#include "MeetStreams.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

MeetAddress v4(std::uint32_t address) {
    return meetIpv4(address, 40000);
}

// Both halves go in highest byte first: 0x20010db800000001 gives bytes[0] = 0x20 and bytes[7] = 1,
// and a host of 99 gives bytes[15] = 99.
MeetAddress v6(std::uint64_t network, std::uint64_t host) {
    MeetAddress a;
    a.family = 6;
    for (int i = 0; i < 8; ++i) {
        a.bytes[i] = static_cast<std::uint8_t>(network >> (56 - 8 * i));
        a.bytes[8 + i] = static_cast<std::uint8_t>(host >> (56 - 8 * i));
    }
    a.port = 40000;
    return a;
}

} // namespace

// The TCP connections a network holds at once are bounded, whatever the
// address inside it; a full table refuses; a closed connection gives its
// place back.
TEST(MeetConnections, ANetworkHoldsItsShareAndTheTableItsSize) {
    struct Case {
        const char* what;
        std::vector<MeetAddress> peers;
        std::vector<MeetConnections::Refusal> expected;
    };
    using R = MeetConnections::Refusal;
    MeetStreamLimits limits;
    limits.connections = 5;
    // With a share below the table's size the two refusals stay apart: a third peer of one network
    // meets Network while places are left, and Full needs five networks with one place each.
    limits.perNetwork = 2;
    const Case cases[] = {
        {"one address",
         {v4(0xCB007101), v4(0xCB007101), v4(0xCB007101)},
         {R::None, R::None, R::Network}},
        {"addresses of one /24",
         {v4(0xCB007101), v4(0xCB007150), v4(0xCB0071FE), v4(0xCB007201)},
         {R::None, R::None, R::Network, R::None}},
        {"addresses of one IPv6 /64",
         {v6(0x20010db800000001, 1), v6(0x20010db800000001, 99), v6(0x20010db800000001, 7),
          v6(0x20010db800000002, 7)},
         {R::None, R::None, R::Network, R::None}},
        {"as many networks as the table holds, then one more",
         {v4(0x0A000001), v4(0x0A000101), v4(0x0A000201), v4(0x0A000301), v4(0x0A000401),
          v4(0x0A000501)},
         {R::None, R::None, R::None, R::None, R::None, R::Full}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeetConnections table(limits);
        for (std::size_t i = 0; i < c.peers.size(); ++i) {
            R why = R::None;
            const int slot = table.admit(100 + static_cast<int>(i), c.peers[i], 0, why);
            EXPECT_EQ(why, c.expected[i]) << "connection " << i;
            EXPECT_EQ(slot >= 0, c.expected[i] == R::None) << "connection " << i;
        }
    }

    // Closing one lets the next of its network in, and only one.
    MeetConnections table(limits);
    R why = R::None;
    const int first = table.admit(10, v4(0xCB007101), 0, why);
    ASSERT_GE(table.admit(11, v4(0xCB007102), 0, why), 0);
    EXPECT_LT(table.admit(12, v4(0xCB007103), 0, why), 0);
    table.release(first);
    table.release(first); // twice changes nothing
    // Had the second release counted too, open() would be 0 and the network could take two more
    // places.
    EXPECT_EQ(table.open(), 1u);
    EXPECT_GE(table.admit(13, v4(0xCB007103), 0, why), 0);
    EXPECT_LT(table.admit(14, v4(0xCB007104), 0, why), 0);
    EXPECT_EQ(why, R::Network);
}

TEST(MeetConnections, AConnectionWithoutARequestForTooLongIsIdle) {
    MeetStreamLimits limits;
    limits.connections = 2;
    limits.idleMs = 30000;
    MeetConnections table(limits);
    MeetConnections::Refusal why = MeetConnections::Refusal::None;
    const int slot = table.admit(10, v4(0xCB007101), 1000, why);
    ASSERT_GE(slot, 0);
    EXPECT_FALSE(table.idle(slot, 30999));
    // The limit itself is already idle: 30999 - 1000 is 29999, 31000 - 1000 is 30000.
    EXPECT_TRUE(table.idle(slot, 31000));
    // The bound moves to 20000 + 30000 = 50000; the earlier true answer does not stick.
    table[slot].heard = 20000; // a whole request came
    EXPECT_FALSE(table.idle(slot, 49999));
    EXPECT_TRUE(table.idle(slot, 50000));
    table.release(slot);
    EXPECT_FALSE(table.idle(slot, 100000)); // a free slot is nobody's
}
