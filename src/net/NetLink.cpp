#include "net/NetLink.h"
#include "net/NetMessages.h"

#include "core/TextTrim.h"
#include "match/StateHash.h"

#include <cstdio>
#include <cstring>

NetLink::NetLink() = default;

void NetLink::setVersion(std::uint16_t protocol, const std::string& version) {
    protocol_ = protocol;
    version_ = version;
}

// The transport is kept as a plain pointer and not deleted here, so it has to outlive its use by
// the link.
void NetLink::host(NetTransport* transport, const std::string& name, std::uint64_t now) {
    transport_ = transport;
    name_ = name;
    isHost_ = true;
    state_ = State::Listening;
    since_ = now;
    message_.clear();
}

void NetLink::join(NetTransport* transport, const std::string& name, std::uint64_t now) {
    transport_ = transport;
    name_ = name;
    isHost_ = false;
    state_ = State::Connecting;
    since_ = now;
    message_.clear();
}

int NetLink::roundTripMs() const {
    return transport_ && partnerConnected_ ? transport_->roundTripMs(0) : 0;
}

void NetLink::fail(const std::string& why) {
    if (state_ == State::Failed)
        return;
    message_ = why;
    logTo(logger_, LOG_ERROR, "network: " + why);
    state_ = State::Failed;
    if (transport_)
        setReconnecting(false);
    if (transport_ && partnerConnected_) {
        transport_->disconnect(0);
        transport_->flush();
    }
    partnerConnected_ = false;
}

void NetLink::bad(PacketFault fault, const char* what) {
    int& n = badPackets_[static_cast<int>(fault)];
    // The old count is tested, so ten faults of one kind give a count of 10 and one log line.
    if (n++ == 0)
        logTo(logger_, LOG_ERROR,
              std::string("network: dropped a packet (") + packetFaultName(fault) + ", " + what +
                  "); further ones of this kind are dropped silently");
}

void NetLink::send(const std::uint8_t* data, std::size_t size, bool reliable) {
    if (!transport_ || !partnerConnected_)
        return;
    transport_->send(0, data, size, reliable);
    bytesSent_ += size;
}

void NetLink::sendHello() {
    HelloMessage h;
    h.protocol = protocol_;
    copyNetText(h.version, version_, NET_VERSION_LENGTH);
    copyNetText(h.name, name_, NET_NAME_LENGTH);
    if (isHost_)
        copyNetText(h.arena, arenaName_, NET_ARENA_LENGTH);
    std::uint8_t packet[NET_MAX_PACKET];
    send(packet, encodeHello(h, packet), true);
    helloSent_ = true;
}

void NetLink::pump(std::uint64_t now) {
    if (!transport_)
        return;
    transport_->advance(now);
    TransportEvent e;
    while (transport_->poll(e)) {
        if (e.kind == TransportEvent::Connected) {
            if (e.peer != 0 || partnerConnected_ ||
                (state_ != State::Listening && state_ != State::Connecting)) {
                // Someone else while a guest is here (or was): refused.
                RefuseMessage r;
                r.reason = REFUSE_BUSY;
                r.protocol = protocol_;
                copyNetText(r.version, version_, NET_VERSION_LENGTH);
                std::uint8_t packet[NET_MAX_PACKET];
                transport_->send(e.peer, packet, encodeRefuse(r, packet), true);
                transport_->disconnect(e.peer);
                logTo(logger_, LOG_MSG, "network: refused a third game, a guest is here");
                continue;
            }
            partnerConnected_ = true;
            lastHeard_ = now;
            state_ = State::Greeting;
            sendHello();
        } else if (e.kind == TransportEvent::Disconnected) {
            if (e.peer != 0)
                continue;
            const bool wasHere = partnerConnected_;
            partnerConnected_ = false;
            if (state_ == State::Failed)
                continue;
            if (state_ == State::Connecting)
                fail(N_("no answer from the host"));
            else if (wasHere)
                partnerGone(false);
        } else if (e.peer == 0) {
            receive(e.peer, e.data, e.size, now);
        }
        if (state_ == State::Failed)
            break;
    }
    if (state_ == State::Failed)
        return;
    if (state_ == State::Connecting && now - since_ > NET_CONNECT_MS) {
        fail(N_("no answer from the host"));
        return;
    }
    // A silent partner in a match: the match waits for the path to come
    // back (both games notice the silence and hold their clocks), and is
    // lost only when it stays away. Elsewhere silence is a lost connection.
    const bool waiting = state_ == State::Playing;
    const std::uint64_t silent = now - lastHeard_;
    if (partnerConnected_ && state_ != State::Listening &&
        silent > (waiting ? NET_RECONNECT_MS : NET_SILENCE_MS)) {
        fail(N_("connection lost"));
        return;
    }
    if (patient_ != waiting) {
        patient_ = waiting;
        transport_->setPatient(waiting);
    }
    if (waiting && partnerConnected_ && silent > NET_SILENCE_MS && !reconnecting_) {
        setReconnecting(true);
        logTo(logger_, LOG_MSG, "network: reconnecting (nothing heard for 2 s)");
    } else if (reconnecting_ && (silent <= NET_SILENCE_MS || !waiting)) {
        setReconnecting(false);
        if (waiting)
            logTo(logger_, LOG_MSG, "network: the other game is heard again; the match goes on");
    }
    // Keep the partner hearing from us while we wait: acknowledgements in a
    // match (a little over an update after the last controls sent, so a
    // match running at its pace sends one packet an update), or the inputs of
    // an idle lobby's keep-alive.
    if (state_ == State::Playing && now - lastInputSent_ >= periodMs() + 10)
        sendInputs(now);
    // After a match, the last controls go on being repeated (the partner may
    // still miss some to end it).
    if (state_ == State::MatchOver && now - lastInputSent_ >= 100)
        sendInputs(now);
    if ((state_ == State::Lobby || state_ == State::Greeting) && now - lastInputSent_ >= 500) {
        // A keep-alive the partner ignores: an input of no match.
        InputMessage keep;
        keep.match = static_cast<std::uint8_t>(matchId_ + 128);
        keep.count = 1;
        std::uint8_t packet[NET_MAX_PACKET];
        send(packet, encodeInput(keep, packet), false);
        lastInputSent_ = now;
    }
    transport_->flush();
}

void NetLink::setReconnecting(bool on) {
    if (reconnecting_ == on)
        return;
    reconnecting_ = on;
    transport_->partnerSilent(on);
}

void NetLink::receive(int, const std::uint8_t* data, std::size_t size, std::uint64_t now) {
    NetMessage m;
    if (size > sizeof(TransportEvent::data)) {
        bad(PacketFault::BadSize, "larger than any packet");
        return;
    }
    // Bytes count as soon as a packet decodes, even if handle() then drops it.
    const PacketFault fault = decodeMessage(data, size, m);
    if (fault != PacketFault::None) {
        bad(fault, "from the other game");
        return;
    }
    bytesReceived_ += size;
    // Only a packet taken in counts as hearing from the partner: a peer that
    // sends nothing but what is dropped is as good as silent.
    if (handle(m, now))
        lastHeard_ = now;
}

// Each message kind has its handler; each says whether the message was taken
// in (only that counts as hearing from the partner).
bool NetLink::handle(const NetMessage& m, std::uint64_t now) {
    switch (m.kind) {
    case NET_HELLO:
        return onHello(m.hello);
    case NET_REFUSE:
        return onRefuse(m.refuse);
    case NET_START:
        return onStart(m.start);
    case NET_STARTED:
        return onStarted(m.started);
    case NET_INPUT:
        return onInput(m.input, now);
    case NET_HASH:
        return onHash(m.hash);
    case NET_LEAVE:
        return onLeave(m.leave);
    default:
        return false;
    }
}

std::string NetLink::mismatchText(const char* theirVersion, std::uint16_t theirProtocol) const {
    return fillIn(NetSays::VERSION_MISMATCH, {version_, std::to_string(protocol_), theirVersion,
                                              std::to_string(theirProtocol)});
}

bool NetLink::onHello(const HelloMessage& h) {
    if (state_ != State::Greeting) {
        bad(PacketFault::Unexpected, "greeting");
        return false;
    }
    if (h.protocol != protocol_ || version_ != h.version) {
        RefuseMessage r;
        r.reason = REFUSE_VERSION;
        r.protocol = protocol_;
        copyNetText(r.version, version_, NET_VERSION_LENGTH);
        std::uint8_t packet[NET_MAX_PACKET];
        send(packet, encodeRefuse(r, packet), true);
        fail(mismatchText(h.version, h.protocol));
        return true;
    }
    // The name as the register keeps names: without surrounding spaces.
    partnerName_ = trimmedCopy(h.name);
    if (!isHost_)
        arenaName_ = h.arena;
    state_ = State::Lobby;
    message_.clear();
    return true;
}

bool NetLink::onRefuse(const RefuseMessage& r) {
    if (r.reason == REFUSE_BUSY)
        fail(N_("the host already has a guest"));
    else
        fail(mismatchText(r.version, r.protocol));
    return true;
}

bool NetLink::onStart(const StartMessage& start) {
    if (isHost_ || (state_ != State::Lobby && state_ != State::MatchOver)) {
        bad(PacketFault::Unexpected, "match start");
        return false;
    }
    start_ = start;
    matchId_ = start.match;
    state_ = State::Ready;
    return true;
}

bool NetLink::onStarted(const StartedMessage& started) {
    if (!isHost_ || state_ != State::Starting || started.match != matchId_) {
        bad(PacketFault::Unexpected, "match started");
        return false;
    }
    state_ = State::Ready;
    return true;
}

bool NetLink::onInput(const InputMessage& in, std::uint64_t now) {
    if ((state_ != State::Playing && state_ != State::MatchOver) || in.match != matchId_) {
        if (in.match != static_cast<std::uint8_t>(matchId_ + 128) && state_ == State::Playing)
            bad(PacketFault::OutOfWindow, "controls of another match");
        // Keep-alives and stragglers of an earlier match: signs of life
        // outside a match, nothing a match can go on with.
        return state_ != State::Playing;
    }
    if (in.acknowledged > session_.localKnown() || in.first > session_.remoteKnown()) {
        bad(PacketFault::OutOfWindow, "controls");
        return false;
    }
    for (int i = 0; i < in.count; ++i) {
        if (session_.addRemoteControls(in.first + i, TankControls::fromBits(in.bits[i])) ==
            RollbackSession::Arrival::OutOfWindow) {
            bad(PacketFault::OutOfWindow, "controls");
            break;
        }
    }
    if (in.acknowledged > partnerHolds_)
        partnerHolds_ = in.acknowledged;
    measureLead(in, now);
    return true;
}

bool NetLink::onHash(const HashMessage& hash) {
    if (state_ != State::Playing && state_ != State::MatchOver)
        return true; // a straggler of a match that ended here
    if (hash.match != matchId_)
        return state_ != State::Playing;
    HashSlot& s = theirs_[(hash.update / NET_HASH_INTERVAL) % HASH_SLOTS];
    s.update = hash.update;
    s.hash = hash.hash;
    compareHashes();
    return true;
}

bool NetLink::onLeave(const LeaveMessage& leave) {
    if (leave.reason == LEAVE_MISMATCH)
        fail(N_("the two games disagree about the match; it is stopped and not counted"));
    else
        partnerGone(true);
    return true;
}

bool NetLink::startMatch(const StartMessage& match, std::uint64_t now) {
    if (!isHost_ || (state_ != State::Lobby && state_ != State::MatchOver))
        return false;
    if (!networkConstantsValid(match.constants)) {
        message_ = N_("these tuning values cannot be played over the network");
        return false;
    }
    const Cell starts[2] = {match.arena.greenStart, match.arena.redStart};
    for (const Cell& c : starts)
        if (c.row < 0 || c.row >= ARENA_ROWS || c.column < 0 || c.column >= ARENA_COLUMNS) {
            message_ = N_("the arena is missing a tank start position");
            return false;
        }
    start_ = match;
    start_.match = ++matchId_;
    if (matchId_ >= 128)
        matchId_ = 0, start_.match = 0;
    std::uint8_t packet[NET_MAX_PACKET];
    send(packet, encodeStart(start_, packet), true);
    transport_->flush();
    state_ = State::Starting;
    since_ = now;
    return true;
}

bool NetLink::beginMatch(MatchWorld& world, MatchRun& run, int inputDelay,
                         SessionObserver* observer, std::uint64_t now) {
    if (state_ != State::Ready)
        return false;
    world_ = &world;
    run_ = &run;
    observer_ = observer;
    inputDelay_ = inputDelay;
    if (!session_.begin(world, run, isHost_ ? 0 : 1, inputDelay, start_.updateLimit, this)) {
        fail(N_("not enough memory to play over the network"));
        return false;
    }
    partnerHolds_ = 0;
    givenAt_ = now;
    ownLeadMs_ = leadMs_ = owedMs_ = 0.0;
    for (HashSlot& s : ours_)
        s = HashSlot();
    for (HashSlot& s : theirs_)
        s = HashSlot();
    bytesSent_ = bytesReceived_ = 0;
    if (!isHost_) {
        StartedMessage s;
        s.match = matchId_;
        std::uint8_t packet[NET_MAX_PACKET];
        send(packet, encodeStarted(s, packet), true);
    }
    state_ = State::Playing;
    lastHeard_ = now;
    sendInputs(now);
    transport_->flush();
    return true;
}

bool NetLink::step(const TankControls& local, std::uint64_t now) {
    if (state_ != State::Playing)
        return false;
    if (reconnecting_) {
        // The clock held: nothing runs and no controls are taken.
        session_.settle();
        transport_->flush();
        return false;
    }
    bool sent = false;
    if (wantsLocalControls()) {
        session_.addLocalControls(local);
        givenAt_ = now;
        // Off at once, so that a partner whose clock is even with ours has
        // them before it runs this update.
        sendInputs(now);
        sent = true;
    }
    bool ran = false;
    if (session_.canAdvance() && !waitForPartner(now)) {
        session_.advance();
        ran = true;
    } else {
        session_.settle();
    }
    if (state_ == State::Playing && session_.over())
        state_ = State::MatchOver;
    // What this step changed goes out with the next controls; the pump's
    // keep-alive carries the acknowledgements meanwhile.
    if (!sent && ran)
        sendInputs(now);
    transport_->flush();
    return ran;
}

// With the clocks even and a round trip well under an update, the partner's
// controls of the update about to run are on their way, sent when it gave
// them: waiting a few milliseconds for them costs less than running on a
// prediction and going back. Only without input delay (with one they are
// there long before) and never longer than a quarter of an update.
bool NetLink::waitForPartner(std::uint64_t now) const {
    if (inputDelay_ != 0 || session_.remoteKnown() > session_.current())
        return false;
    const double budget = roundTripMs() * 0.5 + NET_PARTNER_WAIT_MARGIN_MS;
    if (budget > periodMs() / 2.0)
        return false;
    return static_cast<double>(now - givenAt_) < budget;
}

bool NetLink::step(ControlSource& local, std::uint64_t now) {
    TankControls given;
    // When no controls are wanted, `given` keeps its default value and the other step() ignores
    // it, as it tests the same condition.
    if (world_ && wantsLocalControls())
        given = local.nextControls(*world_, localTank(), nextLocalUpdate());
    return step(given, now);
}

// The partner left (a leave message) or its connection ended.
void NetLink::partnerGone(bool leftOnPurpose) {
    // What the partner did, said with its name when it gave one.
    const bool named = !partnerName_.empty();
    auto said = [&](const char* pattern, const char* unnamed) {
        return named ? fillIn(pattern, {partnerName_}) : std::string(unnamed);
    };
    if (state_ == State::Playing && finishFromKnown())
        return; // it left after the end, with our every control: the match stands
    if (state_ == State::Playing || state_ == State::Ready || state_ == State::Starting) {
        fail(leftOnPurpose ? said(NetSays::NAMED_LEFT_MATCH, N_("the other player left the match"))
                           : N_("connection lost"));
        return;
    }
    if (isHost_) {
        // Before or after a match: wait for the next guest.
        if (transport_ && partnerConnected_)
            transport_->disconnect(0);
        partnerConnected_ = false;
        message_ = said(NetSays::NAMED_LEFT, N_("the other player left"));
        partnerName_.clear();
        helloSent_ = false;
        state_ = State::Listening;
        return;
    }
    fail(leftOnPurpose ? said(NetSays::NAMED_LEFT, N_("the other player left"))
                       : said(NetSays::NAMED_CLOSED, N_("the other player closed the game")));
}

bool NetLink::wantsLocalControls() const {
    return state_ == State::Playing && !reconnecting_ &&
           session_.localKnown() <= session_.current() + inputDelay_ && !session_.over();
}

// The partner left or went away: if it had finished the match and we hold
// every control of it, the match is run to its end here.
bool NetLink::finishFromKnown() {
    session_.settle();
    while (!session_.over() && session_.canAdvance())
        session_.advance();
    // The controls held here do not reach the end, so partnerGone() goes on to fail the match.
    if (!session_.over())
        return false;
    state_ = State::MatchOver;
    return true;
}

double NetLink::periodMs() const {
    const int rate = start_.constants.logicUpdatesPerSecond;
    return 1000.0 / (rate > 0 ? rate : 30);
}

// The update this side's clock is at: the one whose controls it gave last
// (at that update's due time), counted without the input delay.
std::int64_t NetLink::clockUpdate() const {
    const std::int64_t at = session_.localKnown() - inputDelay_;
    return at > 0 ? at : 0;
}

// Where the two clocks stand, as GGPO keeps them: this side's position (the
// update its clock is at and the time since its controls were given) against
// the partner's as the packet tells it (the same two, and half the round
// trip on the way). The partner measures the same from its side and sends
// its figure along; half the difference of the two is the lead, whatever the
// round trip estimate got wrong (it cancels out).
void NetLink::measureLead(const InputMessage& in, std::uint64_t now) {
    // Before its first update a side's clock has not started.
    if (in.current == 0 || clockUpdate() == 0)
        return;
    const double period = periodMs();
    const double ours = static_cast<double>(clockUpdate()) * period +
                        static_cast<double>(now >= givenAt_ ? now - givenAt_ : 0);
    const double theirs =
        static_cast<double>(in.current) * period + in.phase + transport_->roundTripMs(0) * 0.5;
    ownLeadMs_ = ours - theirs;
    leadMs_ = leadMs_ * 0.8 + 0.2 * ((ownLeadMs_ - in.advantage) * 0.5);
}

int NetLink::pacingMs(int periodMs) {
    // Within a millisecond the clocks count as even: the measure is no finer
    // than that. Ahead, each update waits an eighth of the lead (at most an
    // eighth of an update; the fractions add up over the updates), so the two
    // meet within a few dozen updates without overshooting while the
    // smoothed measure catches up.
    if (state_ != State::Playing || leadMs_ < 1.0) {
        owedMs_ = 0.0;
        return 0;
    }
    const double most = periodMs / 8.0;
    owedMs_ += leadMs_ / 8.0 < most ? leadMs_ / 8.0 : most;
    const int wait = static_cast<int>(owedMs_);
    owedMs_ -= wait;
    return wait;
}

void NetLink::leave(std::uint64_t now) {
    if (transport_ && partnerConnected_) {
        LeaveMessage l;
        l.match = matchId_;
        l.reason = LEAVE_QUIT;
        std::uint8_t packet[NET_MAX_PACKET];
        // Sent before the disconnect, and flushed after it, because send() needs partnerConnected_
        // to be set. Ending in Idle instead of Failed leaves message_ as it was.
        send(packet, encodeLeave(l, packet), true);
        transport_->disconnect(0);
        transport_->flush();
    }
    partnerConnected_ = false;
    state_ = State::Idle;
    since_ = now;
}

void NetLink::sendInputs(std::uint64_t now) {
    InputMessage in;
    in.match = matchId_;
    in.current = static_cast<std::int32_t>(clockUpdate());
    in.acknowledged = ackFault_ ? INT32_MAX : static_cast<std::int32_t>(session_.remoteKnown());
    const double lead = ownLeadMs_ > 127 ? 127 : ownLeadMs_ < -127 ? -127 : ownLeadMs_;
    in.advantage = static_cast<std::int8_t>(lead);
    const std::uint64_t since = now >= givenAt_ ? now - givenAt_ : 0;
    in.phase = static_cast<std::uint8_t>(since > 255 ? 255 : since);
    std::int64_t first = partnerHolds_;
    const std::int64_t end = session_.localKnown();
    // The oldest unacknowledged first: the partner needs them without a gap.
    in.first = static_cast<std::int32_t>(first);
    int count = 0;
    for (std::int64_t u = first; u < end && count < NET_MAX_INPUTS; ++u)
        in.bits[count++] = session_.localControls(u).toBits();
    if (count == 0) {
        // Nothing new: repeat the last control so the packet still carries
        // the clock and the acknowledgement.
        if (end == 0)
            return;
        in.first = static_cast<std::int32_t>(end - 1);
        in.bits[count++] = session_.localControls(end - 1).toBits();
    }
    in.count = static_cast<std::uint8_t>(count);
    std::uint8_t packet[NET_MAX_PACKET];
    send(packet, encodeInput(in, packet), false);
    lastInputSent_ = now;
}

void NetLink::simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) {
    // If an update is simulated again, its new hash replaces the old one, so finalized() picks up
    // the latest. It has to read the entry before another hashed update with the same remainder by
    // ROLLBACK_WINDOW overwrites it.
    if (update % NET_HASH_INTERVAL == 0)
        pendingHash_[update % ROLLBACK_WINDOW] = matchStateHash(world, run);
    if (observer_)
        observer_->simulated(update, world, run);
}

void NetLink::finalized(std::int64_t update) {
    // Hashes are sent from here and not from simulated(), since an update that may still be run
    // again could differ between the games without any fault.
    if (update % NET_HASH_INTERVAL == 0) {
        HashSlot& s = ours_[(update / NET_HASH_INTERVAL) % HASH_SLOTS];
        s.update = update;
        s.hash = pendingHash_[update % ROLLBACK_WINDOW];
        if (update == hashFault_)
            s.hash ^= 1u;
        HashMessage h;
        h.match = matchId_;
        h.update = static_cast<std::int32_t>(update);
        h.hash = s.hash;
        std::uint8_t packet[NET_MAX_PACKET];
        send(packet, encodeHash(h, packet), true);
        compareHashes();
    }
    if (observer_)
        observer_->finalized(update);
}

void NetLink::compareHashes() {
    for (int i = 0; i < HASH_SLOTS; ++i) {
        HashSlot& a = ours_[i];
        HashSlot& b = theirs_[i];
        if (a.update < 0 || a.update != b.update)
            continue;
        ++hashesCompared_;
        if (a.hash != b.hash) {
            LeaveMessage l;
            l.match = matchId_;
            l.reason = LEAVE_MISMATCH;
            std::uint8_t packet[NET_MAX_PACKET];
            send(packet, encodeLeave(l, packet), true);
            fail(fillIn(NetSays::DISAGREE_AT, {std::to_string(a.update)}));
            return;
        }
        a.update = b.update = -1;
    }
}
