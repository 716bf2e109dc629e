// The DAT reader opens files, so each input of its fuzz targets becomes one: a file of this process's own,
// named for the target.
#pragma once

#include "check.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// The target's file, removed when the process ends.
struct SavedArchive {
    explicit SavedArchive(std::filesystem::path saved) : path(std::move(saved)) {}
    SavedArchive(const SavedArchive&) = delete;
    SavedArchive& operator=(const SavedArchive&) = delete;
    ~SavedArchive()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::filesystem::path path;
};

// The input written to the target's file, whose path is returned. A random name keeps the processes of one
// target apart (libFuzzer's -jobs) with no call into the system.
inline const std::filesystem::path& saved_archive(std::string_view target, const std::uint8_t* data, std::size_t size)
{
    static const SavedArchive saved{std::filesystem::temp_directory_path() /
                                    (std::string{target} + "-" + std::to_string(std::random_device{}()) + ".dat")};
    std::ofstream out{saved.path, std::ios::binary | std::ios::trunc};
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    fuzz_check(static_cast<bool>(out.flush()));
    return saved.path;
}

// A compressed file may inflate to 16 MiB: twice that, as its room grows, stays below the malloc limit.
inline constexpr std::uint64_t fuzz_inflated_size_limit = std::uint64_t{16} << 20U;
