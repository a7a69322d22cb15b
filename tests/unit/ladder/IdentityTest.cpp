/*
 * Checks the ladder's keys from the bytes up: a known seed and hash, signing and verifying, the
 * key's text form, and the key file on disk. The file tests each work in a fresh temporary folder,
 * removed by the test's last statement, and look at modes and contents through the small helpers
 * below. Loading is tried on a path with no file, on the file just made, and on things that are
 * not usable keys, where the refusal must leave the path as it was.
 */
#include "ladder/Identity.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string tempFolder() {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/ferrovox-identity-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

void writeText(const std::string& path, const std::string& text, mode_t mode) {
    // The unnamed stream is destroyed at the end of this statement, so the text is on file before
    // the mode changes. chmod then sets the mode exactly, whatever the umask took away at
    // creation.
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

std::string readText(const std::string& path) {
    struct stat st;
    // The type is checked before opening, because opening a pipe that has no writer would block.
    // Folders, pipes and absent paths all give the same marker text, which can still be compared
    // before and after.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "(not a file)";
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    // Only the permission bits are kept, so the result compares directly with 0600; a path that
    // cannot be read gives 0.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

std::vector<std::uint8_t> bytesOfHex(const std::string& hex) {
    // Two hex digits make one byte: the 64 digits of the seed below become 32 bytes.
    std::vector<std::uint8_t> out(hex.size() / 2);
    EXPECT_TRUE(parseHex(hex, out.data(), out.size()));
    return out;
}

} // namespace

// RFC 8032's first Ed25519 test vector: the seed gives its public key, and
// the empty message its signature.
TEST(Identity, Rfc8032FirstVector) {
    const auto seed =
        bytesOfHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    LadderKey key;
    ASSERT_TRUE(ladderKeyFromSeed(seed.data(), key));
    EXPECT_EQ(hexText(key.publicKey, sizeof key.publicKey),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    std::uint8_t signature[LADDER_SIGNATURE_SIZE];
    // An empty message may be passed as a null pointer with length 0.
    signLadder(key, nullptr, 0, signature);
    EXPECT_EQ(hexText(signature, sizeof signature),
              "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc6"
              "1e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
}

TEST(Identity, SignaturesHoldOnlyForTheirMessageAndKey) {
    LadderKey a, b;
    ASSERT_TRUE(makeLadderKey(a));
    ASSERT_TRUE(makeLadderKey(b));
    std::uint8_t message[] = "QUEUE Anna";
    std::uint8_t signature[LADDER_SIGNATURE_SIZE];
    // sizeof counts the closing zero too, so 11 bytes are signed; signing and verifying must use
    // the same length.
    signLadder(a, message, sizeof message, signature);
    EXPECT_TRUE(verifyLadder(a.publicKey, message, sizeof message, signature));
    EXPECT_FALSE(verifyLadder(b.publicKey, message, sizeof message, signature));
    message[0] ^= 1;
    EXPECT_FALSE(verifyLadder(a.publicKey, message, sizeof message, signature));
    // Flipping the same bit again restores the message ('Q' became 'P' and is 'Q' once more), so
    // the last check fails on the changed signature alone.
    message[0] ^= 1;
    signature[10] ^= 0x40;
    EXPECT_FALSE(verifyLadder(a.publicKey, message, sizeof message, signature));
}

TEST(Identity, KeyFileTextReadsBack) {
    LadderKey key, back;
    ASSERT_TRUE(makeLadderKey(key));
    const std::string text = ladderKeyFileText(key);
    ASSERT_TRUE(parseLadderKeyFile(text, back));
    EXPECT_EQ(hexText(back.publicKey, 32), hexText(key.publicKey, 32));
    // In turn: nothing at all, the right opening with no digits after it, another number after the
    // name, and letters that are not hex.
    const char* bad[] = {"", "ferrovox-ladder-key 1 ", "ferrovox-ladder-key 2 00",
                         "ferrovox-ladder-key 1 zz"};
    for (const char* t : bad)
        EXPECT_FALSE(parseLadderKeyFile(t, back)) << t;
    // One hex digit short.
    EXPECT_FALSE(parseLadderKeyFile(text.substr(0, text.size() - 2), back));
}

TEST(Identity, FirstGoingOnlineMakesAPrivateKeyFileThatLasts) {
    const std::string folder = tempFolder();
    const std::string path = folder + "/ladder.key";
    LadderKey first, second;
    std::string why;
    ASSERT_EQ(loadOrCreateLadderKey(path, first, &why), KeyFileResult::Created) << why;
    EXPECT_EQ(modeOf(path), 0600u);
    // The same call on the same path now has to find the file and load it. Equal public keys show
    // that the second call did not make a new identity.
    EXPECT_EQ(loadOrCreateLadderKey(path, second, &why), KeyFileResult::Loaded) << why;
    EXPECT_EQ(hexText(first.publicKey, 32), hexText(second.publicKey, 32));
    // No temporary file may stay behind next to the finished key.
    EXPECT_EQ(access((path + ".tmp").c_str(), F_OK), -1);
    std::system(("rm -rf " + folder).c_str());
}

TEST(Identity, KeyFilesThatCannotBeUsed) {
    const std::string folder = tempFolder();
    LadderKey good;
    ASSERT_TRUE(makeLadderKey(good));
    struct Case {
        const char* what;
        const char* file;
        // Puts the case's obstacle at the path it is given; the last case leaves it empty because
        // the parent folder itself is absent.
        std::function<void(const std::string&)> make;
        KeyFileResult want;
        const char* why; // a part of the reason, or of the warning
    } cases[] = {
        {"readable by others: made private, kept", "open.key",
         [&](const std::string& p) { writeText(p, ladderKeyFileText(good), 0644); },
         KeyFileResult::Loaded, "private again"},
        {"damaged: refused and left alone", "damaged.key",
         [](const std::string& p) { writeText(p, "not a key\n", 0600); }, KeyFileResult::Failed,
         "damaged"},
        {"a folder", "folder.key", [](const std::string& p) { mkdir(p.c_str(), 0700); },
         KeyFileResult::Failed, "not a key file"},
        {"a named pipe: never waited on", "pipe.key",
         [](const std::string& p) { mkfifo(p.c_str(), 0600); }, KeyFileResult::Failed,
         "not a key file"},
        {"too big", "big.key",
         [](const std::string& p) { writeText(p, std::string(5000, 'x'), 0600); },
         KeyFileResult::Failed, "not a key file"},
        {"in a folder that is not there", "missing/deeper.key", [](const std::string&) {},
         KeyFileResult::Failed, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/" + c.file;
        c.make(path);
        // Taken after make and before the load, so it records exactly what the loader meets. Only
        // refused cases need it; the loaded one is judged by its key and mode.
        const std::string before = c.want == KeyFileResult::Failed ? readText(path) : "";
        LadderKey key;
        std::string why, warning;
        EXPECT_EQ(loadOrCreateLadderKey(path, key, &why, &warning), c.want);
        // Reason and warning are searched as one text, so a case need not say which of the two
        // carries its words.
        EXPECT_NE((why + warning).find(c.why), std::string::npos) << why << warning;
        if (c.want == KeyFileResult::Loaded) {
            // This file was written as 0644, so 0600 here shows that loading itself tightened the
            // mode, while the key below stayed the same.
            EXPECT_EQ(modeOf(path), 0600u);
            EXPECT_EQ(hexText(key.publicKey, 32), hexText(good.publicKey, 32));
        } else {
            // For the damaged and the oversized file this compares the full contents. For the
            // folder, the pipe and the missing path it shows that no regular file has taken their
            // place.
            EXPECT_EQ(readText(path), before);
        }
    }
    std::system(("rm -rf " + folder).c_str());
}

TEST(Identity, Sha256OfKnownText) {
    // An array of three characters, not a string literal, so there is no closing zero that could
    // slip into the hash.
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(sha256Hex(abc, 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
