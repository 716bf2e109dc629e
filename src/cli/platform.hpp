// What the front end needs of the operating system beyond the standard library; one source file per
// platform implements it (platform_posix.cpp, platform_windows.cpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace fernhollow::cli::platform {

// Opens the file for reading and closes it again, reading nothing; the system's reason when it cannot.
std::error_code open_for_reading(const std::filesystem::path& path);

// Whether this process may create a file in the folder, with the rights of the user it runs as: write
// into it and search it. The system's reason when it may not; creates nothing.
std::error_code may_create_in(const std::filesystem::path& folder);

// The bytes made the file at `target`, in an existing folder, so that whoever opens `target` finds all of
// them or no file: an interrupted write leaves none there. A file already at `target` is kept, and the
// error is std::errc::file_exists, unless `replace`; no check made before the write can be outrun.
std::error_code write_file_whole(const std::filesystem::path& target, std::span<const std::byte> bytes, bool replace);

enum class Stream { Output, Error };

// All of the UTF-8 text on the stream, and flushed. The bytes go out as they are, with no line-end or
// code-page conversion; a console is given the characters themselves, whatever its code page. The
// system's reason when the stream did not take all of it (closed, or a full device).
std::error_code write(Stream stream, std::string_view text);

// Whether a terminal (a console) shows the stream: where a person reads it, not a pipe or a file.
bool is_terminal(Stream stream);

// Whether file names match whatever the case of their ASCII letters (Windows: A.DAT is a.dat).
bool file_names_ignore_case();

// Whether a terminal shows the stream, in ANSI colour: on POSIX systems a terminal; on Windows a console
// that takes virtual-terminal sequences, which this switches on for the stream (a console that refuses
// them is no such terminal).
bool shows_colour(Stream stream);

// Whether a terminal is to be expected without TERM: Windows consoles set none; POSIX terminals do.
bool terminals_set_no_term();

}  // namespace fernhollow::cli::platform
