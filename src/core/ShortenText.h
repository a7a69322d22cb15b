#pragma once
// A line cut to a number of characters shows that it was cut: its last three
// characters become TEXT_MARK. Characters are counted as they are drawn
// (core/TextGlyphs.h). The screens cut their variable text this way
// where it would not fit its box (screens/ScreenText.h).
#include <string>
#include <string_view>

constexpr const char* TEXT_MARK = "...";

// text as it is when it has at most chars characters, else cut to chars
// with TEXT_MARK as its last three (only the mark's first chars when chars
// is smaller than the mark).
std::string shortenText(std::string_view text, int chars);
