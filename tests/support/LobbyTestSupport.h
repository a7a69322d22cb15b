#pragma once
// The network screen's decisions with the network and the typing scripted:
// a lobby opened with no key down, and the means to press and release keys
// (the lobby's tests, and the screens' text measures walking its stages).
// The games on this network are scripted too: what arrives on the beacon
// port and what this computer broadcasts.
#include "ScriptedTyping.h"
#include "net/NetLobby.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// The beacon port as the tests set it up: a datagram arrives only while the
// port is open (as the kernel drops those for a port nobody holds), and what
// is broadcast is kept, read back.
class ScriptedLan : public LanChannel {
  public:
    struct Datagram {
        std::vector<std::uint8_t> bytes;
        std::uint32_t from = 0;
    };
    bool listenWorks = true;
    std::string listenFailure = "cannot open port 27530 (is it in use?)";
    bool listening = false;
    int listens = 0;
    std::deque<Datagram> arriving;
    std::vector<LanAnnouncement> sent;
    int sentUnreadable = 0; // broadcasts the decoder refuses (a fault)

    // A datagram from `from` arrives (lost when the port is not open).
    void arrive(std::vector<std::uint8_t> bytes, std::uint32_t from) {
        if (listening)
            arriving.push_back({std::move(bytes), from});
    }
    // A host at `from` announces itself.
    void announce(const LanAnnouncement& a, std::uint32_t from) {
        std::vector<std::uint8_t> bytes(LAN_ANNOUNCEMENT_SIZE);
        bytes.resize(encodeLanAnnouncement(a, bytes.data()));
        arrive(std::move(bytes), from);
    }

    bool listen(std::string& error) override {
        ++listens;
        if (!listenWorks) {
            error = listenFailure;
            return false;
        }
        listening = true;
        return true;
    }
    void stopListening() override {
        listening = false;
        arriving.clear();
    }
    bool receive(std::uint8_t* out, std::size_t room, std::size_t& size,
                 std::uint32_t& from) override {
        if (!listening || arriving.empty())
            return false;
        const Datagram& d = arriving.front();
        size = std::min(room, d.bytes.size());
        std::memcpy(out, d.bytes.data(), size);
        from = d.from;
        arriving.pop_front();
        return true;
    }
    bool broadcast(const std::uint8_t* data, std::size_t size) override {
        LanAnnouncement a;
        if (decodeLanAnnouncement(data, size, a) == LanFault::None)
            sent.push_back(a);
        else
            ++sentUnreadable;
        return true;
    }
};

// A host's announcement as another game on the network sends it.
inline LanAnnouncement hostSays(const char* name, const char* arena, int port = 27531,
                                const char* version = GAME_VERSION,
                                std::uint16_t protocol = NET_PROTOCOL_VERSION) {
    LanAnnouncement a = lanAnnouncement(name, arena, port);
    copyNetText(a.version, version, NET_VERSION_LENGTH);
    a.protocol = protocol;
    return a;
}

// Remembers every call; answers as the test sets it up.
class ScriptedNetwork : public LobbyNetwork {
  public:
    std::vector<std::string> calls;
    bool hostWorks = true;
    bool joinWorks = true;
    bool startWorks = true;
    std::string error = "port in use";
    NetLink::State linkState = NetLink::State::Idle;
    std::string linkMessage;
    std::string partner = "Bob";
    std::string code; // the room's code, once the service gave it
    std::string pathFound;
    std::string arena = "canyon.txt";
    std::vector<std::string> hostAddresses = {"192.0.2.5", "10.0.0.2"};

    void pump() override {}
    bool host(int port, const std::string& name, std::string& why) override {
        calls.push_back("host " + std::to_string(port) + " " + name);
        if (!hostWorks) {
            why = error;
            return false;
        }
        linkState = NetLink::State::Listening;
        return true;
    }
    bool join(const std::string& address, int port, const std::string& name,
              std::string& why) override {
        calls.push_back("join " + address + " " + std::to_string(port) + " " + name);
        if (!joinWorks) {
            why = error;
            return false;
        }
        linkState = NetLink::State::Connecting;
        return true;
    }
    bool hostRoom(const std::string& service, const std::string& name, std::string& why) override {
        calls.push_back("host room " + service + " " + name);
        if (!hostWorks) {
            why = error;
            return false;
        }
        linkState = NetLink::State::Listening;
        return true;
    }
    bool joinRoom(const std::string& service, const std::string& typed, const std::string& name,
                  std::string& why) override {
        calls.push_back("join room " + service + " " + typed + " " + name);
        if (!joinWorks) {
            why = error;
            return false;
        }
        linkState = NetLink::State::Connecting;
        return true;
    }
    std::string roomCode() const override { return code; }
    std::string path() const override { return pathFound; }
    void stop() override {
        calls.push_back("stop");
        linkState = NetLink::State::Idle;
    }
    NetLink::State state() const override { return linkState; }
    std::string message() const override { return linkMessage; }
    std::string partnerName() const override { return partner; }
    std::string arenaName() const override { return arena; }
    std::vector<std::string> addresses() const override { return hostAddresses; }
    bool startMatch() override {
        calls.push_back("start");
        if (!startWorks)
            linkMessage = "the guest left";
        return startWorks;
    }
};

using Key = bool ScreenKeys::*;

// A lobby opened with no key down, and the means to press and release keys.
// Each pass is PASS_MS after the one before, as the screen's loop runs them.
struct Lobby {
    static constexpr std::uint64_t PASS_MS = 5;
    explicit Lobby(NetworkStart start = NetworkStart(), std::string green = "Alice",
                   std::string red = "")
        : lobby(start, network, lan, std::move(green), std::move(red)) {
        opened = lobby.open(ScreenKeys{}, typing);
    }
    NetLobby::Pass idle() { return lobby.pass(ScreenKeys{}, typing, clock += PASS_MS); }
    NetLobby::Pass down(Key k) {
        ScreenKeys keys;
        keys.*k = true;
        return lobby.pass(keys, typing, clock += PASS_MS);
    }
    // Idle passes for `ms`; whether any of them would draw.
    bool wait(std::uint64_t ms) {
        bool drew = false;
        for (const std::uint64_t until = clock + ms; clock < until;)
            drew = idle().draw || drew;
        return drew;
    }
    // Down in one pass, up in the next: the second pass's result.
    NetLobby::Pass tap(Key k) {
        down(k);
        return idle();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const LobbyLine& line : lobby.view().lines)
            out.push_back(line.text);
        return out;
    }

    ScriptedNetwork network;
    ScriptedTyping typing;
    ScriptedLan lan;
    std::uint64_t clock = 0;
    NetLobby lobby;
    NetLobby::Pass opened;
};
