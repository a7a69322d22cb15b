#pragma once
// Typing into a fixed-width text field, as the name entry does: the field is
// always `width` characters (spaces where nothing is typed), a typed
// character overwrites the one under the cursor and moves it right,
// BACKSPACE blanks and moves left, DEL blanks, HOME/END/LEFT/RIGHT move; the
// cursor stays inside the field.

#include <string>

// Scan codes of the key buffer that the field acts on (the library's values;
// the shell checks that they agree).
constexpr int ENTRY_SCAN_BACKSPACE = 63;
constexpr int ENTRY_SCAN_DEL = 77;
constexpr int ENTRY_SCAN_HOME = 78;
constexpr int ENTRY_SCAN_END = 79;
constexpr int ENTRY_SCAN_LEFT = 82;
constexpr int ENTRY_SCAN_RIGHT = 83;

// One key buffer entry (scan code in the high byte, character in the low).
void editField(std::string& field, int& cursor, int entry);

// The field's text without the trailing spaces.
std::string fieldText(const std::string& field);
