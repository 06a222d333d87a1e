// What every fuzz target does when a promise does not hold: names it and aborts, so libFuzzer
// keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zumplek::fuzz {

[[noreturn]] inline void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

inline void check(bool holds, const char* promise) {
    if (!holds) broken(promise);
}

}  // namespace zumplek::fuzz
