/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so the
 * target's bytes stay untouched until the last step. Each step's result runs through one check
 * that remembers the first error, which becomes the caller's reason and errno.
 */
#include "core/AtomicFile.h"

#include "core/Files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Without any write permission bit a file is read-only even for the
// superuser, who may otherwise write anything.
bool mayBeWritten(const std::string& path, const struct stat& info) {
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}
} // namespace

bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                         AtomicWriteFailure* failure) {
    AtomicWriteFailure ignored;
    AtomicWriteFailure& f = failure ? *failure : ignored;
    f = AtomicWriteFailure();
    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !mayBeWritten(path, existing)) {
        f.reason = "it is read-only";
        return false;
    }
    const std::string temp = path + ".tmp";
    std::FILE* out = openRegularFile(temp.c_str(), FileMode::Write, &f.reason);
    if (!out)
        return false;
    f.begun = true;
    int error = 0;
    auto check = [&error](bool good) {
        // Only the first error is kept; a writer that fails without setting errno counts as EIO.
        if (!good && error == 0)
            error = errno ? errno : EIO;
        return good;
    };
    errno = 0;
    bool ok = true;
    if (exists)
        ok = check(::fchmod(fileno(out), existing.st_mode & 07777) == 0);
    ok = ok && check(write(out));
    // check() stands before ok, so flushing and closing run even after a failed write, and the
    // stream is closed on every path from here.
    ok = check(std::fflush(out) == 0 && ::fsync(fileno(out)) == 0) && ok;
    ok = check(std::fclose(out) == 0) && ok;
    if (ok)
        ok = check(std::rename(temp.c_str(), path.c_str()) == 0);
    if (!ok) {
        std::remove(temp.c_str());
        f.reason = std::strerror(error);
        // Set again because remove and strerror may have changed errno.
        errno = error;
    }
    return ok;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes,
                         AtomicWriteFailure* failure) {
    return writeFileAtomically(
        path,
        [&bytes](std::FILE* out) {
            return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        },
        failure);
}
