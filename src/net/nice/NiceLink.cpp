#include "net/IceBackend.h"

#include "core/Translate.h"

#include <agent.h>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <debug.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {

// A relayed pair found first is kept only when no direct pair answers within
// this time: the direct checks go on meanwhile and a direct pair, better by
// priority, replaces it.
constexpr std::uint64_t DIRECT_GRACE_MS = 1200;

// Gathering is over for this side's purposes once it knows its public
// address and has a relay candidate (what is still asked for then can only
// repeat them: libnice keeps one relay candidate, and the STUN request of its
// own to the relay's port is never answered while the relay's own answer
// gave the address), or after this long with whatever was found: a network
// that blocks the relay's port, or all UDP, leaves requests unanswered for
// many seconds. A candidate found later still works from this side (the
// other side learns it from the checks themselves).
constexpr std::uint64_t GATHER_MOST_MS = 2500;

// Whether `a` (host order) is on the network of one of this computer's own
// interfaces.
bool onOwnNetwork(std::uint32_t a) {
    bool found = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || !i->ifa_netmask || i->ifa_addr->sa_family != AF_INET)
            continue;
        const std::uint32_t own =
            ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        const std::uint32_t mask =
            ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        found = (own & mask) == (a & mask);
    }
    freeifaddrs(list);
    return found;
}

// The other side's description without the candidates this side can never
// reach (see iceHostReachable) and IPv6 link-local ones. Checking those
// through the relay only holds up the pairs that can work (the relay sets up
// each destination in turn), and a relay that cannot route to one gives up
// the allocation it was asked to send from.
std::string reachableOnly(const std::string& description, const IceSites& sites) {
    std::string kept;
    std::size_t at = 0;
    while (at < description.size()) {
        std::size_t end = description.find('\n', at);
        if (end == std::string::npos)
            end = description.size();
        const std::string line = description.substr(at, end - at);
        at = end + 1;
        bool keep = true;
        if (line.rfind("a=candidate:", 0) == 0 && line.find(" typ host") != std::string::npos) {
            // a=candidate:FOUNDATION COMPONENT TRANSPORT PRIORITY ADDRESS PORT typ host
            char address[64] = {};
            if (std::sscanf(line.c_str(), "a=candidate:%*s %*s %*s %*s %63s", address) == 1) {
                in_addr v4{};
                if (inet_pton(AF_INET, address, &v4) == 1)
                    keep = iceHostReachable(address, onOwnNetwork(ntohl(v4.s_addr)), sites);
                else if (std::strncmp(address, "fe80:", 5) == 0)
                    keep = false;
            }
        }
        if (keep)
            kept += line + "\n";
    }
    return kept;
}

// The candidate lines of a description.
int candidateLines(const std::string& description) {
    int n = 0;
    for (std::size_t at = description.find("a=candidate:"); at != std::string::npos;
         at = description.find("a=candidate:", at + 1))
        ++n;
    return n;
}

std::string addressText(const NiceAddress& address) {
    char text[NICE_ADDRESS_STRING_LEN] = {};
    nice_address_to_string(&address, text);
    return std::string(text) + ":" + std::to_string(nice_address_get_port(&address));
}

// How a relayed candidate of ours reaches the relay: over UDP when it is
// based on one of our UDP sockets (those of the host candidates), else over
// TLS when it goes to the relay's TLS port, else over TCP.
IcePath relayedPath(NiceCandidate* c, const RelayServer& server,
                    const std::vector<guint>& hostPorts) {
    const guint base = nice_address_get_port(&c->base_addr);
    for (guint port : hostPorts)
        if (port == base)
            return IcePath::RelayedUdp;
    (void)server;
    return (c->priority >> 8 & 0xFF) == 0x80 ? IcePath::RelayedTls : IcePath::RelayedTcp;
}

} // namespace

// The ICE path with libnice: what IceLink (net/IceLink.h) describes, loaded
// with the internet duel module.
class NiceLink final : public IceBackend {
  public:
    NiceLink();
    ~NiceLink() override;
    bool start(bool controlling, const RelayServer& server,
               const std::vector<std::string>& localAddresses, std::uint64_t now) override;
    void pump(std::uint64_t now) override;
    void close(std::uint64_t now) override;
    bool closed() const override;
    IceState state() const override { return state_; }
    const std::string& error() const override { return error_; }
    IceFault fault() const override { return fault_; }
    const std::string& localDescription() const override { return localDescription_; }
    void setSeenAddress(const std::string& address) override { seen_ = address; }
    bool setRemoteDescription(const std::string& description, const IceSites& sites) override;
    IcePath path() const override { return path_; }
    IceGathering gathering() const override;
    const std::string& pairText() const override { return pairText_; }
    bool send(const std::uint8_t* data, std::size_t size) override;
    bool receive(std::uint8_t* out, std::size_t room, std::size_t& size) override;

  private:
    using State = IceState;
    static constexpr int QUEUE = ICE_QUEUE;
    static constexpr std::size_t DATAGRAM = ICE_DATAGRAM;
    struct Impl;
    friend struct Impl;
    Impl* impl_ = nullptr;
    State state_ = State::Idle;
    std::string error_;
    IceFault fault_ = IceFault::None;
    std::string localDescription_;
    std::string pairText_;
    std::string seen_;
    IcePath path_ = IcePath::Direct;
    RelayServer server_;

    struct Slot {
        std::size_t size = 0;
        std::uint8_t data[DATAGRAM];
    };
    std::vector<Slot> queue_; // reserved once: QUEUE slots
    int head_ = 0;
    int count_ = 0;
};

struct NiceLink::Impl {
    GMainContext* context = nullptr;
    NiceAgent* agent = nullptr;
    guint stream = 0;
    NiceLink* owner = nullptr;
    std::uint64_t now = 0; // the caller's time at the last call
    std::uint64_t startedAt = 0;
    bool relayedSelected = false;   // a relayed pair was selected ...
    std::uint64_t relayedSince = 0; // ... at this time
    bool closing = false;           // close() asked the relay to take its allocations back
    bool closeDone = false;         // it has (or the wait is over)
    std::uint64_t closeBy = 0;
    // The ports of this side's UDP sockets (its host candidates'), taken when
    // the description is made: libnice's own calls cannot be made from
    // inside its signals.
    std::vector<guint> udpPorts;
    bool selected = false;
    bool remoteSet = false;

    static void gatheringDone(NiceAgent*, guint stream, gpointer data) {
        Impl* self = static_cast<Impl*>(data);
        if (stream != self->stream || self->owner->state_ != State::Gathering)
            return;
        self->owner->localDescription_ = self->description();
        self->owner->state_ = State::Gathered;
    }

    // This side's description; with the public address the meeting service
    // saw added as a candidate where no STUN answer gave one.
    std::string description() {
        udpPorts = hostPorts();
        gchar* sdp = nice_agent_generate_local_sdp(agent);
        std::string text = sdp ? sdp : "";
        g_free(sdp);
        const std::string& seen = owner->seen_;
        if (seen.empty() || text.find(" typ srflx") != std::string::npos)
            return text;
        GSList* list = nice_agent_get_local_candidates(agent, stream, 1);
        int n = 0;
        for (GSList* i = list; i; i = i->next) {
            NiceCandidate* c = static_cast<NiceCandidate*>(i->data);
            char address[NICE_ADDRESS_STRING_LEN] = {};
            nice_address_to_string(&c->addr, address);
            if (c->type != NICE_CANDIDATE_TYPE_HOST ||
                c->transport != NICE_CANDIDATE_TRANSPORT_UDP ||
                nice_address_ip_version(&c->addr) != 4 || seen == address)
                continue;
            const guint port = nice_address_get_port(&c->addr);
            // A server-reflexive candidate's priority (type preference 100),
            // below the host candidates and above the relay's.
            const std::uint32_t priority = (100u << 24) | ((65535u - n) << 8) | 255u;
            char line[256];
            std::snprintf(line, sizeof line,
                          "a=candidate:seen%d 1 UDP %u %s %u typ srflx raddr %s rport %u\n", n,
                          priority, seen.c_str(), port, address, port);
            text += line;
            ++n;
        }
        g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
        return text;
    }

    // Whether this side knows its public address (from the relay or STUN)
    // and has a relay candidate; without a relay login, the address alone.
    bool hasPublicAndRelay() {
        bool reflexive = false, relay = false;
        GSList* list = nice_agent_get_local_candidates(agent, stream, 1);
        for (GSList* i = list; i; i = i->next) {
            const NiceCandidate* c = static_cast<const NiceCandidate*>(i->data);
            reflexive = reflexive || c->type == NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE;
            relay = relay || c->type == NICE_CANDIDATE_TYPE_RELAYED;
        }
        g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
        return reflexive && (relay || owner->server_.user.empty());
    }

    std::vector<guint> hostPorts() {
        std::vector<guint> ports;
        GSList* list = nice_agent_get_local_candidates(agent, stream, 1);
        for (GSList* i = list; i; i = i->next) {
            NiceCandidate* c = static_cast<NiceCandidate*>(i->data);
            if (c->type == NICE_CANDIDATE_TYPE_HOST && c->transport == NICE_CANDIDATE_TRANSPORT_UDP)
                ports.push_back(nice_address_get_port(&c->addr));
        }
        g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
        return ports;
    }

    // FERROVOX_ICE_DEBUG: each candidate of ours as it is found.
    static void candidateFound(NiceAgent*, NiceCandidate* c, gpointer data) {
        Impl* self = static_cast<Impl*>(data);
        std::fprintf(stderr, "ice: %llu ms: candidate %s type %d (base port %u)\n",
                     static_cast<unsigned long long>(self->now - self->startedAt),
                     addressText(c->addr).c_str(), static_cast<int>(c->type),
                     nice_address_get_port(&c->base_addr));
    }

    static void stateChanged(NiceAgent*, guint stream, guint, guint state, gpointer data) {
        Impl* self = static_cast<Impl*>(data);
        if (stream != self->stream)
            return;
        NiceLink& link = *self->owner;
        if (state == NICE_COMPONENT_STATE_FAILED && link.state_ != State::Failed) {
            link.state_ = State::Failed;
            link.fault_ = IceFault::NoPath;
        } else if (state == NICE_COMPONENT_STATE_READY && self->selected &&
                   link.state_ == State::Checking) {
            // Every check is done: the pair selected is the best there is.
            link.state_ = State::Connected;
        }
    }

    static void pairSelected(NiceAgent*, guint stream, guint, NiceCandidate* local,
                             NiceCandidate* remote, gpointer data) {
        Impl* self = static_cast<Impl*>(data);
        if (stream != self->stream)
            return;
        NiceLink& link = *self->owner;
        const bool relayed = local->type == NICE_CANDIDATE_TYPE_RELAYED ||
                             remote->type == NICE_CANDIDATE_TYPE_RELAYED;
        link.pairText_ = addressText(local->addr) + " -> " + addressText(remote->addr);
        self->selected = true;
        if (link.state_ == State::Connected)
            return; // a later, better pair: datagrams simply follow it
        // Relayed through the other side's relay: its transport to its relay
        // is its own affair; this side's datagrams travel over UDP.
        link.path_ = !relayed ? IcePath::Direct
                     : local->type == NICE_CANDIDATE_TYPE_RELAYED
                         ? relayedPath(local, link.server_, self->udpPorts)
                         : IcePath::RelayedUdp;
        if (!relayed) {
            link.state_ = State::Connected;
        } else if (!self->relayedSelected) {
            self->relayedSelected = true;
            self->relayedSince = self->now;
        }
    }

    static void received(NiceAgent*, guint, guint, guint size, gchar* data, gpointer user) {
        NiceLink& link = *static_cast<Impl*>(user)->owner;
        if (link.count_ >= QUEUE)
            return;
        Slot& slot = link.queue_[(link.head_ + link.count_) % QUEUE];
        slot.size = size;
        std::memcpy(slot.data, data, size < DATAGRAM ? size : DATAGRAM);
        ++link.count_;
    }
};

NiceLink::NiceLink() : queue_(QUEUE) {}

NiceLink::~NiceLink() {
    if (!impl_)
        return;
    if (impl_->agent) {
        if (!impl_->closing) {
            if (impl_->stream != 0)
                nice_agent_attach_recv(impl_->agent, impl_->stream, 1, impl_->context, nullptr,
                                       nullptr);
            g_signal_handlers_disconnect_by_data(impl_->agent, impl_);
        }
        g_object_unref(impl_->agent);
    }
    // What libnice still has due (its sockets' sources) ends here, unwaited.
    for (int i = 0; i < 1000 && g_main_context_iteration(impl_->context, FALSE); ++i) {
    }
    g_main_context_unref(impl_->context);
    delete impl_;
}

void NiceLink::close(std::uint64_t now) {
    if (!impl_ || !impl_->agent || impl_->closing)
        return;
    impl_->now = now;
    impl_->closing = true;
    impl_->closeBy = now + ICE_CLOSE_MS;
    if (impl_->stream != 0)
        nice_agent_attach_recv(impl_->agent, impl_->stream, 1, impl_->context, nullptr, nullptr);
    g_signal_handlers_disconnect_by_data(impl_->agent, impl_);
    count_ = 0;
    // A last refresh of lifetime 0 for each allocation; pump() hears the
    // answers (or gives up waiting at closeBy).
    nice_agent_close_async(
        impl_->agent,
        [](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; },
        &impl_->closeDone);
}

bool NiceLink::closed() const {
    return !impl_ || !impl_->agent || impl_->closeDone;
}

bool NiceLink::start(bool controlling, const RelayServer& server,
                     const std::vector<std::string>& localAddresses, std::uint64_t now) {
    if (impl_) {
        error_ = N_("already started");
        return false;
    }
    impl_ = new Impl;
    impl_->owner = this;
    impl_->now = now;
    // FERROVOX_ICE_DEBUG=1 (with G_MESSAGES_DEBUG=all) shows libnice's own
    // account of the checks on standard error, for hard cases.
    if (std::getenv("FERROVOX_ICE_DEBUG"))
        nice_debug_enable(TRUE);
    impl_->context = g_main_context_new();
    // Aggressive nomination: the first pair that answers carries datagrams at
    // once; a better one found later takes over.
    impl_->agent =
        nice_agent_new_full(impl_->context, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_NONE);
    if (!impl_->agent) {
        state_ = State::Failed;
        error_ = N_("the network cannot be started");
        return false;
    }
    g_object_set(G_OBJECT(impl_->agent), "controlling-mode", controlling ? TRUE : FALSE, "ice-tcp",
                 FALSE, nullptr);
    // No asking the router to forward a port (UPnP): it broadcasts to the
    // whole home network and holds the gathering up for seconds; the ICE
    // checks open what they need themselves.
    if (std::getenv("FERROVOX_ICE_RELAY_ONLY"))
        g_object_set(G_OBJECT(impl_->agent), "force-relay", TRUE, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(impl_->agent), "upnp"))
        g_object_set(G_OBJECT(impl_->agent), "upnp", FALSE, nullptr);
    for (const std::string& text : localAddresses) {
        NiceAddress address;
        nice_address_init(&address);
        if (!nice_address_set_from_string(&address, text.c_str())) {
            state_ = State::Failed;
            error_ = N_("the network cannot be started");
            return false;
        }
        nice_agent_add_local_address(impl_->agent, &address);
    }
    // The address the router shows comes from a STUN answer of its own,
    // without the relay login: a side whose relay login or allocation fails
    // still learns it.
    server_ = server;
    if (!server.host.empty())
        g_object_set(G_OBJECT(impl_->agent), "stun-server", server.host.c_str(), "stun-server-port",
                     static_cast<guint>(server.port), nullptr);
    // Gathering requests sent again five times, 400 ms apart at first and
    // doubling: on a link that loses one datagram in ten each way, one of
    // six tries is lost with a chance of one in ten thousand or so.
    g_object_set(G_OBJECT(impl_->agent), "stun-max-retransmissions", 5u, "stun-initial-timeout",
                 400u, nullptr);
    impl_->startedAt = now;
    if (std::getenv("FERROVOX_ICE_DEBUG"))
        g_signal_connect(G_OBJECT(impl_->agent), "new-candidate-full",
                         G_CALLBACK(Impl::candidateFound), impl_);
    g_signal_connect(G_OBJECT(impl_->agent), "candidate-gathering-done",
                     G_CALLBACK(Impl::gatheringDone), impl_);
    g_signal_connect(G_OBJECT(impl_->agent), "component-state-changed",
                     G_CALLBACK(Impl::stateChanged), impl_);
    g_signal_connect(G_OBJECT(impl_->agent), "new-selected-pair-full",
                     G_CALLBACK(Impl::pairSelected), impl_);
    impl_->stream = nice_agent_add_stream(impl_->agent, 1);
    if (impl_->stream == 0) {
        state_ = State::Failed;
        error_ = N_("the network cannot be started");
        return false;
    }
    nice_agent_set_stream_name(impl_->agent, impl_->stream, "application");
    if (!server.host.empty() && !server.user.empty()) {
        // The relay over UDP, TCP and TLS at once: each answer is a candidate
        // of its own, and the checks prefer them in that order (their
        // priorities say so), so a network that lets no UDP out still plays
        // over TCP or TLS.
        const struct {
            int port;
            NiceRelayType type;
        } relays[] = {{server.port, NICE_RELAY_TYPE_TURN_UDP},
                      {server.tcpPort, NICE_RELAY_TYPE_TURN_TCP},
                      {server.tlsPort, NICE_RELAY_TYPE_TURN_TLS}};
        for (const auto& relay : relays) {
            if (relay.port <= 0)
                continue;
            if (!nice_agent_set_relay_info(impl_->agent, impl_->stream, 1, server.host.c_str(),
                                           static_cast<guint>(relay.port), server.user.c_str(),
                                           server.password.c_str(), relay.type)) {
                state_ = State::Failed;
                error_ = N_("the network cannot be started");
                return false;
            }
        }
    }
    nice_agent_attach_recv(impl_->agent, impl_->stream, 1, impl_->context, &Impl::received, impl_);
    state_ = State::Gathering;
    if (!nice_agent_gather_candidates(impl_->agent, impl_->stream)) {
        state_ = State::Failed;
        error_ = N_("no network address to play from");
        return false;
    }
    pump(now);
    return state_ != State::Failed;
}

void NiceLink::pump(std::uint64_t now) {
    if (!impl_)
        return;
    impl_->now = now;
    for (int i = 0; i < 256 && g_main_context_iteration(impl_->context, FALSE); ++i) {
    }
    if (impl_->closing) {
        if (now >= impl_->closeBy)
            impl_->closeDone = true;
        return;
    }
    if (state_ == State::Gathering &&
        (impl_->hasPublicAndRelay() || now - impl_->startedAt >= GATHER_MOST_MS)) {
        localDescription_ = impl_->description();
        state_ = State::Gathered;
    }
    if (state_ == State::Checking && impl_->relayedSelected &&
        now - impl_->relayedSince >= DIRECT_GRACE_MS)
        state_ = State::Connected;
}

bool NiceLink::setRemoteDescription(const std::string& description, const IceSites& sites) {
    if (!impl_ || state_ != State::Gathered || impl_->remoteSet)
        return false;
    const std::string reachable = reachableOnly(description, sites);
    if (candidateLines(reachable) == 0) {
        state_ = State::Failed;
        if (candidateLines(description) == 0)
            error_ = N_("the other game's addresses cannot be read");
        else
            fault_ = IceFault::OnlyInside;
        return false;
    }
    if (nice_agent_parse_remote_sdp(impl_->agent, reachable.c_str()) < 1) {
        state_ = State::Failed;
        error_ = N_("the other game's addresses cannot be read");
        return false;
    }
    impl_->remoteSet = true;
    state_ = State::Checking;
    pump(impl_->now);
    return state_ != State::Failed;
}

bool NiceLink::send(const std::uint8_t* data, std::size_t size) {
    if (!impl_ || !impl_->selected || impl_->closing || size > DATAGRAM)
        return false;
    return nice_agent_send(impl_->agent, impl_->stream, 1, static_cast<guint>(size),
                           reinterpret_cast<const gchar*>(data)) >= 0;
}

bool NiceLink::receive(std::uint8_t* out, std::size_t room, std::size_t& size) {
    if (count_ == 0)
        return false;
    const Slot& slot = queue_[head_];
    size = slot.size;
    std::size_t n = slot.size < DATAGRAM ? slot.size : DATAGRAM;
    std::memcpy(out, slot.data, n < room ? n : room);
    head_ = (head_ + 1) % QUEUE;
    --count_;
    return true;
}

IceGathering NiceLink::gathering() const {
    IceGathering g;
    if (!impl_ || !impl_->agent || impl_->stream == 0)
        return g;
    g.started = true;
    g.server = !server_.host.empty();
    g.login = !server_.user.empty();
    const int ports[3] = {server_.port, server_.tcpPort, server_.tlsPort};
    for (int i = 0; i < 3; ++i)
        g.offered[i] = g.server && g.login && ports[i] > 0;
    const std::vector<guint> hostPorts = impl_->hostPorts();
    GSList* list = nice_agent_get_local_candidates(impl_->agent, impl_->stream, 1);
    for (GSList* i = list; i; i = i->next) {
        NiceCandidate* c = static_cast<NiceCandidate*>(i->data);
        if (c->type == NICE_CANDIDATE_TYPE_SERVER_REFLEXIVE)
            g.reflexive = true;
        else if (c->type == NICE_CANDIDATE_TYPE_RELAYED)
            g.took[static_cast<int>(relayedPath(c, server_, hostPorts)) - 1] = true;
    }
    g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(nice_candidate_free));
    return g;
}

// The module's one entry point (see net/IceBackend.h).
extern "C" IceBackend* ferrovoxCreateIceBackend() {
    return new NiceLink;
}
