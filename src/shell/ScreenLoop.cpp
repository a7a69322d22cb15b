// The screen loop (see ScreenLoop.h).
#include "shell/ScreenLoop.h"

#include "shell/AllegroKeys.h"
#include "shell/GameState.h" // quitFlag, closeButtonHandler

#include <allegro.h>

namespace {
// Puts a screen on top; false when it would not open (it is gone then).
bool push(std::vector<std::unique_ptr<Screen>>& stack, std::unique_ptr<Screen> screen) {
    stack.push_back(std::move(screen));
    if (stack.back()->open(sampleScreenKeys()))
        return true;
    // Dropped without close(), which is owed only to a screen whose open() succeeded.
    stack.pop_back();
    return false;
}

void pop(std::vector<std::unique_ptr<Screen>>& stack) {
    stack.back()->close();
    stack.pop_back();
}
} // namespace

void runScreens(std::vector<std::unique_ptr<Screen>> screens) {
    quitFlag.store(false);
    set_close_button_callback(closeButtonHandler);
    std::vector<std::unique_ptr<Screen>> stack;
    for (std::unique_ptr<Screen>& screen : screens) {
        if (!quitFlag.load() && push(stack, std::move(screen)))
            continue;
        // A refused screen is already off the stack, so the one beneath it is resumed with freshly
        // sampled keys; a refused bottom screen leaves none to resume.
        if (!stack.empty() && !quitFlag.load())
            stack.back()->resumed(sampleScreenKeys());
    }
    while (!stack.empty() && !quitFlag.load()) {
        // Stays valid when push() grows the vector: that moves the unique_ptrs, not the Screen
        // objects they own.
        Screen& top = *stack.back();
        ScreenStep step = top.pass(sampleScreenKeys());
        if (step.kind == ScreenStep::Kind::Open) {
            if (!push(stack, std::move(step.next)) && !quitFlag.load())
                top.resumed(sampleScreenKeys());
        } else if (step.kind == ScreenStep::Kind::Close) {
            pop(stack);
            if (!stack.empty() && !quitFlag.load())
                stack.back()->resumed(sampleScreenKeys());
        }
        // The stack may have changed above, so the pace is that of the screen now on top.
        if (!stack.empty())
            rest(stack.back()->restMilliseconds());
    }
    // Screens are left here only after a quit.
    while (!stack.empty())
        pop(stack);
}
