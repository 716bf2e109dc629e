#include "dat/mapped_file.hpp"

#include <windows.h>

#include <cstdint>
#include <utility>

namespace fernhollow {
namespace {

std::error_code last_error()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Closes the handle when the view is made (or has failed): a view outlives the file and mapping handles.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

std::expected<MappedFile, std::error_code> MappedFile::open(const std::filesystem::path& path)
{
    // Shared as the client shares its archives; while the view exists, Windows lets nobody cut the file
    // short. Backup semantics let a folder open, so that it is refused as a folder, not as access denied.
    const Handle file{::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr)};
    if (file.get() == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    // Asked first: a device such as NUL has no file information to give.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return std::unexpected(not_a_regular_file());
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file.get(), &information) == 0) return std::unexpected(last_error());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    }
    const auto size = (std::uint64_t{information.nFileSizeHigh} << 32U) | information.nFileSizeLow;
    if (size == 0) return MappedFile{nullptr, 0};
    if (!std::in_range<std::size_t>(size)) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    // The mapping and its view are made for exactly the size taken above, which the reader checks
    // against: a file cut short since then cannot be mapped for it, and the open fails.
    const Handle mapping{::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, information.nFileSizeHigh,
                                              information.nFileSizeLow, nullptr)};
    if (mapping.get() == nullptr) return std::unexpected(last_error());
    const void* const data = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
    if (data == nullptr) return std::unexpected(last_error());
    return MappedFile{static_cast<const std::byte*>(data), static_cast<std::size_t>(size)};
}

// Windows refuses to cut short a file while a view of it exists. Members, as on POSIX systems.
bool MappedFile::cut_short() const noexcept  // NOLINT(readability-convert-member-functions-to-static)
{
    return false;
}

bool MappedFile::seen_cut_short() const noexcept  // NOLINT(readability-convert-member-functions-to-static)
{
    return false;
}

void MappedFile::release() noexcept
{
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace fernhollow
