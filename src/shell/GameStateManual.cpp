// The manual viewer: "readme.txt" of the data folder, a page at a time over the menu backdrop.
#include "core/Files.h"
#include "manual/ManualText.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"

#include <allegro.h>

void GameState::viewManual() {
    std::vector<std::string> lines;
    std::string reason;
    switch (readManual(dataPath("readme.txt").c_str(), lines, &reason)) {
    case ManualReadResult::CannotOpen:
        log(LOG_ERROR, "error reading \"readme.txt\"!");
        if (!isMissingReason(reason))
            log(LOG_MSG, "\"readme.txt\": " + reason);
        return;
    case ManualReadResult::NoLines:
        log(LOG_ERROR, "error reading \"readme.txt\" (no lines?)!");
        return;
    case ManualReadResult::Ok:
        break;
    }
    if (quitFlag.load())
        return;
    ManualViewer viewer(static_cast<int>(lines.size()));
    for (;;) {
        ManualViewer::Pass pass = viewer.pass(sampleScreenKeys());
        if (pass.draw)
            drawManualPage(lines, viewer.top());
        rest(10);
        if (pass.leave || quitFlag.load())
            break;
    }
}

void GameState::drawManualPage(const std::vector<std::string>& lines, int top) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    drawBox(w / 2, h / 2, 330, 240, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, "--- FERROVOX MANUAL ---", w / 2, h / 2 - 236, colorYellow,
                      colorNone);
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < MANUAL_PAGE_LINES && top + i < count; ++i)
        textout_ex(backbuffer, font, lines[static_cast<std::size_t>(top + i)].c_str(), w / 2 - 325,
                   h / 2 - 216 + 10 * i, colorWhite, colorNone);
    drawFooter("(use up/down cursor keys and page up/page down and home/end to scroll the text)",
               "(use escape key to go back to main menu)");
    presentBackbuffer();
}
