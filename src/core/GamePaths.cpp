/*
 * Works out the game's folders by string work alone, without looking at the disk. resolveGamePaths
 * settles the portable case first; otherwise it derives the data folders from the executable's
 * parent and the user folder from the environment.
 */
#include "core/GamePaths.h"

namespace {
std::string withoutTrailingSlashes(std::string path) {
    // Stops at one character, so "/" stays the root instead of becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The XDG rules: a relative or empty value is ignored.
bool usable(const std::string& folder) {
    return !folder.empty() && folder[0] == '/';
}
} // namespace

std::string parentFolder(const std::string& path) {
    std::string p = withoutTrailingSlashes(path);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    // Trimmed again because a doubled slash leaves one behind: "/usr//bin" is cut to "/usr/", then
    // to "/usr".
    return withoutTrailingSlashes(p.substr(0, slash));
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

GamePaths resolveGamePaths(const GamePathInputs& in) {
    GamePaths paths;
    const std::string exe = withoutTrailingSlashes(in.executableFolder);
    if (in.executableFolderHasGfx) {
        paths.ok = true;
        paths.portable = true;
        paths.dataFolder = exe;
        paths.localeFolder = joinPath(exe, "locale");
        paths.userFolder = exe;
        return paths;
    }
    paths.dataFolder = joinPath(parentFolder(exe), "share/ferrovox");
    paths.localeFolder = joinPath(parentFolder(exe), "share/locale");
    // A relative XDG_DATA_HOME falls through to HOME just as an unset one does.
    if (usable(in.xdgDataHome)) {
        paths.userFolder = joinPath(withoutTrailingSlashes(in.xdgDataHome), "ferrovox");
    } else if (usable(in.home)) {
        paths.userFolder = joinPath(withoutTrailingSlashes(in.home), ".local/share/ferrovox");
    } else {
        // ok stays false here although dataFolder and localeFolder are already filled in.
        paths.error = "neither XDG_DATA_HOME nor HOME names an absolute folder";
        return paths;
    }
    paths.ok = true;
    return paths;
}
