/*
 * Gathers what the machine says about folders, the executable's place and two environment
 * variables, and leaves the choice between them to resolveGamePaths. enterUserFolder then acts on
 * that result: it creates what is missing and changes the working folder, which relative file
 * names depend on from then on.
 */
#include "shell/GameFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string executableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    buffer[n] = '\0';
    return parentFolder(buffer);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// mkdir -p, with the user's own permissions.
bool makeFolders(const std::string& path, std::string* problem) {
    if (path.empty() || isFolder(path))
        return true;
    const std::string parent = parentFolder(path);
    // Parents are made first: for /a/b/c with only /a present, b is made, then c. A path that is
    // its own parent, like the root, ends the recursion.
    if (parent != path && !makeFolders(parent, problem))
        return false;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        *problem = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace

GamePaths locateGameFolders() {
    GamePathInputs in;
    in.executableFolder = executableFolder();
    in.executableFolderHasGfx = isFolder(joinPath(in.executableFolder, "gfx"));
    in.xdgDataHome = environment("XDG_DATA_HOME");
    in.home = environment("HOME");
    return resolveGamePaths(in);
}

bool enterUserFolder(const GamePaths& paths, std::string* problem) {
    if (!paths.portable) {
        for (const char* sub : {"", "maps", "replays"}) {
            if (!makeFolders(joinPath(paths.userFolder, sub), problem))
                return false;
        }
    }
    // Comes after the creation, as a folder that does not exist cannot be entered.
    if (chdir(paths.userFolder.c_str()) != 0) {
        *problem = "cannot enter " + paths.userFolder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string gameDataFolder(const GamePaths& paths) {
    // The "." holds only once enterUserFolder has succeeded.
    return paths.portable ? "." : paths.dataFolder;
}
