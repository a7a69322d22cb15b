// The players' screens: scoreboard start-up, saving, Choose Players, Scores.
// The decisions live in ChoosePlayers, ScoresTable and ScoreboardStartup; here
// are the keyboard, the waiting and the drawing.
#include "players/ChoosePlayers.h"
#include "players/ComputerPlayers.h"
#include "players/ScoreboardStartup.h"
#include "players/ScoresTable.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"

#include <allegro.h>

namespace {
const char* const PLAYERS_FILE = "./players.fvs";

static_assert(ENTRY_SCAN_BACKSPACE == KEY_BACKSPACE && ENTRY_SCAN_DEL == KEY_DEL &&
                  ENTRY_SCAN_HOME == KEY_HOME && ENTRY_SCAN_END == KEY_END &&
                  ENTRY_SCAN_LEFT == KEY_LEFT && ENTRY_SCAN_RIGHT == KEY_RIGHT &&
                  ENTRY_SCAN_ENTER == KEY_ENTER && ENTRY_SCAN_ENTER_PAD == KEY_ENTER_PAD,
              "the name entry's scan codes are the library's");

class AllegroKeyBuffer : public KeyBuffer {
  public:
    void clear() override { clear_keybuf(); }
    bool keyWaiting() override { return keypressed() != 0; }
    int readKey() override { return readkey(); }
};
} // namespace

void GameState::initScoreboard() {
    if (startScoreboard(scoreboard, logger.get(), PLAYERS_FILE, playersByName, greenPlayerName,
                        redPlayerName, &startNotice))
        quitFlag.store(true);
    playersByRank = scoreboard.rankedPlayers();
}

void GameState::saveScoreboard() {
    saveScoreboardReported(scoreboard, logger.get(), PLAYERS_FILE,
                           [this](const std::string& text) { showMessage(text); });
}

void GameState::choosePlayers() {
    ChoosePlayersScreen screen(scoreboard, playersByName, greenPlayerName, redPlayerName,
                               logger.get());
    std::string message;
    if (!screen.enter(message)) {
        showMessage(message);
        return;
    }
    if (quitFlag.load())
        return;
    AllegroKeyBuffer buffer;
    for (;;) {
        ChoosePlayersScreen::Pass pass = screen.pass(sampleScreenKeys(), buffer);
        for (const std::string& text : pass.messages)
            showMessage(text);
        if (pass.draw || !pass.messages.empty())
            drawChoosePlayers(screen.highlightedName(), screen.entryCursor(), screen.entryField(),
                              screen.removalQuestion());
        rest(10);
        if (screen.leaving() || quitFlag.load())
            break;
    }
    // Players may have come or gone: the rank list must not keep a departed one.
    playersByRank = scoreboard.rankedPlayers();
    if (screen.changed())
        saveScoreboard();
}

void GameState::drawChoosePlayers(const std::string& highlightedName, int entryCursor,
                                  const std::string& entryField, const std::string& question) {
    const int w = screenWidth();
    const int h = screenHeight();
    const bool registering = entryCursor != -1;
    drawBackdrop();
    drawBox(w / 2, h / 2, 160, 70, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, "--- CHOOSE PLAYERS ---", w / 2, h / 2 - 66, colorYellow,
                      colorNone);
    if (!registering) {
        textout_centre_ex(backbuffer, font, "- register new player -", w / 2, h / 2 - 46,
                          colorBlack, colorNone);
    } else {
        const int fieldWidth = text_length(font, entryField.c_str());
        const int fieldX = w / 2 - fieldWidth / 2;
        for (int i = 0; i < static_cast<int>(entryField.size()); ++i) {
            const char one[2] = {entryField[static_cast<std::size_t>(i)], '\0'};
            textout_ex(backbuffer, font, one, fieldX + 8 * i, h / 2 - 46, colorBlack,
                       i == entryCursor ? colorWhite : colorNone);
        }
        textout_ex(backbuffer, font, "Name:", fieldX - text_length(font, "Name:"), h / 2 - 46,
                   colorBlack, colorNone);
    }
    const ListWindow window = choosePlayersWindow(playersByName, highlightedName);
    for (int k = 0; k < window.count; ++k) {
        const std::string& name = playersByName[static_cast<std::size_t>(window.first + k)]->name;
        int background = colorNone;
        switch (choosePlayersRowBackground(name, greenPlayerName, redPlayerName, highlightedName,
                                           registering)) {
        case RowBackground::Green:
            background = colorGreen;
            break;
        case RowBackground::Red:
            background = colorRed;
            break;
        case RowBackground::White:
            background = colorWhite;
            break;
        case RowBackground::None:
            break;
        }
        // The computer opponents' rows are written in their own colour.
        const int ink = isComputerPlayerName(name) ? colorPurple : colorBlack;
        textout_centre_ex(backbuffer, font, name.c_str(), w / 2, h / 2 - 36 + 10 * k, ink,
                          background);
    }
    if (registering)
        drawFooter("(enter new player name(max 16 chars) and confirm with enter)",
                   "(press escape or cursor up/down to cancel entry)");
    else
        drawFooter("(use up/down cursor keys to navigate through players, escape to go back, del "
                   "to remove player)",
                   "(use left/right cursor keys to assign highlighted player to green/red tank)");
    if (!question.empty())
        drawMessageBand(question);
    presentBackbuffer();
}

void GameState::viewScores() {
    const bool read = reloadForScores(scoreboard, logger.get(), PLAYERS_FILE, playersByRank);
    // A fresh read replaces the register: the name list follows it.
    playersByName = scoreboard.playersByName();
    if (!read) {
        showMessage(SCOREBOARD_READ_ERROR_MESSAGE);
        return;
    }
    if (quitFlag.load())
        return;
    ScoresScreen screen(static_cast<int>(playersByRank.size()));
    for (;;) {
        ScoresScreen::Pass pass = screen.pass(sampleScreenKeys());
        if (pass.draw)
            drawScores(screen.offset());
        rest(10);
        if (pass.leave || quitFlag.load())
            break;
    }
}

void GameState::drawScores(int offset) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    drawBox(w / 2, h / 2, 320, 70, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, "--- SCORES ---", w / 2, h / 2 - 66, colorYellow,
                      colorNone);
    textout_centre_ex(
        backbuffer, font,
        "Rank     Name              Games-Won      Flawless-Victories    Games-Played", w / 2,
        h / 2 - 46, colorYellow, colorNone);
    const int count = static_cast<int>(playersByRank.size());
    const int rows = scoresRowsShown(count, offset);
    for (int k = 0; k < rows; ++k) {
        const PlayerRecord& record = *playersByRank[static_cast<std::size_t>(offset + k)];
        const std::string row = formatScoreRow(offset + k + 1, record);
        textout_centre_ex(backbuffer, font, row.c_str(), w / 2, h / 2 - 36 + 10 * k, colorWhite,
                          colorNone);
    }
    drawFooter("(use up and down cursor keys and page up/page down to scroll through positions)",
               "(use escape key to go back to main menu)");
    presentBackbuffer();
}
