#pragma once
// Hands a fuzz input to a reader the way the game meets it: as a file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// A file in memory-backed storage holding the input, rewritten per input.
inline const char* inputFile(const std::uint8_t* data, std::size_t size, const char* name) {
    static std::string path;
    if (path.empty()) {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(base) + "/ferrovox-fuzz-" + std::to_string(getpid()) + "-" + name;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    return path.c_str();
}

// The input as an open stream in memory (for readers that take a stream).
inline std::FILE* inputStream(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return std::fopen("/dev/null", "r");
    return fmemopen(const_cast<std::uint8_t*>(data), size, "r");
}

// A failed promise of a reader: stop at once so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "broken promise: %s (%s:%d)\n", #condition, __FILE__, __LINE__);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
