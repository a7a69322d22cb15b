#include "core/AtomicFile.h"

#include <unistd.h>

bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    const std::string temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return false;
    bool ok = write(out);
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
