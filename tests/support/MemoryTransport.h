#pragma once
// Two network transports joined in memory, for tests of the link and of the
// matches played over it.
#include "net/Transport.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

// Two transports joined in memory: what one sends, the other polls. Packets
// can be held back (a silent network) and extra events injected.
struct MemoryTransport : NetTransport {
    MemoryTransport* other = nullptr;
    std::deque<TransportEvent> inbox;
    bool silent = false; // drop everything sent
    std::vector<std::vector<std::uint8_t>> sentTo[2];

    bool poll(TransportEvent& e) override {
        if (inbox.empty())
            return false;
        e = inbox.front();
        inbox.pop_front();
        return true;
    }
    bool send(int peer, const std::uint8_t* data, std::size_t size, bool) override {
        sentTo[peer == 0 ? 0 : 1].emplace_back(data, data + size);
        if (peer != 0 || silent || !other)
            return true;
        other->deliver(data, size);
        return true;
    }
    void deliver(const std::uint8_t* data, std::size_t size, int peer = 0) {
        TransportEvent e;
        e.kind = TransportEvent::Received;
        e.peer = peer;
        e.size = size;
        std::memcpy(e.data, data, size < sizeof e.data ? size : sizeof e.data);
        inbox.push_back(e);
    }
    void event(TransportEvent::Kind kind, int peer = 0) {
        TransportEvent e;
        e.kind = kind;
        e.peer = peer;
        inbox.push_back(e);
    }
    void disconnect(int peer) override {
        if (peer == 0 && other)
            other->event(TransportEvent::Disconnected);
    }
    int roundTripMs(int) const override { return 0; }
    void flush() override {}
};
