#pragma once
// Where the game's files live. Pure: the caller finds the executable's folder,
// checks whether it holds "gfx/" and reads the environment; this decides.
//
// A folder that holds gfx/ beside the executable (the build's game folder, an
// unpacked release archive) is a portable game: it reads and writes
// everything in that folder. Otherwise the game is installed under a prefix
// (PREFIX/bin/ferrovox): it reads its data from PREFIX/share/ferrovox (and its
// translations from PREFIX/share/locale) and keeps
// each user's files in $XDG_DATA_HOME/ferrovox (default
// ~/.local/share/ferrovox).
#include <string>

struct GamePathInputs {
    std::string executableFolder; // absolute, without a trailing slash
    bool executableFolderHasGfx = false;
    std::string xdgDataHome; // empty when unset
    std::string home;        // empty when unset
};

struct GamePaths {
    bool ok = false;
    bool portable = false;
    std::string dataFolder; // gfx/, sfx/, maps/, readme.txt
    // The translations, <code>/LC_MESSAGES/ferrovox.mo: locale/ in a portable
    // game's folder, PREFIX/share/locale when installed.
    std::string localeFolder;
    std::string userFolder; // constants.cfg, players.fvs, errorLog.txt, replays/, maps/
    std::string error;      // why no user folder could be chosen (when !ok)
};

GamePaths resolveGamePaths(const GamePathInputs& in);

// The folder that holds path, lexically ("/usr/bin" -> "/usr", "/" -> "/").
std::string parentFolder(const std::string& path);

// a + "/" + b without doubling the slash.
std::string joinPath(const std::string& a, const std::string& b);
