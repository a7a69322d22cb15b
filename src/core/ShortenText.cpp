/*
 * Limits text by bytes, treating a negative limit as zero.
 */
#include "core/ShortenText.h"

#include <algorithm>
#include <cstring>

std::string shortenText(std::string_view text, int chars) {
    chars = std::max(chars, 0);
    if (static_cast<int>(text.size()) <= chars)
        return std::string(text);
    const int mark = static_cast<int>(std::strlen(TEXT_MARK));
    if (chars <= mark)
        return std::string(TEXT_MARK, static_cast<std::size_t>(chars));
    // With chars 8, five characters stay and the three-character mark fills the rest.
    return std::string(text.substr(0, static_cast<std::size_t>(chars - mark))) + TEXT_MARK;
}
