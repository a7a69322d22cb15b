// The manual viewer: "readme.txt" of the data folder, a page at a time over the menu backdrop.
#include "core/Files.h"
#include "manual/ManualText.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

namespace {

class ManualScreen : public Screen {
  public:
    explicit ManualScreen(GameState& game) : game_(game), viewer_(0) {}

    bool open(const ScreenKeys&) override {
        std::string reason;
        switch (readManual(game_.dataPath("readme.txt").c_str(), lines_, &reason)) {
        case ManualReadResult::CannotOpen:
            game_.log(LOG_ERROR, "error reading \"readme.txt\"!");
            if (!isMissingReason(reason))
                game_.log(LOG_MSG, "\"readme.txt\": " + reason);
            return false;
        case ManualReadResult::NoLines:
            game_.log(LOG_ERROR, "error reading \"readme.txt\" (no lines?)!");
            return false;
        case ManualReadResult::Ok:
            break;
        }
        viewer_ = ManualViewer(static_cast<int>(lines_.size()));
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const ManualViewer::Pass pass = viewer_.pass(keys);
        if (pass.draw)
            game_.drawManualPage(lines_, viewer_.top());
        return pass.leave ? ScreenStep::close() : ScreenStep::stay();
    }

  private:
    GameState& game_;
    std::vector<std::string> lines_;
    ManualViewer viewer_;
};

} // namespace

std::unique_ptr<Screen> manualScreen(GameState& game) {
    return std::make_unique<ManualScreen>(game);
}

void GameState::drawManualPage(const std::vector<std::string>& lines, int top) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    canvas_.box(w / 2, h / 2, 330, 240, palette().white, palette().grey);
    textout_centre_ex(canvas_.bitmap(), font, "--- FERROVOX MANUAL ---", w / 2, h / 2 - 236,
                      palette().yellow, palette().none);
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < MANUAL_PAGE_LINES && top + i < count; ++i)
        textout_ex(canvas_.bitmap(), font, lines[static_cast<std::size_t>(top + i)].c_str(),
                   w / 2 - 325, h / 2 - 216 + 10 * i, palette().white, palette().none);
    canvas_.footer(
        "(use up/down cursor keys and page up/page down and home/end to scroll the text)",
        "(use escape key to go back to main menu)");
    canvas_.present();
}
