#pragma once
// A player's identity on the ladder: an Ed25519 key pair (libsodium), made
// the first time the game goes online and kept in the user's folder, readable
// by its owner only. The ladder binds a name to the public key the first time
// the name is used; whoever holds the key file holds the name, and a lost key
// file is a lost name. Nothing else (no password, no account) is involved.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t LADDER_PUBLIC_KEY_SIZE = 32;
constexpr std::size_t LADDER_SECRET_KEY_SIZE = 64;
constexpr std::size_t LADDER_SIGNATURE_SIZE = 64;
constexpr std::size_t LADDER_SEED_SIZE = 32;
// The key file's name in the user's folder.
constexpr const char* LADDER_KEY_FILE = "ladder.key";

struct LadderKey {
    std::uint8_t publicKey[LADDER_PUBLIC_KEY_SIZE] = {};
    std::uint8_t secretKey[LADDER_SECRET_KEY_SIZE] = {};
};

// Whether libsodium could start (it refuses on a machine without a random
// source); every function below needs it.
bool identityReady();

// A new key pair from the system's random source.
bool makeLadderKey(LadderKey& out);
// The key pair of a 32-byte seed (the key file holds the seed).
bool ladderKeyFromSeed(const std::uint8_t seed[LADDER_SEED_SIZE], LadderKey& out);

// What loading the key file did.
enum class KeyFileResult {
    Loaded,  // read as it was
    Created, // there was none: a new key was made and written (mode 0600)
    Failed,  // why says what: unreadable, damaged, cannot be written
};
// Reads the key file at path, or makes one when there is none. A file that
// others may read is made private again (warning set). A damaged file is never
// overwritten: it may be the only copy of someone's name.
KeyFileResult loadOrCreateLadderKey(const std::string& path, LadderKey& out, std::string* why,
                                    std::string* warning = nullptr);

// The key file's text: "ferrovox-ladder-key 1 " and the seed as 64 hex digits.
std::string ladderKeyFileText(const LadderKey& key);
// Reads that text; false when it is anything else.
bool parseLadderKeyFile(const std::string& text, LadderKey& out);

void signLadder(const LadderKey& key, const std::uint8_t* message, std::size_t size,
                std::uint8_t signature[LADDER_SIGNATURE_SIZE]);
bool verifyLadder(const std::uint8_t publicKey[LADDER_PUBLIC_KEY_SIZE], const std::uint8_t* message,
                  std::size_t size, const std::uint8_t signature[LADDER_SIGNATURE_SIZE]);

// Lower-case hex of bytes, and back (false unless exactly 2*size hex digits).
std::string hexText(const std::uint8_t* bytes, std::size_t size);
bool parseHex(const std::string& text, std::uint8_t* out, std::size_t size);

// SHA-256 of bytes as 64 hex digits (recordings are kept under this name).
std::string sha256Hex(const std::uint8_t* data, std::size_t size);
