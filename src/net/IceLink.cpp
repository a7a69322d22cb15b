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
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Opens the internet duel module once per process and keeps it open: beside
// the program (the game folder, the release archive), in
// PREFIX/lib/ferrovox/modules beside PREFIX/bin (an installation), or in the build's game folder
// (the tests). Null, and `why` set, when none can be opened.
IceBackendMaker moduleMaker(std::string& why) {
    static IceBackendMaker maker = nullptr;
    static std::string failure;
    if (maker || !failure.empty()) {
        why = failure;
        return maker;
    }
    const std::string here = programFolder();
    std::vector<std::string> places;
    if (!here.empty()) {
        places.push_back(here + "/" + ICE_MODULE_FILE);
        places.push_back(here + "/../lib/ferrovox/modules/" + ICE_MODULE_FILE);
    }
#ifdef FERROVOX_BUILD_MODULE_DIR
    places.push_back(std::string(FERROVOX_BUILD_MODULE_DIR) + "/" + ICE_MODULE_FILE);
#endif
    std::string last = "not found";
    for (const std::string& place : places) {
        if (access(place.c_str(), F_OK) != 0)
            continue;
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* e = dlerror();
            last = e ? e : place;
            continue;
        }
        maker = reinterpret_cast<IceBackendMaker>(dlsym(module, ICE_MODULE_ENTRY));
        if (maker)
            return maker;
        last = place + ": not the internet duel module";
        dlclose(module);
    }
    failure = "the internet duel module " + std::string(ICE_MODULE_FILE) + " cannot be loaded (" +
              last + ")";
    why = failure;
    return nullptr;
}

bool numericAddress(const std::string& text) {
    in6_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 || inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

const std::string NOTHING;

} // namespace

IceLink::~IceLink() {
    delete backend_;
}

bool IceLink::start(bool controlling, const RelayServer& server,
                    const std::vector<std::string>& localAddresses) {
    if (backend_ || state_ != State::Idle) {
        error_ = N_("already started");
        return false;
    }
    state_ = State::Failed;
    for (const std::string& text : localAddresses)
        if (!numericAddress(text)) {
            error_ = fillIn(NetSays::NOT_AN_ADDRESS, {text});
            return false;
        }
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
    backend_->setSeenAddress(seen_);
    return backend_->start(controlling, server, localAddresses);
}

void IceLink::pump() {
    if (backend_)
        backend_->pump();
}

IceLink::State IceLink::state() const {
    return backend_ ? backend_->state() : state_;
}

const std::string& IceLink::error() const {
    return backend_ ? backend_->error() : error_;
}

const std::string& IceLink::localDescription() const {
    return backend_ ? backend_->localDescription() : NOTHING;
}

bool IceLink::setRemoteDescription(const std::string& description, const IceSites& sites) {
    return backend_ && backend_->setRemoteDescription(description, sites);
}

IcePath IceLink::path() const {
    return backend_ ? backend_->path() : IcePath::Direct;
}

std::string IceLink::gatheringSummary() const {
    return backend_ ? backend_->gatheringSummary() : std::string("nothing tried");
}

const std::string& IceLink::pairText() const {
    return backend_ ? backend_->pairText() : NOTHING;
}

bool IceLink::send(const std::uint8_t* data, std::size_t size) {
    return backend_ && backend_->send(data, size);
}

bool IceLink::receive(std::uint8_t* out, std::size_t room, std::size_t& size) {
    return backend_ && backend_->receive(out, room, size);
}
