#pragma once

#include <cstdio>
#include <cstdlib>

// A property the fuzz target found broken: says which and aborts, so that
// libFuzzer keeps the input that broke it.
[[noreturn]] inline void Fail(const char *what)
{
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char *what)
{
    if (!holds)
        Fail(what);
}
