#include "mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fernhollow {
namespace {

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

// Closes the descriptor when the mapping is made (or has failed): a mapping outlives it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::expected<MappedFile, std::error_code> MappedFile::open(const std::filesystem::path& path)
{
    // Non-blocking: a FIFO put where an archive was expected must not stall the open.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};  // NOLINT: varargs
    if (file.get() < 0) return std::unexpected(last_error());
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) return std::unexpected(last_error());
    if (S_ISDIR(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(status.st_mode)) return std::unexpected(not_a_regular_file());
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) return MappedFile{nullptr, 0};
    void* const data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (data == MAP_FAILED) return std::unexpected(last_error());  // NOLINT: the system's own constant
    return MappedFile{static_cast<const std::byte*>(data), size};
}

void MappedFile::release() noexcept
{
    if (data_ != nullptr) ::munmap(const_cast<std::byte*>(data_), size_);  // NOLINT: munmap takes void*
    data_ = nullptr;
    size_ = 0;
}

}  // namespace fernhollow
