#pragma once
// The Choose Players screen's decisions for one pass, without the library:
// the caller samples the keys, hands over the key buffer, shows the messages
// and draws when asked.
#include "core/FieldEdit.h"
#include "core/KeyEdges.h"
#include "core/Logger.h"
#include "players/Scoreboard.h"

#include <string>
#include <vector>

// The name entry's keys are those of every text field (ENTRY_SCAN_*, and the
// key buffer of core/FieldEdit.h). The removal question is answered with
// ENTER (either key).

// The rows the list shows at once.
constexpr int CHOOSE_PLAYERS_ROWS = 10;

extern const char* const CHOOSE_NOTHING_TO_SELECT_MESSAGE;
extern const char* const CHOOSE_KEEP_TWO_MESSAGE;
extern const char* const CHOOSE_DELETE_ERROR_MESSAGE;
extern const char* const CHOOSE_ALREADY_EXISTS_MESSAGE;

// Whether each of the screen's keys is down in this pass.
using ChoosePlayersKeys = ScreenKeys;

class ChoosePlayersScreen {
  public:
    ChoosePlayersScreen(Scoreboard& board, std::vector<PlayerRecord*>& playerList,
                        std::string& greenPlayerName, std::string& redPlayerName, Logger* log);

    // Lists the players by name. False (the error logged, its message in
    // `message`) when there is nobody to choose from.
    bool enter(std::string& message);

    struct Pass {
        std::vector<std::string> messages; // message bands to show, in order
        bool draw = false;
    };
    Pass pass(const ChoosePlayersKeys& keys, KeyBuffer& buffer);

    bool leaving() const { return leave_; }
    bool changed() const { return changed_; }
    bool registering() const { return registering_; }
    // While a removal waits for its answer: the question for the message
    // line ("remove NAME? ENTER = yes, any other key = no"); empty otherwise.
    bool confirmingRemoval() const { return confirming_; }
    std::string removalQuestion() const;
    int entryCursor() const { return entryCursor_; }
    const std::string& entryField() const { return entryField_; }
    // Index in the player list; the list's length stands for the register row.
    int highlight() const { return highlight_; }
    std::string highlightedName() const;

  private:
    int registerRow() const { return static_cast<int>(playerList_.size()); }
    void askRemoval(Pass& result, KeyBuffer& buffer);
    void answerRemoval(Pass& result, KeyBuffer& buffer, const ChoosePlayersKeys& keys);
    void removeHighlighted(Pass& result);
    void assignGreen();
    void assignRed();
    void typeKey(int entry);

    Scoreboard& board_;
    std::vector<PlayerRecord*>& playerList_;
    std::string& green_;
    std::string& red_;
    Logger* log_;

    int highlight_ = 0;
    bool registering_ = false;
    std::string entryField_ = std::string(MAX_PLAYER_NAME, ' ');
    int entryCursor_ = -1;
    bool changed_ = false;
    bool leave_ = false;
    KeyEdges keys_;
    bool confirming_ = false;
    // Keys that were down when a removal was answered: their release is part
    // of the answer and does nothing else.
    ChoosePlayersKeys swallowed_;
    int lastDrawnHighlight_ = -1;
};

// The part of the list on screen: up to ten rows ending at the highlighted
// player when it is far enough down.
struct ListWindow {
    int first = 0;
    int count = 0;
};
ListWindow choosePlayersWindow(const std::vector<PlayerRecord*>& playerList,
                               const std::string& highlightedName);

enum class RowBackground { None, Green, Red, White };
RowBackground choosePlayersRowBackground(const std::string& name,
                                         const std::string& greenPlayerName,
                                         const std::string& redPlayerName,
                                         const std::string& highlightedName, bool registering);
