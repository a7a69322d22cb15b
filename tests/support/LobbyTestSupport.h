#pragma once
// The network screen's decisions with the network and the typing scripted:
// a lobby opened with no key down, and the means to press and release keys
// (the lobby's tests, and the screens' text measures walking its stages).
#include "ScriptedTyping.h"
#include "net/NetLobby.h"

#include <deque>
#include <string>
#include <vector>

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
struct Lobby {
    explicit Lobby(NetworkStart start = NetworkStart(), std::string green = "Alice",
                   std::string red = "")
        : lobby(start, network, std::move(green), std::move(red)) {
        opened = lobby.open(ScreenKeys{}, typing);
    }
    NetLobby::Pass idle() { return lobby.pass(ScreenKeys{}, typing); }
    NetLobby::Pass down(Key k) {
        ScreenKeys keys;
        keys.*k = true;
        return lobby.pass(keys, typing);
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
    NetLobby lobby;
    NetLobby::Pass opened;
};
