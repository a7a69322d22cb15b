#pragma once
// The Online screen's decisions with the ladder scripted: a connection that
// remembers every request and hands on the answers a test queues, and a
// lobby opened with no key down on a clock the test moves (the lobby's
// tests, and the screens' text measures walking its stages).
#include "ScriptedTyping.h"
#include "ladder/OnlineLobby.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedLadder : public LadderLine {
  public:
    std::vector<LadderMessage> sent;
    std::deque<LadderMessage> answers;
    bool isReady = true;
    bool isConnected = true;
    std::string why;

    bool request(const LadderMessage& m) override {
        if (!isReady || !isConnected)
            return false;
        sent.push_back(m);
        return true;
    }
    void pump() override {}
    bool next(LadderMessage& out) override {
        if (answers.empty())
            return false;
        out = answers.front();
        answers.pop_front();
        return true;
    }
    bool ready() const override { return isReady && isConnected; }
    bool connected() const override { return isConnected; }
    const std::string& error() const override { return why; }

    // The types of the requests sent, in order.
    std::vector<int> types() const {
        std::vector<int> out;
        for (const LadderMessage& m : sent)
            out.push_back(m.type);
        return out;
    }
    void answer(LadderMessage m) { answers.push_back(std::move(m)); }
};

struct Online {
    ScriptedLadder ladder;
    ScriptedTyping typing;
    OnlineLobby lobby;
    ScreenKeys keys;
    std::uint64_t nowMs = 1000;

    Online(const std::string& server, const std::string& name) : lobby(ladder, server, name) {
        lobby.open(keys, nowMs);
    }
    OnlineLobby::Pass idle(std::uint64_t ms = 10) {
        nowMs += ms;
        return lobby.pass(keys, typing, nowMs);
    }
    // Down in one pass, up in the next: what the second pass did.
    OnlineLobby::Pass tap(bool ScreenKeys::*key) {
        keys.*key = true;
        OnlineLobby::Pass first = idle();
        keys.*key = false;
        OnlineLobby::Pass second = idle();
        second.play = second.play || first.play;
        second.watch = second.watch || first.watch;
        if (second.code.empty())
            second.code = first.code;
        return second;
    }
    // The account the ladder gives a new player.
    static LadderMessage account(const std::string& name, std::int32_t tenths = 15000,
                                 std::uint32_t matches = 0) {
        LadderMessage a;
        a.type = LADDER_ACCOUNT;
        a.name = name;
        a.rating = tenths;
        a.deviation = 3500;
        a.matches = matches;
        a.flag = matches < 10 ? 1 : 0;
        return a;
    }
};
