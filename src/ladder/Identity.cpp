/*
 * Makes, stores and uses the key pair that stands for a player, and holds the hex and SHA-256
 * helpers around it. Only the 32-byte seed goes to disk, as hex after a fixed mark; the full pair
 * is derived from it again on each load. Loading tries the file first and creates a key only when
 * the file does not exist, through a temporary file that is linked into place. Signing and
 * checking then work on the pair in memory.
 */
#include "ladder/Identity.h"

#include "ladder/LadderMessages.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* KEY_FILE_MARK = "ferrovox-ladder-key 1 ";

// Reads errno, so it must be called before a close or other call can change it.
std::string errnoText(const char* pattern, const std::string& path) {
    return fillIn(pattern, {path + ": " + std::strerror(errno)});
}

// Reads at most 4 KB of a regular file, never waiting on a pipe.
bool readSmallFile(const std::string& path, std::string& out, std::string* why, bool& missing) {
    missing = false;
    // The checks that follow are made on the open descriptor, so they concern the very file that
    // is read, even if the path is replaced meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only this error lets the caller create a key; a file that exists but cannot be opened
        // must not count as absent.
        missing = errno == ENOENT;
        if (why)
            *why = errnoText(LadderSays::KEY_UNREADABLE, path);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 4096) {
        ::close(fd);
        if (why)
            *why = fillIn(LadderSays::KEY_NOT_A_FILE, {path});
        return false;
    }
    char buffer[4096];
    ssize_t got = 0, n;
    // A read may return less than asked, so it goes on until the end of the file. Once the buffer
    // is full the size asked for is 0, read returns 0 and the loop ends.
    while ((n = ::read(fd, buffer + got, sizeof buffer - static_cast<std::size_t>(got))) > 0)
        got += n;
    ::close(fd);
    if (n < 0) {
        if (why)
            *why = errnoText(LadderSays::KEY_UNREADABLE, path);
        return false;
    }
    out.assign(buffer, static_cast<std::size_t>(got));
    return true;
}

// Writes the file beside path under a temporary name with mode 0600, flushes
// it and links it into place: never replaces a file that is already there.
bool writeNewPrivateFile(const std::string& path, const std::string& text, std::string* why) {
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if anything has the temporary name again after the unlink, so the
    // seed is never written into someone else's file or through a link.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = errnoText(LadderSays::KEY_UNWRITTEN, temporary);
        return false;
    }
    // fchmod sets the exact mode whatever the umask took away. The flush comes before the link, so
    // the final name does not appear before the contents have been flushed. A short write counts
    // as failure.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    if (!ok && why)
        *why = errnoText(LadderSays::KEY_UNWRITTEN, temporary);
    // close stands first in the condition so that the descriptor is closed even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    // link fails when path exists, where rename would replace the key there.
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0) {
        if (why)
            *why = errnoText(LadderSays::KEY_UNWRITTEN, path);
        ok = false;
    }
    ::unlink(temporary.c_str());
    return ok;
}

} // namespace

bool identityReady() {
    // sodium_init returns 1 when the library was already started, so only a negative value is a
    // failure. The static runs it once and keeps the answer.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool makeLadderKey(LadderKey& out) {
    if (!identityReady())
        return false;
    std::uint8_t seed[LADDER_SEED_SIZE];
    randombytes_buf(seed, sizeof seed);
    const bool ok = ladderKeyFromSeed(seed, out);
    // The seed alone is enough to rebuild the secret key, so its copy on the stack is wiped before
    // returning.
    sodium_memzero(seed, sizeof seed);
    return ok;
}

bool ladderKeyFromSeed(const std::uint8_t seed[LADDER_SEED_SIZE], LadderKey& out) {
    return identityReady() && crypto_sign_seed_keypair(out.publicKey, out.secretKey, seed) == 0;
}

std::string ladderKeyFileText(const LadderKey& key) {
    std::uint8_t seed[LADDER_SEED_SIZE];
    // libsodium's 64-byte secret key contains the seed, so it can be taken back out without being
    // stored separately in LadderKey.
    crypto_sign_ed25519_sk_to_seed(seed, key.secretKey);
    std::string text = KEY_FILE_MARK + hexText(seed, sizeof seed) + "\n";
    sodium_memzero(seed, sizeof seed);
    return text;
}

bool parseLadderKeyFile(const std::string& text, LadderKey& out) {
    const std::size_t mark = std::strlen(KEY_FILE_MARK);
    if (text.compare(0, mark, KEY_FILE_MARK) != 0)
        return false;
    std::string rest = text.substr(mark);
    // Line ends added by an editor are accepted; any other extra character, such as a trailing
    // space, makes the length wrong for parseHex.
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.pop_back();
    std::uint8_t seed[LADDER_SEED_SIZE];
    const bool ok = parseHex(rest, seed, sizeof seed) && ladderKeyFromSeed(seed, out);
    sodium_memzero(seed, sizeof seed);
    return ok;
}

// why has a meaning only with Failed: the first read also fills it when the file is merely
// missing, and a key may still be created after that.
KeyFileResult loadOrCreateLadderKey(const std::string& path, LadderKey& out, std::string* why,
                                    std::string* warning) {
    if (!identityReady()) {
        if (why)
            *why = LadderSays::NO_SIGNING;
        return KeyFileResult::Failed;
    }
    std::string text;
    bool missing = false;
    if (readSmallFile(path, text, why, missing)) {
        if (!parseLadderKeyFile(text, out)) {
            if (why)
                *why = fillIn(LadderSays::KEY_DAMAGED, {path});
            return KeyFileResult::Failed;
        }
        struct stat st;
        // Any permission bit for group or others counts: 0644 & 077 leaves 044. A failure to
        // change the mode only sets the warning, and the key is still used.
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            if (::chmod(path.c_str(), 0600) == 0) {
                if (warning)
                    *warning = path + " could be read by others: it is private again (mode 0600)";
            } else if (warning) {
                *warning =
                    errnoText("could be read by others, and cannot be made private: %s", path);
            }
        }
        return KeyFileResult::Loaded;
    }
    if (!missing)
        return KeyFileResult::Failed;
    if (!makeLadderKey(out)) {
        if (why)
            *why = LadderSays::NO_KEY;
        return KeyFileResult::Failed;
    }
    // The new key in out counts only once it is on disk. If the write fails, out is either filled
    // from the file now at path or the result is Failed; passing no why to the second read keeps
    // the write's message.
    if (!writeNewPrivateFile(path, ladderKeyFileText(out), why)) {
        // Another copy of the game may have made it just now: take that one.
        if (readSmallFile(path, text, nullptr, missing) && parseLadderKeyFile(text, out))
            return KeyFileResult::Loaded;
        return KeyFileResult::Failed;
    }
    return KeyFileResult::Created;
}

void signLadder(const LadderKey& key, const std::uint8_t* message, std::size_t size,
                std::uint8_t signature[LADDER_SIGNATURE_SIZE]) {
    crypto_sign_detached(signature, nullptr, message, size, key.secretKey);
}

bool verifyLadder(const std::uint8_t publicKey[LADDER_PUBLIC_KEY_SIZE], const std::uint8_t* message,
                  std::size_t size, const std::uint8_t signature[LADDER_SIGNATURE_SIZE]) {
    // Also false when libsodium could not start, so a false result does not by itself prove a
    // forged signature.
    return identityReady() && crypto_sign_verify_detached(signature, message, size, publicKey) == 0;
}

std::string hexText(const std::uint8_t* bytes, std::size_t size) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    return out;
}

bool parseHex(const std::string& text, std::uint8_t* out, std::size_t size) {
    // The length is checked first, which keeps every index below in range.
    if (text.size() != size * 2)
        return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "3f" gives 3 * 16 + 15 = 63. When a later digit is bad, the bytes before it have already
        // been written to out, so out is usable only after true.
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

// hexText writes lower case only, so equal data gives texts that compare equal as strings.
std::string sha256Hex(const std::uint8_t* data, std::size_t size) {
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    identityReady();
    crypto_hash_sha256(digest, data, size);
    return hexText(digest, sizeof digest);
}
