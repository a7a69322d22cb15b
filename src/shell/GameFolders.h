#pragma once
// Finds the game's folders on this machine (the executable's own folder, the
// environment) and makes the user's folder the working folder, so that the
// files the game writes ("constants.cfg", "players.fvs", "errorLog.txt", ...)
// land there under their usual names.
#include "core/GamePaths.h"

#include <string>

// The folders for the running executable.
GamePaths locateGameFolders();

// Creates the user's folder with its maps/ and replays/ when they are missing
// (a portable game's folder is left as it is) and makes it the working folder.
bool enterUserFolder(const GamePaths& paths, std::string* problem);

// The data folder as the game names it: "." for a portable game, whose working
// folder is its own folder, else the installed data folder.
std::string gameDataFolder(const GamePaths& paths);
