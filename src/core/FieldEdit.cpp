/*
 * Applies one key entry at a time to a fixed-width field, overwriting characters in place so that
 * its length never changes, and cuts the padding off when the text is wanted.
 */
#include "core/FieldEdit.h"

#include <algorithm>

void editField(std::string& field, int& cursor, int entry) {
    const int width = static_cast<int>(field.size());
    if (width == 0)
        return;
    // An empty field has returned already, as clamp needs an upper bound of at least 0.
    cursor = std::clamp(cursor, 0, width - 1);
    const int scan = entry >> 8;
    // Signed, so codes 128 to 255 turn negative and fail the test for 32 and above, as control
    // codes do.
    const signed char character = static_cast<signed char>(entry & 0xff);
    const std::size_t at = static_cast<std::size_t>(cursor);
    switch (scan) {
    case ENTRY_SCAN_BACKSPACE:
        field[at] = ' ';
        --cursor;
        break;
    case ENTRY_SCAN_DEL:
        field[at] = ' ';
        break;
    case ENTRY_SCAN_HOME:
        cursor = 0;
        break;
    case ENTRY_SCAN_END:
        cursor = width - 1;
        break;
    case ENTRY_SCAN_LEFT:
        --cursor;
        break;
    case ENTRY_SCAN_RIGHT:
        ++cursor;
        break;
    default:
        if (character >= 32) {
            field[at] = static_cast<char>(character);
            ++cursor;
        }
        break;
    }
    cursor = std::clamp(cursor, 0, width - 1);
}

std::string fieldText(const std::string& field) {
    const std::size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}
