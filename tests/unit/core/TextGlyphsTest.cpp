// How text is read into the characters the font draws: UTF-8 where it is
// well formed, any other byte as its Latin-1 letter, so nothing is lost and
// nothing is read past the text's end.
#include "core/TextGlyphs.h"
#include "core/ShortenText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextGlyphs, ReadsUtf8AndKeepsEveryOtherByteAsItsLatin1Letter) {
    const struct {
        const char* what;
        std::string text;
        std::u32string glyphs;
    } cases[] = {
        {"ASCII", "Tank 1", U"Tank 1"},
        {"two-byte letters", "Grüße", U"Grüße"},
        {"Polish letters", "Żółw Łódź", U"Żółw Łódź"},
        {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a Latin-1 byte", "caf\xE9", U"caf\u00E9"},
        {"a lone continuation byte", "a\x80z", U"a\u0080z"},
        {"a sequence cut by the end", "ab\xC3", U"ab\u00C3"},
        {"a sequence cut by another letter", "\xE2\x82z", U"\u00E2\u0082z"},
        {"an overlong slash", "\xC0\xAF", U"\u00C0\u00AF"},
        {"a surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u0080"},
        {"beyond Unicode", "\xF4\x90\x80\x80", U"\u00F4\u0090\u0080\u0080"},
        {"empty", "", U""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textGlyphs(c.text), c.glyphs) << c.what;
        EXPECT_EQ(glyphCount(c.text), static_cast<int>(c.glyphs.size())) << c.what;
        std::string again;
        for (const char32_t g : c.glyphs)
            again += utf8Of(g);
        EXPECT_EQ(isUtf8(c.text), again == c.text) << c.what;
    }
}

TEST(TextGlyphs, APrefixEndsBetweenCharacters) {
    const std::string text = "Größe"; // G r ö ß e: 7 bytes
    const struct {
        int glyphs;
        std::string prefix;
    } cases[] = {{0, ""}, {2, "Gr"}, {3, "Grö"}, {4, "Größ"}, {5, "Größe"}, {9, "Größe"}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(glyphPrefix(text, c.glyphs), c.prefix) << c.glyphs;
}

TEST(TextGlyphs, WritesEachCharacterBackAsUtf8) {
    for (const char32_t c : {U'A', U'\u00E9', U'\u0142', U'\u20AC', U'\U0001F600'}) {
        const std::string written = utf8Of(c);
        EXPECT_EQ(textGlyphs(written), std::u32string(1, c)) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(utf8Of(0xD800), "");
    EXPECT_EQ(utf8Of(0x110000), "");
}

// A translation too long for its place is cut between letters, never inside
// one, and counted in letters, not bytes.
TEST(TextGlyphs, ShorteningCountsAndCutsLetters) {
    const struct {
        std::string text;
        int chars;
        std::string shown;
    } cases[] = {
        {"Größenänderung", 14, "Größenänderung"}, // 14 letters in 17 bytes: fits
        {"Größenänderung", 8, "Größe..."},
        {"Zażółć gęślą", 7, "Zażó..."},
        {"żółw", 3, "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenText(c.text, c.chars), c.shown) << c.text << " in " << c.chars;
}

} // namespace
