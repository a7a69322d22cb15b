/*
 * Feeds lists of key codes to editField() on a blank five-character field and compares the text
 * and cursor it leaves. One int carries either a character in its low byte or a scan code above
 * it; typed() and scan() build the two kinds. fieldText() is tested apart, as it strips the
 * padding.
 */
#include "core/FieldEdit.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
int typed(char c) {
    // Going through unsigned char keeps bytes above 127 positive where plain char is signed.
    return static_cast<unsigned char>(c);
}
int scan(int code) {
    return code << 8;
}
} // namespace

// The field keeps its width and the cursor stays inside it, whatever is
// typed; each editing key does what the name entry's does.
TEST(FieldEdit, TypesOverwritesAndMovesInsideTheField) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* field;
        int cursor;
    } cases[] = {
        {"typing", {typed('a'), typed('b')}, "ab   ", 2},
        {"past the end the last character is overwritten",
         {typed('1'), typed('2'), typed('3'), typed('4'), typed('5'), typed('6')},
         "12346",
         4},
        {"backspace blanks and steps back",
         {typed('a'), typed('b'), scan(ENTRY_SCAN_BACKSPACE)},
         "ab   ",
         1},
        {"backspace at the start stays there", {scan(ENTRY_SCAN_BACKSPACE)}, "     ", 0},
        {"home and overwrite",
         {typed('a'), typed('b'), scan(ENTRY_SCAN_HOME), typed('x')},
         "xb   ",
         1},
        {"end", {scan(ENTRY_SCAN_END), typed('z')}, "    z", 4},
        {"left, right and del",
         {typed('a'), typed('b'), typed('c'), scan(ENTRY_SCAN_LEFT), scan(ENTRY_SCAN_LEFT),
          scan(ENTRY_SCAN_DEL), scan(ENTRY_SCAN_RIGHT), typed('!')},
         "a !  ",
         3},
        {"control characters are not typed", {typed('\t'), typed('\x1b')}, "     ", 0},
    };
    // In the left, right and del case the cursor goes from 3 to 1, del blanks the b where it
    // stands, right moves to 2, and the ! overwrites the c.
    for (const Case& c : cases) {
        std::string field(5, ' ');
        int cursor = 0;
        for (int k : c.keys)
            editField(field, cursor, k);
        EXPECT_EQ(field, c.field) << c.what;
        EXPECT_EQ(cursor, c.cursor) << c.what;
    }
}

TEST(FieldEdit, TextIsTheFieldWithoutTrailingSpaces) {
    EXPECT_EQ(fieldText("10.0.0.2:27531   "), "10.0.0.2:27531");
    EXPECT_EQ(fieldText(" a b "), " a b");
    EXPECT_EQ(fieldText("     "), "");
}
