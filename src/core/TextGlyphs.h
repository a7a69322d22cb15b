#pragma once
// The characters a line of text shows. The game's texts are UTF-8 (the
// translations hold accented and Polish letters); text from outside (a
// player's name, an arena's file name, a line of a manual someone edited)
// may hold any bytes. A well-formed UTF-8 sequence is one character; any
// other byte stands for the Latin-1 letter of its value, as such bytes
// always showed, so no byte is ever lost or read past.
#include <string>
#include <string_view>

// The characters of text, in order.
std::u32string textGlyphs(std::string_view text);

// How many characters text shows (each is one glyph of the 8-pixel font).
int glyphCount(std::string_view text);

// The first glyphs characters of text (all of it when it has fewer).
std::string_view glyphPrefix(std::string_view text, int glyphs);

// Whether text is well-formed UTF-8 throughout (no byte read as Latin-1).
bool isUtf8(std::string_view text);

// A character written as UTF-8 (nothing for one beyond Unicode or a
// surrogate).
std::string utf8Of(char32_t c);
