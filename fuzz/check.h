#pragma once
// What a fuzz target found wrong: said on standard error, then an abort that
// libFuzzer (or the replay driver's test) reports with the input.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

inline void check(bool held, const std::string& what) {
    if (!held) broken(what);
}

}  // namespace fuzz
