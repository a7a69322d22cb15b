#pragma once
// Hands a fuzz input to a reader as an open stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
