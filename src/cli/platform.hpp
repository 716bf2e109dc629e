// What the front end needs of the operating system beyond the standard library; one source file per
// platform implements it (platform_posix.cpp, platform_windows.cpp).
#pragma once

#include "cli/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fernhollow::cli::platform {

// Opens the file for reading and closes it again, reading nothing; the system's reason when it cannot.
std::error_code open_for_reading(const std::filesystem::path& path);

// Whether this process may create a file in the folder, with the rights of the user it runs as: write
// into it and search it. The system's reason when it may not; creates nothing.
std::error_code may_create_in(const std::filesystem::path& folder);

// A folder opened to make files in, by its handle: each file and folder below it is made relative to the
// folder itself, so that what becomes of its path while it is open does not move them, and no link below
// it is followed. Others may write into the folder too (their links and FIFOs, a second run): nothing is
// opened that they could have put there. Movable.
class Folder {
public:
    // The folder at `path`, made first (its parents too) where it is missing. The path is the user's,
    // followed as given, links and all.
    static std::expected<Folder, std::error_code> open(const std::filesystem::path& path);

    // The folders that open() or folder() made to give this one, outermost first: none where it was there.
    const std::vector<std::filesystem::path>& made() const { return made_; }

    // The empty folder `name` in this one removed: nothing where it holds anything, or is no folder.
    void remove_empty(std::string_view name) const;
    // The empty folder at `path` removed, the same way.
    static void remove_empty(const std::filesystem::path& path);
    // What made() gave removed again where it is empty, the innermost first.
    static void remove_empty_made(const std::vector<std::filesystem::path>& made);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // The folder `name` inside this one, made where it is missing. A link at `name` is refused, never
    // followed (std::errc::too_many_symbolic_link_levels), and so is anything else but a folder
    // (std::errc::not_a_directory).
    std::expected<Folder, std::error_code> folder(std::string_view name) const;

    // The bytes made the file `name` in this folder, so that whoever opens `name` finds all of them or no
    // file: they are written into a file with no name (Linux) or a new one under a name no one can
    // predict, which then takes `name`. An interrupted run leaves nothing behind, and two writers of one
    // name leave the bytes of one of them whole. Whatever is at `name` already (a file, a link, a FIFO) is
    // kept, and the error is std::errc::file_exists, unless `replace`, when it is replaced, never followed.
    std::error_code write_file_whole(std::string_view name, std::span<const std::byte> bytes, bool replace) const;

    // The path it was opened by, and the path of `name` in it: for what people are told.
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path path_of(std::string_view name) const;

private:
    friend std::error_code write_file_whole_named(const Folder& folder, std::string_view name,
                                                  std::span<const std::byte> bytes, bool replace);
    Folder(std::intptr_t handle, std::filesystem::path path, std::vector<std::filesystem::path> made = {})
        : handle_(handle), path_(std::move(path)), made_(std::move(made))
    {
    }
    void close() noexcept;

    std::intptr_t handle_;  // the platform's: a descriptor, or a HANDLE
    std::filesystem::path path_;
    std::vector<std::filesystem::path> made_;
};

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
