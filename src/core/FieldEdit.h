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
// Keys a screen acts on when they are released, not as typing.
constexpr int ENTRY_SCAN_ESC = 59;
constexpr int ENTRY_SCAN_ENTER = 67;
constexpr int ENTRY_SCAN_ENTER_PAD = 91;
constexpr int ENTRY_SCAN_UP = 84;
constexpr int ENTRY_SCAN_DOWN = 85;

// The typed-key buffer a field is typed from (the shell's reads the library's;
// tests script one): entries carry the scan code in the high byte and the
// character code in the low byte.
class KeyBuffer {
  public:
    virtual ~KeyBuffer() = default;
    virtual void clear() = 0;
    virtual bool keyWaiting() = 0;
    virtual int readKey() = 0;
};

// One key buffer entry (scan code in the high byte, character in the low).
void editField(std::string& field, int& cursor, int entry);

// The field's text without the trailing spaces.
std::string fieldText(const std::string& field);
