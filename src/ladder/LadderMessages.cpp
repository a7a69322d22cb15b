/*
 * Gives shownIn() the English text and the LadderSays patterns to match; a new pattern must be
 * listed here too.
 */
#include "ladder/LadderMessages.h"

std::string shownLadderMessage(const std::string& english) {
    using namespace LadderSays;
    return shownIn(english, {BAD_ADDRESS, UNKNOWN_HOST, NO_ANSWER, NOT_WRITTEN, BROKE, CLOSED,
                             UNREADABLE, KEY_UNREADABLE, KEY_UNWRITTEN, KEY_NOT_A_FILE, KEY_DAMAGED,
                             NO_SIGNING, NO_KEY});
}
