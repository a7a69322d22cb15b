#include "core/AtomicFile.h"

#include "core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Without any write permission bit a file is read-only even for the
// superuser, who may otherwise write anything.
bool mayBeWritten(const std::string& path, const struct stat& info) {
    return (info.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}
} // namespace

bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !mayBeWritten(path, existing))
        return false;
    const std::string temp = path + ".tmp";
    std::FILE* out = openRegularFile(temp.c_str(), FileMode::Write);
    if (!out)
        return false;
    bool ok = true;
    if (exists && ::fchmod(fileno(out), existing.st_mode & 07777) != 0)
        ok = false;
    ok = ok && write(out);
    if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0)
        ok = false;
    if (std::fclose(out) != 0)
        ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    return writeFileAtomically(path, [&bytes](std::FILE* out) {
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    });
}
