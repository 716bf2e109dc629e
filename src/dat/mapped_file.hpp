// A file mapped read-only into memory, as the DAT reader reads archives: no copy, no system call per
// block, and any number of threads reading at once. One source file per platform implements it
// (mapped_file_posix.cpp, mapped_file_windows.cpp).
//
// Another program may cut the file short while it is mapped (the client's patcher rewrites archives in
// place). On POSIX systems a read past the new end would end the process (SIGBUS); the mapping is guarded
// instead: such a read finds zeros, and cut_short() says so from then on, as it does when the file is
// shorter than its mapping, for the reader to turn whatever it read into an error. Windows refuses to cut
// short a file that is mapped.
#pragma once

#include "dat/layer.hpp"

#include "tools/regular_file.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

namespace fernhollow {

class MappedFile {
public:
    // The system's reason when the file cannot be opened or mapped; a folder is refused as one
    // (is_a_directory), anything else but a regular file as not_a_regular_file(). An empty file maps to no
    // bytes.
    static std::expected<MappedFile, std::error_code> open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          guard_(std::exchange(other.guard_, nullptr))
    {
    }
    MappedFile& operator=(MappedFile&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            guard_ = std::exchange(other.guard_, nullptr);
        }
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { release(); }

    std::span<const std::byte> bytes() const noexcept { return {data_, size_}; }

    // Whether the file has been cut short under its mapping since it was opened: a read found it so, or
    // it is shorter now (a system call).
    bool cut_short() const noexcept;
    // Whether a read has found it so: no system call, but blind to a read inside the last page past the
    // new end, which finds zeros without a signal.
    bool seen_cut_short() const noexcept;

    struct Guard;  // the platform's watch over the mapping, where it needs one

private:
    MappedFile(const std::byte* data, std::size_t size, Guard* guard = nullptr) noexcept
        : data_(data), size_(size), guard_(guard)
    {
    }
    void release() noexcept;  // the platform's unmapping

    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    Guard* guard_ = nullptr;
};

// Why a reader's result is void: the file was cut short while it was read. Compares equal to
// std::errc::io_error.
std::error_code cut_short_while_read() noexcept;

}  // namespace fernhollow
