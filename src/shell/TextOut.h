#pragma once
// Text written with the game's font, Allegro's built-in 8-pixel font, which
// holds ASCII, Latin-1 and Latin Extended-A (the accented and the Polish
// letters) and the euro sign. Text is read as core/TextGlyphs reads it
// (UTF-8; any other byte is its Latin-1 letter) and drawn as plain text,
// never as a format. The rest of Allegro keeps its 8-bit ASCII strings
// (file names, the key buffer): only the drawing here reads Unicode.
#include <string_view>

struct BITMAP;

// Every line the game shows is written here, readable on whatever lies
// behind it (core/Ink): with background -1 the letters get a one-pixel
// outline all round (black, or white around a dark ink) and the picture
// shows around it; with a background the line sits on a plate of that
// colour one pixel larger than its letters all round, in its ink where the
// ink reads on the plate (4.5 to 1), else in black or white.
//
// text with its top left corner at (x, y).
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
