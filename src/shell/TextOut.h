#pragma once
// Text written with the game's font, Allegro's built-in 8-pixel font, which
// holds ASCII, Latin-1 and Latin Extended-A (the accented and the Polish
// letters) and the euro sign. Text is read as core/TextGlyphs reads it
// (UTF-8; any other byte is its Latin-1 letter) and drawn as plain text,
// never as a format. The rest of Allegro keeps its 8-bit ASCII strings
// (file names, the key buffer): only the drawing here reads Unicode.
#include <string_view>

struct BITMAP;

// text with its top left corner at (x, y); background -1 leaves the pixels
// behind the letters as they are.
void writeText(BITMAP* target, std::string_view text, int x, int y, int colour, int background);
// text centred on x, as Allegro centres it (its left edge at x - width / 2).
void writeTextCentred(BITMAP* target, std::string_view text, int x, int y, int colour,
                      int background);
// The pixels text takes across, and the font's height.
int textPixelWidth(std::string_view text);
int textPixelHeight();

// Whether the font draws the character c (a space draws as nothing); one it
// lacks would show as Allegro's mark for a missing letter, a caret.
bool fontDraws(char32_t c);
