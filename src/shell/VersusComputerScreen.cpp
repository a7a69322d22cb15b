// The Versus Computer screen: a player alone picks a computer opponent and
// plays it at once. VersusComputer decides; this file reads and writes the
// remembered level in settings.cfg, starts the match and draws.
#include "config/UserSettings.h"
#include "core/Translate.h"
#include "menu/VersusComputer.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

namespace {

static_assert(VersusComputerLayout::level(COMPUTER_PLAYER_COUNT - 1).y + 8 <
                  VersusComputerLayout::BOX.bottom,
              "the last level's line fits the box");

class VersusComputerPainter : public Screen {
  public:
    explicit VersusComputerPainter(GameState& game)
        : game_(game),
          chooser_(game.settings().get().aloneLevel,
                   alonePlayerName(game.players().greenName(), game.players().redName(),
                                   game.players().byName())) {}

    bool open(const ScreenKeys&) override {
        draw();
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const VersusPass pass = chooser_.pass(keys);
        if (pass.leave)
            return ScreenStep::close();
        if (pass.start) {
            remember(pass.match.level);
            matchOpen_ = true;
            return ScreenStep::open(localMatchScreen(
                game_, LocalSides{pass.match.greenName, pass.match.redName, true}));
        }
        if (pass.draw)
            draw();
        return ScreenStep::stay();
    }

    // After the match (or a message band): drawn again.
    void resumed(const ScreenKeys&) override {
        if (matchOpen_)
            chooser_.matchPlayed();
        matchOpen_ = false;
        draw();
    }

  private:
    // The choice is kept at once, before the match.
    void remember(int level) {
        SettingsStore& store = game_.settings();
        if (store.set(VersusComputer::remembering(store.get(), level)))
            return;
        game_.log(LOG_ERROR,
                  store.path() + " cannot be written: the computer level is not remembered");
        game_.canvas().showMessage(tr(VersusComputer::SAVE_FAILED));
    }

    void draw();

    GameState& game_;
    VersusComputer chooser_;
    bool matchOpen_ = false;
};

void VersusComputerPainter::draw() {
    Canvas& canvas = game_.canvas();
    if (!canvas.bitmap())
        return;
    using L = VersusComputerLayout;
    const Palette& c = game_.palette();
    // The panels name the two who would play: the person and the computer
    // highlighted.
    game_.drawBackdrop(chooser_.person(), computerPlayerName(chooser_.selection()));
    canvas.box(L::BOX, c.white, c.grey);
    canvas.write(L::TITLE_PLACE, tr(VersusComputer::TITLE), c.yellow, c.none);
    canvas.write(L::PLAYER_PLACE, VersusComputer::playerLine(chooser_.person()), c.white, c.none);
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level)
        canvas.write(L::level(level), VersusComputer::levelLine(level),
                     level == chooser_.selection() ? c.yellow : c.lightGrey, c.none);
    canvas.footer(tr(VersusComputer::HINT_1), tr(VersusComputer::HINT_2));
    canvas.present();
}

} // namespace

std::unique_ptr<Screen> versusComputerScreen(GameState& game) {
    return std::make_unique<VersusComputerPainter>(game);
}
