#pragma once
// The Versus Computer screen's decisions: a player alone picks one of the
// four computer opponents and starts a match against it in one step. The
// level last started is preselected (settings.cfg's alone.level); UP/DOWN and
// LEFT/RIGHT move the choice when they go down, wrapping round; ENTER
// released starts the match, ESC released goes back to the main menu. The
// person drives the green tank, the computer the red one; the players'
// assignment on Choose Players is left as it is.
#include "config/UserSettings.h"
#include "core/KeyEdges.h"
#include "core/Translate.h"
#include "players/ComputerPlayers.h"
#include "screens/ScreenLayout.h"

#include <string>
#include <vector>

static_assert(ALONE_LEVEL_COUNT == COMPUTER_PLAYER_COUNT,
              "settings.cfg names a level for every computer opponent");

// The match ENTER starts.
struct VersusStart {
    int level = -1;        // the computer's level, 0..3
    std::string greenName; // the person
    std::string redName;   // the computer's player name
};

struct VersusPass {
    bool draw = false;  // the choice moved: draw the screen again
    bool start = false; // play `match` now (after saving `level` in settings.cfg)
    bool leave = false; // back to the main menu
    VersusStart match;
};

class VersusComputer {
  public:
    // The screen's texts and the boxes they are drawn in, in pixels of the
    // 8-pixel font. The box is centred on the screen; every line starts
    // TEXT_MARGIN inside it.
    static constexpr int BOX_RX = VersusComputerLayout::BOX_RX;
    static constexpr int BOX_RY = VersusComputerLayout::BOX_RY;
    static constexpr int TEXT_MARGIN = VersusComputerLayout::TEXT_MARGIN;
    static constexpr int LINE_CHARS = (2 * BOX_RX - 2 * TEXT_MARGIN) / 8;
    // The footer box is 760 pixels wide; its hints are centred in it.
    static constexpr int FOOTER_CHARS = (760 - 8) / 8;
    // The message band spans the 800 pixels of the picture.
    static constexpr int MESSAGE_CHARS = 800 / 8;

    // (Shown through tr().)
    static constexpr const char* TITLE = N_("--- VERSUS COMPUTER ---");
    static constexpr const char* HINT_1 =
        N_("(up/down choose your opponent, enter starts the match on the arena shown)");
    static constexpr const char* HINT_2 =
        N_("(the computer drives the red tank; esc goes back to the main menu)");
    static constexpr const char* SAVE_FAILED =
        N_("! - error saving your choice to settings.cfg - !");

    // The person's line: "You drive the green tank as NAME" (in the game's
    // language).
    static std::string playerLine(const std::string& person);
    // A level's line: its name (a player's name, the same in every
    // language) and what it is like (in the game's language).
    static std::string levelLine(int level);

    // rememberedLevel as read from settings.cfg; one out of range gives the
    // settings' default. person is who drives the green tank.
    VersusComputer(int rememberedLevel, std::string person);

    VersusPass pass(const ScreenKeys& keys);
    // Back from a match: every key counts as up again, the screen is redrawn.
    void matchPlayed() { keys_.reset(); }

    int selection() const { return selection_; }
    const std::string& person() const { return person_; }
    // The settings with this level remembered (the rest as given).
    static UserSettings remembering(UserSettings settings, int level);

  private:
    KeyEdges keys_;
    int selection_;
    std::string person_;
};

// Who plays alone: the green tank's player when a person has it, else the
// red tank's, else the first person registered (by name); computers never.
// Empty when no person is registered (a result is then counted for the
// computer alone).
std::string alonePlayerName(const std::string& green, const std::string& red,
                            const std::vector<PlayerRecord*>& playersByName);
