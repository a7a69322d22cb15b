// The players' screens: scoreboard start-up, saving, Choose Players, Scores.
// The decisions live in ChoosePlayers, ScoresTable and ScoreboardStartup; here
// are the screens the screen loop runs and their drawing.
#include "core/TextGlyphs.h"
#include "core/Translate.h"
#include "players/ChoosePlayers.h"
#include "players/ComputerPlayers.h"
#include "players/ScoreboardStartup.h"
#include "players/ScoresTable.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"
#include "shell/TextOut.h"

#include <allegro.h>

namespace {
// Relative to the working directory; start-up, saving and the Scores reload must all use the same
// path.
const char* const PLAYERS_FILE = "./players.fvs";
} // namespace

void GameState::initScoreboard() {
    if (startScoreboard(roster_.board(), logger_.get(), PLAYERS_FILE, roster_.byName(),
                        roster_.greenName(), roster_.redName(), &startNotice_))
        quitFlag.store(true);
    roster_.byRank() = roster_.board().rankedPlayers();
}

void GameState::saveScoreboard() {
    saveScoreboardReported(roster_.board(), logger_.get(), PLAYERS_FILE,
                           [this](const std::string& text) { canvas_.showMessage(text); });
}

namespace {

class ChoosePlayersPainter : public Screen {
  public:
    explicit ChoosePlayersPainter(GameState& game)
        : game_(game),
          screen_(game.players().board(), game.players().byName(), game.players().greenName(),
                  game.players().redName(), game.logger()) {}

    bool open(const ScreenKeys&) override {
        std::string message;
        // A refused entry leaves its reason in message, which is shown before open returns false.
        if (screen_.enter(message))
            return true;
        game_.canvas().showMessage(message);
        return false;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const ChoosePlayersScreen::Pass pass = screen_.pass(keys, game_.platform().typedKeys());
        for (const std::string& text : pass.messages)
            game_.canvas().showMessage(text);
        if (pass.draw || !pass.messages.empty())
            draw();
        return screen_.leaving() ? ScreenStep::close() : ScreenStep::stay();
    }

    // After a message band: drawn again.
    void resumed(const ScreenKeys&) override { draw(); }

    void close() override {
        // Players may have come or gone: the rank list must not keep a departed one.
        game_.players().byRank() = game_.players().board().rankedPlayers();
        if (screen_.changed())
            game_.saveScoreboard();
    }

  private:
    void draw() {
        game_.drawChoosePlayers(screen_.highlightedName(), screen_.entryCursor(),
                                screen_.entryField(), screen_.removalQuestion());
    }

    GameState& game_;
    ChoosePlayersScreen screen_;
};

class ScoresPainter : public Screen {
  public:
    explicit ScoresPainter(GameState& game) : game_(game), screen_(0) {}

    bool open(const ScreenKeys&) override {
        const bool read = reloadForScores(game_.players().board(), game_.logger(), PLAYERS_FILE,
                                          game_.players().byRank());
        // A fresh read replaces the register: the name list follows it.
        game_.players().byName() = game_.players().board().playersByName();
        if (!read) {
            game_.canvas().showMessage(tr(SCOREBOARD_READ_ERROR_MESSAGE));
            return false;
        }
        screen_ = ScoresScreen(static_cast<int>(game_.players().byRank().size()));
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const ScoresScreen::Pass pass = screen_.pass(keys);
        if (pass.draw)
            game_.drawScores(screen_.offset());
        return pass.leave ? ScreenStep::close() : ScreenStep::stay();
    }

  private:
    GameState& game_;
    ScoresScreen screen_;
};

} // namespace

std::unique_ptr<Screen> choosePlayersScreen(GameState& game) {
    return std::make_unique<ChoosePlayersPainter>(game);
}

std::unique_ptr<Screen> scoresScreen(GameState& game) {
    return std::make_unique<ScoresPainter>(game);
}

void GameState::drawChoosePlayers(const std::string& highlightedName, int entryCursor,
                                  const std::string& entryField, const std::string& question) {
    using L = ChoosePlayersLayout;
    const bool registering = entryCursor != -1;
    drawBackdrop();
    canvas_.box(L::BOX, palette().white, palette().grey);
    canvas_.write(L::TITLE_PLACE, tr(L::TITLE), palette().yellow, palette().none);
    if (!registering) {
        canvas_.write(L::ENTRY, tr(L::REGISTER), palette().lightGrey, palette().none);
    } else {
        // The field, and the character under the cursor in yellow on a dark
        // plate; the plate goes first, so the letters beside it keep every
        // pixel of theirs (their outlines are as dark as the plate).
        const int fieldChars = static_cast<int>(entryField.size());
        const int fieldX = L::fieldLeft(fieldChars);
        auto character = [&](int i, int ink, int plate) {
            const char one[2] = {entryField[static_cast<std::size_t>(i)], '\0'};
            writeText(canvas_.bitmap(), one, fieldX + GLYPH_SIZE * i, L::ENTRY.y, ink, plate);
        };
        if (entryCursor >= 0 && entryCursor < fieldChars)
            character(entryCursor, palette().yellow, palette().black);
        for (int i = 0; i < fieldChars; ++i)
            if (i != entryCursor)
                character(i, palette().lightGrey, palette().none);
        const char* label = tr(L::NAME_LABEL);
        canvas_.write(L::nameLabel(fieldChars, glyphCount(label)), label, palette().lightGrey,
                      palette().none);
    }
    const ListWindow window = choosePlayersWindow(roster_.byName(), highlightedName);
    for (int k = 0; k < window.count; ++k) {
        const std::string& name =
            roster_.byName()[static_cast<std::size_t>(window.first + k)]->name;
        int background = palette().none;
        switch (choosePlayersRowBackground(name, roster_.greenName(), roster_.redName(),
                                           highlightedName, registering)) {
        // The tanks' rows in the tanks' own colours (the colour-safe ones
        // when chosen).
        case RowBackground::Green:
            background = palette().greenTank;
            break;
        case RowBackground::Red:
            background = palette().redTank;
            break;
        case RowBackground::White:
            background = palette().white;
            break;
        case RowBackground::None:
            break;
        }
        // The computer opponents' rows are written in their own colour; on
        // a tank's row the text takes the ink that reads on its colour
        // (black, or white on a dark one).
        const int ink = background != palette().none ? palette().black
                        : isComputerPlayerName(name) ? palette().lilac
                                                     : palette().lightGrey;
        canvas_.write(L::row(k), name, ink, background);
    }
    if (registering)
        canvas_.footer(tr(L::ENTRY_HINT1), tr(L::ENTRY_HINT2));
    else
        canvas_.footer(tr(L::HINT1), tr(L::HINT2));
    if (!question.empty())
        canvas_.messageBand(question);
    canvas_.present();
}

void GameState::drawScores(int offset) {
    using L = ScoresLayout;
    drawBackdrop();
    canvas_.box(L::BOX, palette().white, palette().grey);
    canvas_.write(L::TITLE_PLACE, tr(L::TITLE), palette().yellow, palette().none);
    canvas_.write(L::HEADER_PLACE, tr(L::HEADER), palette().yellow, palette().none);
    const int count = static_cast<int>(roster_.byRank().size());
    const int rows = scoresRowsShown(count, offset);
    for (int k = 0; k < rows; ++k) {
        const PlayerRecord& record = *roster_.byRank()[static_cast<std::size_t>(offset + k)];
        canvas_.write(L::row(k), formatScoreRow(offset + k + 1, record), palette().white,
                      palette().none);
    }
    canvas_.footer(tr(L::HINT1), tr(L::HINT2));
    canvas_.present();
}
