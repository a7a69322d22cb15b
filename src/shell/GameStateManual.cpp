// The manual viewer: "readme.txt" of the data folder (or the player's
// language's own, "readme.de.txt"), a page at a time over the menu backdrop.
#include "core/Files.h"
#include "core/Language.h"
#include "core/Translate.h"
#include "manual/ManualText.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Screens.h"
#include "shell/TextOut.h"

#include <allegro.h>

namespace {

class ManualPainter : public Screen {
  public:
    explicit ManualPainter(GameState& game) : game_(game), viewer_(0) {}

    bool open(const ScreenKeys&) override {
        std::string reason;
        // The manual in the game's language; the English one (and what its
        // absence logs) when there is none.
        const std::string own = manualFileName(spokenLanguage());
        if (own != ENGLISH_MANUAL &&
            readManual(game_.dataPath(own).c_str(), lines_) == ManualReadResult::Ok) {
            viewer_ = ManualViewer(static_cast<int>(lines_.size()));
            return true;
        }
        switch (readManual(game_.dataPath(ENGLISH_MANUAL).c_str(), lines_, &reason)) {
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
    return std::make_unique<ManualPainter>(game);
}

void GameState::drawManualPage(const std::vector<std::string>& lines, int top) {
    using L = ManualLayout;
    drawBackdrop();
    canvas_.box(L::BOX, palette().white, palette().grey);
    canvas_.write(L::TITLE_PLACE, tr(L::TITLE), palette().yellow, palette().none);
    const int count = static_cast<int>(lines.size());
    // The lines are written exactly as read: the game's manual fits the box
    // (tests/unit/screens); a longer line someone wrote into readme.txt runs
    // on to the edge of the screen rather than lose its end.
    for (int i = 0; i < MANUAL_PAGE_LINES && top + i < count; ++i) {
        const TextPlace at = L::line(i);
        writeText(canvas_.bitmap(), lines[static_cast<std::size_t>(top + i)], at.x, at.y,
                  palette().white, palette().none);
    }
    canvas_.footer(tr(L::HINT1), tr(L::HINT2));
    canvas_.present();
}
