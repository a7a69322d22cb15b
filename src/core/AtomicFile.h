#pragma once
// Replacing a file whole or not at all.
#include <cstdio>
#include <functional>
#include <string>

// Writes `path` + ".tmp" beside `path` with `write`, flushes it to the disk and
// renames it over `path`. When `write` returns false or any step fails the
// temporary file is removed, `path` keeps its old bytes and false is returned.
bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write);

// The same with the bytes ready in memory.
bool writeFileAtomically(const std::string& path, const std::string& bytes);
