// The description a side puts in the room: its generation line first, so a
// new path's description is told from the one of the path it replaced.
#include "net/RoomConnector.h"

#include <gtest/gtest.h>

TEST(RoomDescription, TheGenerationLineIsReadBackAndAnythingElseRefused) {
    const std::string sdp = "m=application 49163 ICE/SDP\na=ice-ufrag:IZz2\n";
    const struct {
        const char* what;
        std::string text;
        int generation;
        std::string rest;
    } cases[] = {
        {"the first path", withGeneration(0, sdp), 0, sdp},
        {"a later one", withGeneration(17, sdp), 17, sdp},
        {"no line: a game that never makes a second path", sdp, 0, sdp},
        {"an empty description after the line", withGeneration(3, ""), 3, ""},
        {"no digits", "a=x-ferrovox-generation:\n" + sdp, -1, ""},
        {"not a number", "a=x-ferrovox-generation:1x\n" + sdp, -1, ""},
        {"a sign", "a=x-ferrovox-generation:-1\n" + sdp, -1, ""},
        {"too many digits", "a=x-ferrovox-generation:1234567\n" + sdp, -1, ""},
        {"the line never ends", "a=x-ferrovox-generation:2", -1, ""},
    };
    for (const auto& c : cases) {
        std::string rest = "unchanged";
        EXPECT_EQ(descriptionGeneration(c.text, rest), c.generation) << c.what;
        if (c.generation >= 0) {
            EXPECT_EQ(rest, c.rest) << c.what;
        }
    }
}
