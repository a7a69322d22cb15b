/*
 * Cuts text to a limit of drawn characters, using the glyph helpers to count and cut.
 */
#include "core/ShortenText.h"

#include "core/TextGlyphs.h"

#include <algorithm>
#include <cstring>

std::string shortenText(std::string_view text, int chars) {
    // A negative limit becomes 0, so the size_t cast below cannot wrap.
    chars = std::max(chars, 0);
    if (glyphCount(text) <= chars)
        return std::string(text);
    const int mark = static_cast<int>(std::strlen(TEXT_MARK));
    // An overlong text gives ".." for chars 2.
    if (chars <= mark)
        return std::string(TEXT_MARK, static_cast<std::size_t>(chars));
    // Cut between characters, never inside a letter's bytes.
    return std::string(glyphPrefix(text, chars - mark)) + TEXT_MARK;
}
