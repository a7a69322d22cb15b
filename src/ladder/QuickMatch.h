#pragma once
// Quick match: players waiting for an opponent are paired by closeness of
// rating, and the window of ratings a player accepts widens the longer it
// waits, so that whoever waits 30 seconds while anyone else waits is paired.
// A fixed table; no clock of its own (times are handed in).
#include <cstdint>
#include <vector>

struct QuickMatchSettings {
    double startWindow = 100.0;          // rating points accepted at once
    double widenPerSecond = 25.0;        // and this many more for every second waited
    std::uint64_t anyoneAfterMs = 30000; // from then on anyone will do
    std::uint32_t capacity = 4096;       // players waiting at most
};

struct QuickMatchPair {
    std::uint64_t a = 0, b = 0; // the players' ids; a waited longer
};

class QuickMatchQueue {
  public:
    explicit QuickMatchQueue(const QuickMatchSettings& settings = {});
    // False when the queue is full or the id already waits.
    bool add(std::uint64_t id, double rating, std::uint64_t nowMs);
    bool remove(std::uint64_t id);
    bool waiting(std::uint64_t id) const;
    std::size_t size() const { return entries_.size(); }
    // The rating window of a player who has waited this long.
    double window(std::uint64_t waitedMs) const;
    // Pairs whoever can be paired now, the longest waiting first, each with
    // the closest rating inside the wider of the two windows; the pairs
    // leave the queue.
    std::vector<QuickMatchPair> pair(std::uint64_t nowMs);

  private:
    struct Entry {
        std::uint64_t id;
        double rating;
        std::uint64_t since;
    };
    QuickMatchSettings settings_;
    std::vector<Entry> entries_; // in the order they came
};
