#pragma once
// The match loop's catch-up limit. The loop runs every logic update that fell
// due, then draws one frame. When updates fall due faster than the machine can
// run them, that batch would never end: no frame would be drawn and the close
// button never seen. So a batch that has run for more than a quarter of a
// second of real time is cut short: the frame is drawn and the updates still
// due are dropped. Ordinary batches take microseconds, even the long ones
// after the machine stalled, so they are never cut.
#include <cstdint>

constexpr std::int64_t CATCH_UP_LIMIT_MICROSECONDS = 250000;

class CatchUpLimit {
  public:
    // A match starts: nothing has been dropped yet.
    void startMatch() { dropped_ = false; }
    // A batch of due updates starts at this clock reading (microseconds).
    void startBatch(std::int64_t nowMicroseconds) { batchStart_ = nowMicroseconds; }

    struct Verdict {
        bool stop = false;    // draw the frame now and drop the updates still due
        bool logDrop = false; // the first drop of this match: say so in the log
    };
    // After each update of the batch, with the clock reading then.
    Verdict afterUpdate(std::int64_t nowMicroseconds) {
        Verdict verdict;
        if (nowMicroseconds - batchStart_ <= CATCH_UP_LIMIT_MICROSECONDS)
            return verdict;
        verdict.stop = true;
        verdict.logDrop = !dropped_;
        dropped_ = true;
        return verdict;
    }

  private:
    std::int64_t batchStart_ = 0;
    bool dropped_ = false;
};
