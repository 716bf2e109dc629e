#include "platform.hpp"
#include "platform_named.hpp"

#include "utf8.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

namespace fernhollow::cli::platform {
namespace {

std::error_code last_error()
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// WriteFile and WriteConsoleW may each take part of what they are given.
template <typename Char, typename WriteSome>
std::error_code write_all(std::basic_string_view<Char> text, WriteSome write_some)
{
    while (!text.empty()) {
        DWORD taken = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 20U));
        if (!write_some(text.data(), chunk, &taken)) return last_error();
        if (taken == 0) return std::make_error_code(std::errc::io_error);
        text.remove_prefix(taken);
    }
    return {};
}

HANDLE standard_handle(Stream stream)
{
    return ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

std::error_code open_for_reading(const std::filesystem::path& path)
{
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    ::CloseHandle(file);
    return {};
}

std::error_code may_create_in(const std::filesystem::path& folder)
{
    // The folder opened for the rights that adding a file to it takes, so that Windows itself checks them
    // against its access list and this process's token; backup semantics are what open a folder at all.
    const HANDLE opened = ::CreateFileW(folder.c_str(), FILE_ADD_FILE | FILE_TRAVERSE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return last_error();
    ::CloseHandle(opened);
    return {};
}

std::error_code write_file_whole_named(const std::filesystem::path& target, std::span<const std::byte> bytes,
                                       bool replace)
{
    const auto partial = target.parent_path() / (L"." + target.filename().wstring() + L".partial");
    const HANDLE file =
        ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    auto error = write_all(std::string_view{reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                           [file](const char* data, DWORD size, DWORD* taken) {
                               return ::WriteFile(file, data, size, taken, nullptr) != 0;
                           });
    if (::CloseHandle(file) == 0 && !error) error = last_error();
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that exists, in the same step.
    if (!error && ::MoveFileExW(partial.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) == 0) {
        const DWORD reason = ::GetLastError();
        error = reason == ERROR_ALREADY_EXISTS || reason == ERROR_FILE_EXISTS
                    ? std::make_error_code(std::errc::file_exists)
                    : std::error_code{static_cast<int>(reason), std::system_category()};
    }
    if (error) ::DeleteFileW(partial.c_str());
    return error;
}

std::error_code write_file_whole(const std::filesystem::path& target, std::span<const std::byte> bytes, bool replace)
{
    return write_file_whole_named(target, bytes, replace);
}

std::error_code write(Stream stream, std::string_view text)
{
    const HANDLE handle = standard_handle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {ERROR_INVALID_HANDLE, std::system_category()};
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) != 0) {
        // A console shows characters, not bytes in its code page: hand it UTF-16.
        const auto wide = fernhollow::wide_from_utf8(text);
        return write_all(std::wstring_view{wide}, [handle](const wchar_t* data, DWORD size, DWORD* taken) {
            return ::WriteConsoleW(handle, data, size, taken, nullptr) != 0;
        });
    }
    return write_all(text, [handle](const char* data, DWORD size, DWORD* taken) {
        return ::WriteFile(handle, data, size, taken, nullptr) != 0;
    });
}

bool file_names_ignore_case()
{
    return true;
}

bool is_terminal(Stream stream)
{
    DWORD mode = 0;
    return ::GetConsoleMode(standard_handle(stream), &mode) != 0;  // fails for a pipe or a file
}

bool shows_colour(Stream stream)
{
    const HANDLE handle = standard_handle(stream);
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode) == 0) return false;  // a pipe or a file
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool terminals_set_no_term()
{
    return true;
}

}  // namespace fernhollow::cli::platform
