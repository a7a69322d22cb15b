// Announcing and hearing games on this network (see LanPresence.h).
#include "net/LanPresence.h"

namespace {
// Datagrams read in one pass at most: a flood of them cannot hold the screen.
constexpr int MOST_READ_PER_PASS = 64;
// Room for a datagram read: more than an announcement, so a longer one is
// seen to be longer.
constexpr std::size_t READ_ROOM = LAN_ANNOUNCEMENT_SIZE + 1;
} // namespace

void LanPresence::announce(const LanAnnouncement& a) {
    std::uint8_t packet[LAN_ANNOUNCEMENT_SIZE];
    channel_.broadcast(packet, encodeLanAnnouncement(a, packet));
}

bool LanPresence::update(std::uint64_t nowMs, const LanAnnouncement* hosting, bool listening) {
    if (hosting) {
        if (!announcing_ || nowMs >= nextBeaconMs_) {
            announced_ = *hosting;
            announced_.waiting = true;
            announce(announced_);
            announcing_ = true;
            nextBeaconMs_ = nowMs + LAN_BEACON_MS;
        }
    } else if (announcing_) {
        announced_.waiting = false;
        announce(announced_);
        announcing_ = false;
    }

    bool changed = false;
    if (listening && !listening_) {
        listening_ = true;
        listenError_.clear();
        open_ = channel_.listen(listenError_);
        changed = !open_;
    } else if (!listening && listening_) {
        if (open_)
            channel_.stopListening();
        listening_ = open_ = false;
        listenError_.clear();
        changed = games_.size() > 0;
        games_.clear();
    }
    if (open_) {
        std::uint8_t packet[READ_ROOM];
        std::size_t size = 0;
        std::uint32_t from = 0;
        LanAnnouncement heard;
        for (int n = 0;
             n < MOST_READ_PER_PASS && channel_.receive(packet, sizeof packet, size, from); ++n)
            if (decodeLanAnnouncement(packet, size, heard) == LanFault::None)
                changed = games_.hear(heard, from, nowMs) || changed;
        changed = games_.expire(nowMs) || changed;
    }
    return changed;
}

void LanPresence::quiet() {
    update(0, nullptr, false);
}
