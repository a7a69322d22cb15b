#pragma once
// What the internet duel module (ferrovox-internet.so, built from
// src/net/nice/) gives the game: one ICE path with libnice behind the calls
// IceLink forwards. The game opens the module with dlopen when an internet
// duel starts, so libnice, GLib, GnuTLS and the rest are loaded only then.
#include "net/IceLink.h"

class IceBackend {
  public:
    virtual ~IceBackend() = default;
    virtual bool start(bool controlling, const RelayServer& server,
                       const std::vector<std::string>& localAddresses, std::uint64_t now) = 0;
    virtual void pump(std::uint64_t now) = 0;
    virtual void close(std::uint64_t now) = 0;
    virtual bool closed() const = 0;
    virtual IceState state() const = 0;
    // Why it failed: error() for IceFault::Other; the others' messages
    // IceLink makes (from gathering()), in the game, with the game's words.
    virtual IceFault fault() const = 0;
    virtual const std::string& error() const = 0;
    virtual const std::string& localDescription() const = 0;
    virtual void setSeenAddress(const std::string& address) = 0;
    virtual bool setRemoteDescription(const std::string& description, const IceSites& sites) = 0;
    virtual IcePath path() const = 0;
    virtual IceGathering gathering() const = 0;
    virtual const std::string& pairText() const = 0;
    virtual bool send(const std::uint8_t* data, std::size_t size) = 0;
    virtual bool receive(std::uint8_t* out, std::size_t room, std::size_t& size) = 0;
};

// The module's file and its one entry point, which makes a new path.
constexpr const char* ICE_MODULE_FILE = "ferrovox-internet.so";
constexpr const char* ICE_MODULE_ENTRY = "ferrovoxCreateIceBackend";
using IceBackendMaker = IceBackend* (*)();
