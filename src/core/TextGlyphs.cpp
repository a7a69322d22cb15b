#include "core/TextGlyphs.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of text and its
// character, or 0 when the first byte does not start one (a lone
// continuation byte, a sequence cut short, an overlong form, a surrogate or
// a value beyond U+10FFFF).
std::size_t sequenceAt(std::string_view text, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length;
    char32_t least;
    if (first < 0x80) {
        c = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, least = 0x80, c = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, c = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, c = first & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// The bytes of the character at the start of text (never 0 for text that
// is not empty), and the character.
std::size_t glyphAt(std::string_view text, char32_t& c) {
    const std::size_t length = sequenceAt(text, c);
    if (length > 0)
        return length;
    c = static_cast<unsigned char>(text[0]);
    return 1;
}

} // namespace

std::u32string textGlyphs(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t c;
        text.remove_prefix(glyphAt(text, c));
        out.push_back(c);
    }
    return out;
}

int glyphCount(std::string_view text) {
    int n = 0;
    while (!text.empty()) {
        char32_t c;
        text.remove_prefix(glyphAt(text, c));
        ++n;
    }
    return n;
}

std::string_view glyphPrefix(std::string_view text, int glyphs) {
    std::size_t end = 0;
    for (int i = 0; i < glyphs && end < text.size(); ++i) {
        char32_t c;
        end += glyphAt(text.substr(end), c);
    }
    return text.substr(0, end);
}

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t c;
        const std::size_t length = sequenceAt(text, c);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF)
            return out;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}
