// What the ladder's connection and the key file say when they fail, as the
// player reads it: the real client against a local socket that refuses, hangs
// up or sends bytes that are no frame, and the real key file reader on files
// it cannot use. Each message is made in English (the log's and the runner's)
// and shown in every shipped language in that language's words.
#include "ladder/LadderMessages.h"
#include "OnlineTestSupport.h"
#include "TempFolder.h"
#include "core/Language.h"
#include "ladder/Identity.h"
#include "ladder/LadderClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 that meets one connection as told: hangs
// up at once, or sends bytes no ladder frame starts with and waits.
class LocalPeer {
  public:
    enum class Does { HangUp, SendJunk };

    explicit LocalPeer(Does does) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
            listen(fd_, 1) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
        meeting_ = std::thread([this, does] {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            if (does == Does::SendJunk) {
                const unsigned char junk[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
                (void)!send(c, junk, sizeof junk, MSG_NOSIGNAL);
                char b;
                (void)!recv(c, &b, 1, 0); // until the client lets go
            }
            close(c);
        });
    }
    ~LocalPeer() {
        if (fd_ >= 0)
            shutdown(fd_, SHUT_RDWR);
        if (meeting_.joinable())
            meeting_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread meeting_;
};

// A port on 127.0.0.1 where nothing listens (taken, then let go).
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

std::string clientError(const std::string& server) {
    LadderClient client;
    LadderKey key;
    EXPECT_FALSE(client.connect(server, key, 3000));
    return client.error();
}

std::string keyFileError(const std::string& path) {
    LadderKey key;
    std::string why;
    EXPECT_EQ(loadOrCreateLadderKey(path, key, &why), KeyFileResult::Failed);
    return why;
}

struct Failure {
    const char* what;
    std::string english; // what the client or the key file said
    std::string words;   // its English words, without the values
};

std::vector<Failure> everyFailure(const TempFolder& folder) {
    const std::string refused = "127.0.0.1:" + std::to_string(closedPort());
    LocalPeer hangsUp(LocalPeer::Does::HangUp);
    LocalPeer junk(LocalPeer::Does::SendJunk);
    mkdir(folder.file("folder.key").c_str(), 0700);
    return {
        {"an address that cannot be read", clientError("192.0.2.9:port"),
         "the ladder's address cannot be read: "},
        {"nothing listens", clientError(refused), "no ladder answers at "},
        {"the ladder hangs up", clientError("127.0.0.1:" + std::to_string(hangsUp.port())),
         "the ladder closed the connection"},
        {"the ladder sends what is no frame",
         clientError("127.0.0.1:" + std::to_string(junk.port())),
         "the ladder sent what cannot be read"},
        {"the key file is a folder", keyFileError(folder.file("folder.key")),
         " is not a key file (not a small regular file)"},
        {"the key file is damaged", keyFileError(folder.write("damaged.key", "not a key\n")),
         " is damaged: it is not a ladder key"},
        {"the key file cannot be written", keyFileError(folder.file("missing/deeper.key")),
         "cannot write "},
    };
}

} // namespace

TEST(LadderMessages, TheClientsAndTheKeyFilesFailuresAreShownInEveryLanguage) {
    TempFolder folder;
    const std::vector<Failure> failures = everyFailure(folder);
    for (const LanguageInfo& language : LANGUAGES) {
        SCOPED_TRACE(language.code);
        std::string problem;
        ASSERT_TRUE(speakLanguage(language.code, FERROVOX_LOCALE_DIR, &problem)) << problem;
        for (const Failure& f : failures) {
            SCOPED_TRACE(f.what);
            ASSERT_NE(f.english.find(f.words), std::string::npos) << f.english;
            const std::string shown = shownLadderMessage(f.english);
            if (std::string(language.code) == ENGLISH) {
                EXPECT_EQ(shown, f.english);
                continue;
            }
            // The language's own words around the values (the address, the
            // path, the system's reason), no placeholder left.
            EXPECT_NE(shown, f.english);
            EXPECT_EQ(shown.find('%'), std::string::npos) << shown;
            EXPECT_EQ(shown.find(f.words), std::string::npos) << shown;
        }
    }
    speakLanguage(ENGLISH, FERROVOX_LOCALE_DIR, nullptr);
}

// The Online screen as a German player meets a ladder that does not answer:
// the failure in German, with the address and the system's reason.
TEST(LadderMessages, TheOnlineScreenShowsAFailedConnectionInThePlayersLanguage) {
    ASSERT_TRUE(speakLanguage("de", FERROVOX_LOCALE_DIR, nullptr));
    Online o("192.0.2.9", "Anna");
    o.ladder.isConnected = false;
    o.ladder.why = fillIn(LadderSays::NO_ANSWER, {"192.0.2.9: Connection refused"});
    o.idle();
    speakLanguage(ENGLISH, FERROVOX_LOCALE_DIR, nullptr);
    ASSERT_EQ(o.lobby.stage(), OnlineLobby::Stage::Failed);
    bool shown = false;
    for (const OnlineLine& line : o.lobby.view().lines)
        shown =
            shown || (line.ink == OnlineInk::Red &&
                      line.text == "keine Rangliste antwortet unter 192.0.2.9: Connection refused");
    EXPECT_TRUE(shown) << o.lobby.view().lines[0].text;
}
