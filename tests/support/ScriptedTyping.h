#pragma once
// Typing scripted for the screens' tests: the key buffer gives the queued
// entries (ASCII in the low byte, scan code above it) one by one.
#include "core/FieldEdit.h"

#include <deque>
#include <string>

class ScriptedTyping : public KeyBuffer {
  public:
    std::deque<int> waiting;
    int clears = 0;
    void clear() override {
        waiting.clear();
        ++clears;
    }
    bool keyWaiting() override { return !waiting.empty(); }
    int readKey() override {
        const int entry = waiting.front();
        waiting.pop_front();
        return entry;
    }
    void type(const std::string& text) {
        for (char c : text)
            waiting.push_back((30 << 8) | static_cast<unsigned char>(c));
    }
    void scan(int code) { waiting.push_back(code << 8); }
};
