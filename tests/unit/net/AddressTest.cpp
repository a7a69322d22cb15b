#include "net/EnetTransport.h"

#include <gtest/gtest.h>

// "ADDRESS[:PORT]" as typed on the join screen and given to --join.
TEST(JoinAddress, SplitsTheHostAndTheOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"192.168.1.20", true, "192.168.1.20", 27531},
        {"192.168.1.20:4000", true, "192.168.1.20", 4000},
        {"  tankhost  ", true, "tankhost", 27531},
        {"localhost:65535", true, "localhost", 65535},
        {"localhost:65536", false, "", 0},
        {"localhost:0", false, "", 0},
        {"localhost:", false, "", 0},
        {"localhost:12a", false, "", 0},
        {"localhost:123456", false, "", 0},
        {":4000", false, "", 0},
        {"", false, "", 0},
        {"   ", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(splitAddress(c.text, 27531, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}
