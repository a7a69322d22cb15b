#include "menu/VersusComputer.h"

#include <utility>

namespace {

// Each line starts with the computer's own name (computerPlayerName), padded
// to one column; what it is like follows.
constexpr int NAME_COLUMN = 14;
const char* const LEVEL_NOTES[COMPUTER_PLAYER_COUNT] = {
    // Translators: what the computer opponent CPU Rookie is like.
    N_("slow to react, aims roughly"),
    // Translators: what the computer opponent CPU Veteran is like.
    N_("quick, holds fire behind rock"),
    // Translators: what the computer opponent CPU Ace is like.
    N_("aims ahead, dodges, takes cover"),
    // Translators: what the computer opponent CPU Master is like ("the
    // Ace": the opponent CPU Ace).
    N_("the Ace, planning every move"),
};

} // namespace

std::string VersusComputer::playerLine(const std::string& person) {
    return fillIn(tr("You drive the green tank as %s"), {person});
}

std::string VersusComputer::levelLine(int level) {
    if (level < 0 || level >= COMPUTER_PLAYER_COUNT)
        return std::string();
    std::string line = computerPlayerName(level);
    line.resize(NAME_COLUMN, ' ');
    return line + tr(LEVEL_NOTES[level]);
}

VersusComputer::VersusComputer(int rememberedLevel, std::string person)
    : selection_(rememberedLevel >= 0 && rememberedLevel < COMPUTER_PLAYER_COUNT
                     ? rememberedLevel
                     : UserSettings().aloneLevel),
      person_(std::move(person)) {}

VersusPass VersusComputer::pass(const ScreenKeys& keys) {
    keys_.sample(keys);
    VersusPass pass;
    const int before = selection_;
    // Up and left share one test, so both going down together move the choice by one, not two.
    if (keys_.pressed(&ScreenKeys::up) || keys_.pressed(&ScreenKeys::left))
        --selection_;
    if (keys_.pressed(&ScreenKeys::down) || keys_.pressed(&ScreenKeys::right))
        ++selection_;
    // Adding the count first keeps the dividend from going negative: with four levels, up from 0
    // gives (-1 + 4) % 4 = 3.
    selection_ = (selection_ + COMPUTER_PLAYER_COUNT) % COMPUTER_PLAYER_COUNT;
    pass.draw = selection_ != before;

    if (keys_.released(&ScreenKeys::enter)) {
        pass.start = true;
        pass.match.level = selection_;
        pass.match.greenName = person_;
        pass.match.redName = computerPlayerName(selection_);
        // ENTER wins when ESC is released in the same pass: start and leave are not both set.
        return pass;
    }
    if (keys_.released(&ScreenKeys::esc))
        pass.leave = true;
    return pass;
}

UserSettings VersusComputer::remembering(UserSettings settings, int level) {
    // A level out of range leaves the settings as they were given.
    if (level >= 0 && level < COMPUTER_PLAYER_COUNT)
        settings.aloneLevel = level;
    return settings;
}

std::string alonePlayerName(const std::string& green, const std::string& red,
                            const std::vector<PlayerRecord*>& playersByName) {
    if (!green.empty() && !isComputerPlayerName(green))
        return green;
    if (!red.empty() && !isComputerPlayerName(red))
        return red;
    for (const PlayerRecord* r : playersByName)
        if (r && !isComputerPlayerName(r->name))
            return r->name;
    return std::string();
}
