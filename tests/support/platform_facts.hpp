// What the tests expect of the platform they run on, where platforms differ: stated by each platform's
// file (platform_facts_posix.cpp, platform_facts_windows.cpp), not asked of the code under test.
#pragma once

#include <cstdio>
#include <string_view>

namespace fernhollow::tests {

struct PlatformFacts {
    bool arguments_are_bytes;           // any bytes reach the program (POSIX); else UTF-16 (Windows)
    bool file_names_ignore_case;        // A.DAT is a.dat (Windows)
    bool pseudo_terminals;              // run_process can put the program on a terminal (POSIX)
    bool open_files_keep_their_length;  // a file open for reading cannot be cut short (Windows)
    std::string_view through_a_file;    // the system's words for a path that goes on through a file
    std::string_view null_device;       // a name that opens no regular file: /dev/null, NUL
    // run_process_limited can hold a program to a file size (POSIX), and to an address space (POSIX, where the
    // program is not built with a sanitizer, whose shadow memory no such limit leaves room for).
    bool limits_file_size;
    bool limits_address_space;
};
extern const PlatformFacts this_platform;

// A C stream whose every write fails and says nothing about why: errno stays as it was. Null where the C
// library makes no stream from functions (Windows, whose programs write to its handles, not C streams).
std::FILE* silent_stream();

}  // namespace fernhollow::tests
