#pragma once
// Replacing a file whole or not at all.
#include <cstdio>
#include <functional>
#include <string>

// Writes `path` + ".tmp" beside `path` with `write`, flushes it to the disk and
// renames it over `path`. When `write` returns false or any step fails the
// temporary file is removed, `path` keeps its old bytes and false is returned.
// An existing `path` that may not be written (no write permission bit, or no
// access) is left as it is and false returned; a replaced file keeps its
// permission bits. The temporary file is only written when it is (or
// becomes) a regular file, so a pipe in its place cannot hold the game.
// When it fails, `failure` (if given) tells whether the file could be begun
// at all and why not ("No space left on device", "Permission denied", ...).
struct AtomicWriteFailure {
    bool begun = false; // the temporary file was made (the failure came later)
    std::string reason;
};
bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                         AtomicWriteFailure* failure = nullptr);

// The same with the bytes ready in memory.
bool writeFileAtomically(const std::string& path, const std::string& bytes,
                         AtomicWriteFailure* failure = nullptr);
