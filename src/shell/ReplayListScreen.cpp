// The Replays screen: the list of recorded matches, newest first (the
// decisions are ReplayBrowser's), its drawing, and the playback of the one
// chosen (replayScreen, GameStateReplays.cpp).
#include "core/Translate.h"
#include "replay/ReplayBrowser.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

namespace {

// Hands the keys to a ReplayBrowser and acts on what each pass answers, with leaving taken before
// playing and playing before drawing. A recording that can be read opens its playback over this
// screen, and the browser hears of the keys again on the return. The picture comes from
// GameState::drawReplayList, which is given the browser's lists and positions and decides only
// which rows fit.
class ReplayListPainter : public Screen {
  public:
    explicit ReplayListPainter(GameState& game) : game_(game), browser_(game.replaysFolder()) {}

    bool open(const ScreenKeys& keys) override {
        browser_.open(keys);
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const ReplayBrowser::Pass pass = browser_.pass(keys);
        if (pass.leave)
            return ScreenStep::close();
        if (pass.play) {
            Replay replay;
            std::string message;
            std::string logLine;
            // The message and the log line are used only when the choice fails; the list then
            // stays open, and this pass draws nothing.
            if (browser_.choose(replay, message, logLine))
                return ScreenStep::open(replayScreen(game_, replay));
            game_.log(LOG_ERROR, logLine);
            game_.holdReplayMessage(message);
            return ScreenStep::stay();
        }
        if (pass.draw)
            game_.drawReplayList(browser_.files(), browser_.lines(), browser_.selected(),
                                 browser_.top());
        return ScreenStep::stay();
    }

    // The playback or a message band had the keys.
    void resumed(const ScreenKeys& keys) override { browser_.returned(keys); }

  private:
    GameState& game_;
    ReplayBrowser browser_;
};

} // namespace

std::unique_ptr<Screen> replayListScreen(GameState& game) {
    return std::make_unique<ReplayListPainter>(game);
}

void GameState::drawReplayList(const std::vector<std::string>& files,
                               const std::vector<std::string>& lines, int selected, int top) {
    using L = ReplaysLayout;
    drawBackdrop();
    canvas_.box(L::BOX, palette().white, palette().grey);
    canvas_.write(L::TITLE_PLACE, tr(L::TITLE), palette().yellow, palette().none);
    if (files.empty())
        canvas_.write(L::EMPTY_PLACE, tr(L::EMPTY), palette().white, palette().none);
    const int count = static_cast<int>(lines.size());
    for (int row = 0; row < REPLAY_LIST_ROWS && top + row < count; ++row) {
        const int i = top + row;
        canvas_.write(L::row(row), lines[static_cast<std::size_t>(i)],
                      i == selected ? palette().yellow : palette().lightGrey, palette().none);
    }
    canvas_.footer(tr(L::HINT1), tr(L::HINT2));
    canvas_.present();
}
