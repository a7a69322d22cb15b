/*
 * Stands between the game and the ICE backend that lives in a separately loaded module. start()
 * checks the addresses, has the module opened and creates the backend; from then on the other
 * calls forward to it. Until a backend exists they answer from the link's own state and error
 * text, or with an empty or false result. The opened module, or the reason it could not be opened,
 * is shared by all links of the process, while each link owns its backend. Failures to find a path
 * are put into words here, from what the backend reports it gathered.
 */
#include "net/IceLink.h"

#include "core/Translate.h"
#include "net/IceBackend.h"
#include "net/NetMessages.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <string>
#include <unistd.h>

namespace {

// This program's own folder ("" when unknown).
std::string programFolder() {
    // readlink writes no terminating zero, so the string below is built from the returned length.
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A static inside a function is built on first use, so a caller running during start-up finds it
// ready.
std::string& firstFolder() {
    static std::string folder;
    return folder;
}

// Opens the internet duel module once per process and keeps it open: in the
// folder set first (tests), beside the program (the game folder, the
// release archive) or in PREFIX/lib/ferrovox/modules beside PREFIX/bin (an
// installation). Null, and `why` set, when none can be opened.
IceBackendMaker moduleMaker(std::string& why) {
    // Success and failure are both remembered: after the first attempt no folder is searched
    // again, and a folder set later changes nothing.
    static IceBackendMaker maker = nullptr;
    static std::string failure;
    if (maker || !failure.empty()) {
        why = failure;
        return maker;
    }
    const std::string here = programFolder();
    std::vector<std::string> places;
    if (!firstFolder().empty())
        places.push_back(firstFolder() + "/" + ICE_MODULE_FILE);
    if (!here.empty()) {
        places.push_back(here + "/" + ICE_MODULE_FILE);
        places.push_back(here + "/../lib/ferrovox/modules/" + ICE_MODULE_FILE);
    }
    std::string last;
    for (const std::string& place : places) {
        // A file that is absent leaves `last` empty; that is how the end tells a missing module
        // from one that would not load.
        if (access(place.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW makes unresolved functions fail here, where the next folder can still be tried,
        // and not in the middle of a duel.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* e = dlerror();
            last = e ? e : place;
            continue;
        }
        // Once the entry is found the module is never closed, because the backends' code lies in
        // it.
        maker = reinterpret_cast<IceBackendMaker>(dlsym(module, ICE_MODULE_ENTRY));
        if (maker)
            return maker;
        last = place + ": not the internet duel module";
        dlclose(module);
    }
    // Not there at all (a game folder copied without it), or there and not
    // loadable (a library it needs is missing: the loader's words name it).
    failure = last.empty() ? fillIn(NetSays::NO_MODULE, {ICE_MODULE_FILE})
                           : fillIn(NetSays::MODULE_BROKEN, {ICE_MODULE_FILE, last});
    why = failure;
    return nullptr;
}

bool numericAddress(const std::string& text) {
    // An in6_addr has 16 bytes, enough for the 4 that AF_INET writes; only the return values are
    // used.
    in6_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 || inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

// Lets the calls that return a reference have something lasting to refer to while there is no
// backend.
const std::string NOTHING;

} // namespace

void setIceModuleFolder(const std::string& folder) {
    firstFolder() = folder;
}

bool iceModuleReady(std::string& why) {
    return moduleMaker(why) != nullptr;
}

IceLink::~IceLink() {
    delete backend_;
}

bool IceLink::start(bool controlling, const RelayServer& server, std::uint64_t now,
                    const std::vector<std::string>& localAddresses) {
    // One link starts once: after a failed attempt state_ stays Failed, so another try needs a new
    // IceLink.
    if (backend_ || state_ != State::Idle) {
        error_ = N_("already started");
        return false;
    }
    // Set ahead of the checks so that each early return below leaves the link failed; it goes back
    // to Idle once a backend exists.
    state_ = State::Failed;
    for (const std::string& text : localAddresses)
        if (!numericAddress(text)) {
            error_ = fillIn(NetSays::NOT_AN_ADDRESS, {text});
            return false;
        }
    // An empty host passes, while a host name is refused: only numeric addresses are taken.
    if (!server.host.empty() && !numericAddress(server.host)) {
        error_ = fillIn(NetSays::NOT_A_RELAY, {server.host});
        return false;
    }
    const IceBackendMaker make = moduleMaker(error_);
    if (!make)
        return false;
    backend_ = make();
    if (!backend_) {
        error_ = N_("the network cannot be started");
        return false;
    }
    state_ = State::Idle;
    // Handed over before start(), so the backend already has the address when it begins.
    backend_->setSeenAddress(seen_);
    return backend_->start(controlling, server, localAddresses, now);
}

void IceLink::pump(std::uint64_t now) {
    if (backend_)
        backend_->pump(now);
}

void IceLink::close(std::uint64_t now) {
    if (backend_)
        backend_->close(now);
}

bool IceLink::closed() const {
    return !backend_ || backend_->closed();
}

IceLink::State IceLink::state() const {
    return backend_ ? backend_->state() : state_;
}

// The path faults are worded anew on each call and stored in error_, so a reference returned
// earlier sees its text replaced.
const std::string& IceLink::error() const {
    if (!backend_)
        return error_;
    switch (backend_->fault()) {
    case IceFault::NoPath:
        error_ = fillIn(NetSays::NO_PATH, {gatheringSummary()});
        return error_;
    case IceFault::OnlyInside:
        error_ = fillIn(NetSays::NO_PATH, {std::string(NetSays::ONLY_INSIDE) +
                                           NetSays::DETAIL_JOIN + gatheringSummary()});
        return error_;
    default:
        return backend_->error();
    }
}

const std::string& IceLink::localDescription() const {
    return backend_ ? backend_->localDescription() : NOTHING;
}

bool IceLink::setRemoteDescription(const std::string& description, const IceSites& sites) {
    return backend_ && backend_->setRemoteDescription(description, sites);
}

IcePath IceLink::path() const {
    // Direct is also the answer before a backend exists, so it does not show that a path was
    // found.
    return backend_ ? backend_->path() : IcePath::Direct;
}

std::string IceLink::gatheringSummary() const {
    return gatheringText(backend_ ? backend_->gathering() : IceGathering{});
}

// Builds the text from the general to the particular, stopping at the first stage that was not
// reached: started, server, login, then the ways to the relay.
std::string gatheringText(const IceGathering& g) {
    using namespace NetSays;
    if (!g.started)
        return NOTHING_TRIED;
    if (!g.server)
        return TRIED_DIRECTLY;
    std::string text = std::string(TRIED_BOTH) + DETAIL_JOIN;
    text += g.reflexive ? RELAY_TOLD_ADDRESS : RELAY_NO_ADDRESS;
    if (!g.login)
        return text + DETAIL_JOIN + NO_RELAY_LOGIN;
    static const char* const WAYS[3] = {"UDP", "TCP", "TLS"};
    std::string answered, silent;
    for (int i = 0; i < 3; ++i) {
        if (!g.offered[i])
            continue;
        // With UDP and TCP offered and only TCP taken, answered is "TCP" and silent is "UDP"; the
        // text then names TCP alone.
        std::string& into = g.took[i] ? answered : silent;
        into += (into.empty() ? "" : ", ") + std::string(WAYS[i]);
    }
    // One relay candidate is all libnice keeps: once one way answered, the
    // others were not needed, not refused.
    if (!answered.empty())
        text += DETAIL_JOIN + fillIn(RELAY_TOOK, {answered});
    else if (!silent.empty())
        text += DETAIL_JOIN + fillIn(NO_RELAY_OVER, {silent});
    // When no way was offered both lists are empty, and the text ends with the part about the
    // relay telling the address.
    return text;
}

const std::string& IceLink::pairText() const {
    return backend_ ? backend_->pairText() : NOTHING;
}

bool IceLink::send(const std::uint8_t* data, std::size_t size) {
    return backend_ && backend_->send(data, size);
}

bool IceLink::receive(std::uint8_t* out, std::size_t room, std::size_t& size) {
    // Without a backend this returns false and leaves `out` and `size` untouched.
    return backend_ && backend_->receive(out, room, size);
}
