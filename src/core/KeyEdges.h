#pragma once
// The keys of the menu screens as sampled once per pass, and the edges between
// two passes: a key is pressed in a pass when it was up in the previous sample
// and is down now, released when it was down and is up now. Every screen reads
// its presses and releases here; the shell samples the keys in one place.

struct ScreenKeys {
    bool esc = false;
    bool enter = false;
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool pgUp = false;
    bool pgDn = false;
    bool home = false;
    bool end = false;
    bool del = false;
    bool space = false;
};

class KeyEdges {
  public:
    using Key = bool ScreenKeys::*;

    // Takes this pass's sample; the sample before it becomes the previous one.
    void sample(const ScreenKeys& now) {
        previous_ = now_;
        now_ = now;
    }
    bool pressed(Key k) const { return !(previous_.*k) && now_.*k; }
    bool released(Key k) const { return previous_.*k && !(now_.*k); }
    bool down(Key k) const { return now_.*k; }
    const ScreenKeys& now() const { return now_; }

    // The key counts as up in the previous sample for the rest of this pass:
    // a release that already acted cannot act a second time.
    void countAsUpBefore(Key k) { previous_.*k = false; }
    // Every key counts as up in both samples (another screen had the keys).
    void reset() {
        previous_ = ScreenKeys{};
        now_ = ScreenKeys{};
    }

  private:
    ScreenKeys previous_;
    ScreenKeys now_;
};
