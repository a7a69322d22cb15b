// The screen loop (see ScreenLoop.h) and the message band it holds.
#include "shell/ScreenLoop.h"

#include "core/ResourceIds.h"
#include "match/SoundOutput.h"
#include "shell/Canvas.h"
#include "shell/Platform.h"

std::atomic<bool> quitFlag{false};

void closeButtonHandler() {
    quitFlag.store(true);
}

namespace {

// A message band over the picture, held for its time or until its key.
class HeldBandPainter : public Screen {
  public:
    HeldBandPainter(Platform& platform, Canvas& canvas, HeldBand band)
        : platform_(platform), canvas_(canvas), band_(std::move(band)) {}

    bool open(const ScreenKeys& keys) override {
        endUs_ =
            platform_.nowMicroseconds() +
            static_cast<std::uint64_t>(band_.milliseconds > 0 ? band_.milliseconds : 0) * 1000u;
        keys_.sample(keys);
        if (band_.until == HeldBand::Until::TypedKey)
            platform_.typedKeys().clear();
        if (canvas_.bitmap()) {
            canvas_.messageBand(band_.text);
            canvas_.presentBand();
        }
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        keys_.sample(keys);
        const bool over = platform_.nowMicroseconds() >= endUs_;
        switch (band_.until) {
        case HeldBand::Until::Time:
            break;
        case HeldBand::Until::TypedKey:
            if (platform_.typedKeys().keyWaiting())
                return ScreenStep::close();
            break;
        case HeldBand::Until::EscEnterOrSpace:
            if (keys_.released(&ScreenKeys::esc) || keys_.released(&ScreenKeys::enter) ||
                keys_.released(&ScreenKeys::space))
                return ScreenStep::close();
            break;
        }
        return over ? ScreenStep::close() : ScreenStep::stay();
    }

    // A band held for its time is one wait; one that waits for a key looks
    // for it every 10 ms.
    ScreenWait wait() const override {
        if (band_.until == HeldBand::Until::Time)
            return ScreenWait::untilTime(endUs_);
        return ScreenWait::milliseconds(10);
    }

  private:
    Platform& platform_;
    Canvas& canvas_;
    HeldBand band_;
    KeyEdges keys_;
    std::uint64_t endUs_ = 0;
};

class ScreenStack {
  public:
    ScreenStack(Platform& platform, Canvas& canvas) : platform_(platform), canvas_(canvas) {}
    ~ScreenStack() {
        while (!screens_.empty())
            pop();
        bandOpen_ = false;
    }

    bool empty() const { return screens_.empty(); }
    Screen& top() { return *screens_.back(); }

    // Puts a screen on top; false when it would not open (it is gone then).
    bool push(std::unique_ptr<Screen> screen) {
        screens_.push_back(std::move(screen));
        if (screens_.back()->open(platform_.screenKeys()))
            return true;
        screens_.pop_back();
        return false;
    }

    void pop() {
        screens_.back()->close();
        screens_.pop_back();
        bandOpen_ = false; // a band is always the top screen
    }

    // The next held band goes on top when none is showing: true when one did.
    bool holdNextBand() {
        HeldBand band;
        if (bandOpen_ || quitFlag.load() || !canvas_.takeHeld(band))
            return false;
        bandOpen_ = push(std::make_unique<HeldBandPainter>(platform_, canvas_, std::move(band)));
        return bandOpen_;
    }
    bool bandWaiting() const { return !bandOpen_ && canvas_.holding(); }

    // A screen a pass opened: on top at once, or once the bands that pass
    // held have been shown.
    void open(std::unique_ptr<Screen> screen) {
        opening_ = std::move(screen);
        openWhenClear();
    }
    // True when a screen waiting for the bands went on top (or would not open).
    bool openWhenClear() {
        if (!opening_ || bandOpen_ || canvas_.holding())
            return false;
        if (!push(std::move(opening_)))
            uncovered();
        opening_.reset();
        return true;
    }

    // The top screen is on top again: resumed once no band is left to show
    // and no screen waits to go over it.
    void uncovered() {
        if (!screens_.empty() && !quitFlag.load() && !canvas_.holding() && !opening_)
            top().resumed(platform_.screenKeys());
    }

  private:
    Platform& platform_;
    Canvas& canvas_;
    std::vector<std::unique_ptr<Screen>> screens_;
    std::unique_ptr<Screen> opening_;
    bool bandOpen_ = false;
};

} // namespace

void runScreens(Platform& platform, Canvas& canvas, std::vector<std::unique_ptr<Screen>> screens) {
    ScreenStack stack(platform, canvas);
    for (std::unique_ptr<Screen>& screen : screens) {
        if (!quitFlag.load() && stack.push(std::move(screen)))
            continue;
        stack.uncovered();
    }
    // The menus answer: a click when a cursor or page key goes down, a rising
    // chime when ENTER is let go, a falling one when ESC is; counted afresh
    // whenever another screen is on top.
    KeyEdges menuKeys;
    const Screen* keysOf = nullptr;
    while (!quitFlag.load()) {
        if (stack.holdNextBand() || stack.openWhenClear())
            continue;
        if (stack.empty())
            break;
        Screen& top = stack.top();
        const ScreenKeys keys = platform.screenKeys();
        if (&top != keysOf) {
            menuKeys.reset();
            menuKeys.sample(keys);
            keysOf = &top;
        }
        menuKeys.sample(keys);
        if (top.menuSounds()) {
            using K = ScreenKeys;
            int sound = -1;
            for (KeyEdges::Key k :
                 {&K::up, &K::down, &K::left, &K::right, &K::pgUp, &K::pgDn, &K::home, &K::end})
                if (menuKeys.pressed(k))
                    sound = SFX_MENU_MOVE;
            if (menuKeys.released(&K::enter))
                sound = SFX_MENU_CHOOSE;
            if (menuKeys.released(&K::esc))
                sound = SFX_MENU_BACK;
            if (sound >= 0)
                platform.sound().play(sound, 160, 128, 1000, false);
        }
        ScreenStep step = top.pass(keys);
        if (step.kind == ScreenStep::Kind::Open) {
            stack.open(std::move(step.next));
        } else if (step.kind == ScreenStep::Kind::Close) {
            stack.pop();
            stack.uncovered();
        }
        if (stack.empty() || stack.bandWaiting() || quitFlag.load())
            continue;
        const std::uint64_t now = platform.nowMicroseconds();
        platform.waitUntil(stack.top().wait().endUs(now));
    }
    // Bands still waiting when the game quits are not shown.
    if (quitFlag.load())
        canvas.dropHeld();
}
