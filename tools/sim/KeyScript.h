#pragma once
// Key scripts of the match runner: lines "UPDATE KEY down|up"; the key is
// down from update UPDATE on until a later line lifts it. Blank lines and
// lines starting with "#" are ignored.
#include "control/MatchKeys.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KeyScript;

// Reads the key script at `path` (opened the safe way: never a pipe or a
// device, at most SCRIPT_FILE_MAX_BYTES) into `script`. 0 when read; on
// failure prints why to stderr and returns the runner's exit code: 1 for a
// file that cannot be read, 2 for a bad line.
int loadKeyScript(const char* path, KeyScript& script);

class KeyScript {
  public:
    struct Event {
        std::int64_t update;
        int key;
        bool down;
    };

    // Reads a whole script. False on the first bad line: errorLine is its
    // number (from 1) and error says what is wrong with it.
    bool read(std::FILE* in);
    bool parseLine(const std::string& line, int lineNumber);

    // Applies the events of update `update` (updates must be asked in
    // increasing order, starting from 0) and returns the keys that are down.
    const MatchKeys& keysFor(std::int64_t update);

    std::vector<Event> events;
    int errorLine = 0;
    std::string error;

  private:
    std::size_t next_ = 0;
    bool sorted_ = false;
    MatchKeys keys_;
};
