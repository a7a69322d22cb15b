#pragma once
// Text without the blanks around it: the one trimming rule of names, typed
// fields and the lines of the game's own text files.
#include <string>
#include <string_view>

// Spaces only: how a player's name is trimmed.
constexpr const char* NAME_BLANKS = " ";
// Spaces, tabs and line ends: how a line of a settings file is trimmed.
constexpr const char* LINE_BLANKS = " \t\r\v\f";

inline std::string_view trimmed(std::string_view s, const char* blanks = NAME_BLANKS) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

inline std::string trimmedCopy(std::string_view s, const char* blanks = NAME_BLANKS) {
    return std::string(trimmed(s, blanks));
}
