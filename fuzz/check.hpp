// A failed property ends the run, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>
#include <iostream>
#include <source_location>

inline void fuzz_check(bool holds, std::source_location where = std::source_location::current())
{
    if (holds) return;
    std::cerr << "property failed at " << where.file_name() << ':' << where.line() << '\n';
    std::abort();
}
