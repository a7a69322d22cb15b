/*
 * Runs the player selection screen as a small state machine that moves on with each call of
 * pass(). enter() comes first, since it builds the list of people and computers that the highlight
 * indexes. A pass samples the keys and then either waits for the answer to a removal question, or
 * handles browsing, or handles name entry; moving onto the register row opens the entry within the
 * same pass. The list and the green and red names belong to the caller and are changed in place
 * through references.
 */
#include "players/ChoosePlayers.h"

#include "core/Translate.h"
#include "players/ComputerPlayers.h"

#include <algorithm>

// These texts stay untranslated here and go through tr() where they are used.
const char* const CHOOSE_NOTHING_TO_SELECT_MESSAGE =
    N_("! - error entering player selection: nothing to select from - !");
const char* const CHOOSE_KEEP_TWO_MESSAGE = N_("! - you need to keep a minimum of two players - !");
const char* const CHOOSE_DELETE_ERROR_MESSAGE =
    N_("! - an error occured while trying to delete the player - !");
const char* const CHOOSE_ALREADY_EXISTS_MESSAGE =
    N_("! - error, player probably already exists - !");

namespace {
// Rows that PGUP and PGDN move.
constexpr int PAGE_STEP = 9;

// The keys whose release pass() can swallow after a removal answer. A key left out of this table
// would act on that release, so ESC, for example, would leave the screen.
constexpr KeyEdges::Key ALL_KEYS[] = {
    &ChoosePlayersKeys::esc,   &ChoosePlayersKeys::enter, &ChoosePlayersKeys::up,
    &ChoosePlayersKeys::down,  &ChoosePlayersKeys::pgUp,  &ChoosePlayersKeys::pgDn,
    &ChoosePlayersKeys::home,  &ChoosePlayersKeys::end,   &ChoosePlayersKeys::left,
    &ChoosePlayersKeys::right, &ChoosePlayersKeys::del,
};
} // namespace

// The board, the list and both names are held by reference, so they must outlive the screen.
ChoosePlayersScreen::ChoosePlayersScreen(Scoreboard& board, std::vector<PlayerRecord*>& playerList,
                                         std::string& greenPlayerName, std::string& redPlayerName,
                                         Logger* log)
    : board_(board), playerList_(playerList), green_(greenPlayerName), red_(redPlayerName),
      log_(log) {}

bool ChoosePlayersScreen::enter(std::string& message) {
    playerList_ = playersWithComputers(board_);
    // The list holds the four computers even when nobody is registered, so the test counts people
    // instead of asking whether the list is empty.
    if (peopleListed(playerList_) == 0) {
        logTo(log_, LOG_ERROR, "error entering player selection: nothing to select from");
        message = tr(CHOOSE_NOTHING_TO_SELECT_MESSAGE);
        return false;
    }
    highlight_ = 0;
    return true;
}

// The register row lies one past the end of the list, so the bounds check keeps it from being used
// as an index; it gives an empty name.
std::string ChoosePlayersScreen::highlightedName() const {
    if (highlight_ >= 0 && highlight_ < registerRow())
        return playerList_[static_cast<std::size_t>(highlight_)]->name;
    return std::string();
}

// The name cannot change while the question stands, because pass() returns before any key can move
// the highlight.
std::string ChoosePlayersScreen::removalQuestion() const {
    if (!confirming_)
        return std::string();
    return fillIn(tr("remove %s? ENTER = yes, any other key = no"), {highlightedName()});
}

void ChoosePlayersScreen::askRemoval(Pass& result, KeyBuffer& buffer) {
    // The computer opponents stay: DEL does nothing on their rows.
    if (isComputerPlayerName(highlightedName()))
        return;
    // Only people count towards the two. With three, one removal leaves two, which is what
    // removeHighlighted() relies on when it reads the first two entries.
    if (peopleListed(playerList_) <= 2) {
        result.messages.push_back(tr(CHOOSE_KEEP_TWO_MESSAGE));
        return;
    }
    // The answer is the next key typed after the question appears.
    confirming_ = true;
    // A key already waiting in the buffer would otherwise be taken as the answer.
    buffer.clear();
}

void ChoosePlayersScreen::answerRemoval(Pass& result, KeyBuffer& buffer,
                                        const ChoosePlayersKeys& keys) {
    // No answer yet: the question stays up and the next pass asks again.
    if (!buffer.keyWaiting())
        return;
    // The scan code sits above the low eight bits of the buffered key.
    const int scan = buffer.readKey() >> 8;
    confirming_ = false;
    // Remembers the keys held at this moment, so that letting go of them later does not also act
    // on the list.
    swallowed_ = keys;
    if (scan == ENTRY_SCAN_ENTER || scan == ENTRY_SCAN_ENTER_PAD)
        removeHighlighted(result);
}

void ChoosePlayersScreen::removeHighlighted(Pass& result) {
    // This has to be a copy: the removal destroys the record that holds the name, and the list
    // points at that record until it is rebuilt below.
    const std::string removed = highlightedName();
    if (!board_.removePlayer(removed)) {
        logTo(log_, LOG_ERROR, "failed to remove player from Scoreboard");
        result.messages.push_back(tr(CHOOSE_DELETE_ERROR_MESSAGE));
        return;
    }
    changed_ = true;
    playerList_ = playersWithComputers(board_);
    // The highlight stays on its row: the next person, or the last one.
    highlight_ = std::min(highlight_, static_cast<int>(peopleListed(playerList_)) - 1);
    // Both entries exist and are people, as askRemoval() made sure that at least two remain and
    // people are listed before computers.
    const std::string& first = playerList_[0]->name;
    const std::string& second = playerList_[1]->name;
    // A removed player who was chosen is replaced by the first listed name that the other side
    // does not have. With A, B and C listed, green B and red A, removing B leaves A first; red has
    // A, so green becomes C.
    if (removed == green_)
        green_ = first == red_ ? second : first;
    if (removed == red_)
        red_ = first == green_ ? second : first;
}

// Choosing the name red already has swaps the two sides, so that one player does not end up on
// both. assignRed() mirrors this.
void ChoosePlayersScreen::assignGreen() {
    const std::string name = highlightedName();
    if (name != red_)
        green_ = name;
    else
        std::swap(green_, red_);
}

void ChoosePlayersScreen::assignRed() {
    const std::string name = highlightedName();
    if (name != green_)
        red_ = name;
    else
        std::swap(green_, red_);
}

void ChoosePlayersScreen::typeKey(int entry) {
    editField(entryField_, entryCursor_, entry);
}

// The order matters: sample the keys, cancel swallowed releases, handle a waiting question, then
// browsing, then name entry, and last decide whether to draw. The keys are sampled even while a
// question waits, so the edges stay up to date.
ChoosePlayersScreen::Pass ChoosePlayersScreen::pass(const ChoosePlayersKeys& keys,
                                                    KeyBuffer& buffer) {
    Pass result;
    bool redraw = false;
    keys_.sample(keys);
    for (KeyEdges::Key k : ALL_KEYS) {
        // The flag is dropped at the first pass that finds the key up, so the next press and
        // release of that key count again.
        if (swallowed_.*k && !(keys.*k)) {
            swallowed_.*k = false;
            keys_.countAsUpBefore(k); // this release answered a question
        }
    }
    if (confirming_) {
        answerRemoval(result, buffer, keys);
        if (!confirming_)
            result.draw = true;
        return result;
    }
    auto pressed = [&](KeyEdges::Key k) { return keys_.pressed(k); };
    auto released = [&](KeyEdges::Key k) { return keys_.released(k); };

    if (!registering_) {
        if (released(&ChoosePlayersKeys::esc))
            leave_ = true;
        if (released(&ChoosePlayersKeys::del)) {
            askRemoval(result, buffer);
            redraw = true;
            if (confirming_) {
                result.draw = true;
                return result; // the rest of the pass waits for the answer
            }
        }
        if (pressed(&ChoosePlayersKeys::left)) {
            assignGreen();
            redraw = true;
        }
        if (pressed(&ChoosePlayersKeys::right)) {
            assignRed();
            redraw = true;
        }
        // END goes to the last person, above the computer opponents.
        const int last = peopleListed(playerList_) - 1;
        // Moves made in the same pass apply one after another. With 3 people and 4 computers the
        // register row is 7: UP from row 0 wraps to 7, PGDN from 0 gives min(9, 7) = 7, and both
        // open the name entry, while END goes to row 2.
        if (released(&ChoosePlayersKeys::down))
            highlight_ = std::min(highlight_ + 1, registerRow());
        if (released(&ChoosePlayersKeys::up))
            highlight_ = highlight_ == 0 ? registerRow() : highlight_ - 1;
        if (pressed(&ChoosePlayersKeys::home))
            highlight_ = 0;
        if (pressed(&ChoosePlayersKeys::end))
            highlight_ = last;
        if (pressed(&ChoosePlayersKeys::pgDn))
            highlight_ = std::min(highlight_ + PAGE_STEP, registerRow());
        if (pressed(&ChoosePlayersKeys::pgUp))
            highlight_ = std::max(highlight_ - PAGE_STEP, 0);

        // Checked after all the moves, so it catches each way of reaching the register row. The
        // highlight goes back to 0 and does not rest on that row between passes.
        if (highlight_ == registerRow()) {
            registering_ = true;
            highlight_ = 0;
            entryField_.assign(MAX_PLAYER_NAME, ' ');
            entryCursor_ = 0;
            // The release that led here must not also cancel the entry.
            keys_.countAsUpBefore(&ChoosePlayersKeys::esc);
            keys_.countAsUpBefore(&ChoosePlayersKeys::up);
            keys_.countAsUpBefore(&ChoosePlayersKeys::down);
            // Keys typed while browsing must not end up in the name.
            buffer.clear();
        }
    }

    if (registering_) {
        redraw = true;
        if (released(&ChoosePlayersKeys::esc) || released(&ChoosePlayersKeys::down) ||
            released(&ChoosePlayersKeys::up)) {
            // When UP is released together with ESC or DOWN, UP decides where the highlight lands.
            const bool byUp = released(&ChoosePlayersKeys::up);
            registering_ = false;
            entryCursor_ = -1;
            // UP cancels onto the last person, as before the computers came.
            highlight_ = byUp ? peopleListed(playerList_) - 1 : 0;
        } else if (pressed(&ChoosePlayersKeys::enter)) {
            // A computer opponent's name is taken, whatever its letter case.
            if (!isComputerPlayerName(entryField_) && board_.addPlayer(entryField_)) {
                changed_ = true;
                registering_ = false;
                entryCursor_ = -1;
                playerList_ = playersWithComputers(board_);
                highlight_ = 0;
            } else {
                // The entry stays open with its text, so the name can be corrected.
                result.messages.push_back(tr(CHOOSE_ALREADY_EXISTS_MESSAGE));
            }
        } else if (buffer.keyWaiting()) {
            // One buffered key is typed per pass, and none in a pass that handles a cancel or
            // ENTER.
            typeKey(buffer.readKey());
        }
    }

    // The last drawn highlight starts at -1, so the first pass after construction asks for a
    // drawing even without a key.
    if (redraw || highlight_ != lastDrawnHighlight_) {
        result.draw = true;
        lastDrawnHighlight_ = highlight_;
    }
    return result;
}

// Finds the highlighted name and puts it on the bottom row once it is past the first ten. With 14
// players and index 11, first is 11 - 9 = 2 and count is min(10, 12) = 10, which shows rows 2 to
// 11. A name not in the list counts as index 0.
ListWindow choosePlayersWindow(const std::vector<PlayerRecord*>& playerList,
                               const std::string& highlightedName) {
    ListWindow window;
    const int size = static_cast<int>(playerList.size());
    int at = 0;
    for (int i = 0; i < size; ++i) {
        if (playerList[static_cast<std::size_t>(i)]->name == highlightedName) {
            at = i;
            break;
        }
    }
    window.first = std::max(at - (CHOOSE_PLAYERS_ROWS - 1), 0);
    window.count = std::min(CHOOSE_PLAYERS_ROWS, size - window.first);
    return window;
}

// Later tests override earlier ones: the white highlight wins over red, and red over green. During
// name entry no row is white.
RowBackground choosePlayersRowBackground(const std::string& name,
                                         const std::string& greenPlayerName,
                                         const std::string& redPlayerName,
                                         const std::string& highlightedName, bool registering) {
    RowBackground background = RowBackground::None;
    if (name == greenPlayerName)
        background = RowBackground::Green;
    if (name == redPlayerName)
        background = RowBackground::Red;
    if (name == highlightedName && !registering)
        background = RowBackground::White;
    return background;
}
