/*
 * Runs a program as a child process, waits for it to end and returns its exit code, its captured
 * output and error text and its peak memory. The streams go to scratch files instead of pipes, so
 * the child can write any amount while the parent only waits. Arguments and environment are first
 * flattened into the wide strings that CreateProcessW takes, and the child receives its standard
 * handles by inheritance. Requests for a terminal or for limits throw std::invalid_argument.
 */
#include "support/run_process.hpp"

#include "cli/colour.hpp"
#include "support/file_contents.hpp"

#include "tools/ascii.hpp"
#include "tools/utf8.hpp"

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace fernhollow::tests {

std::expected<std::vector<std::string>, std::string> unprivileged_runner()
{
    return std::unexpected("Wine runs every program as the one user who started it, and a folder's access list "
                           "stops no one there");
}

namespace {

// One argument as the C runtime's parser reads it back: quoted when needed, backslashes doubled only
// where they precede a quote.
std::wstring quoted(const std::wstring& argument)
{
    // An empty argument must still be quoted, or it would vanish between the spaces of the command
    // line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A backslash followed by a quote becomes three backslashes and a quote: the first two
        // read back as one backslash, the third escapes the quote. Before other characters the
        // held backslashes go out unchanged.
        out.append(c == L'"' ? (2 * backslashes) + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

void check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string{what} + " failed with error " + std::to_string(::GetLastError()));
}

// A scratch file that the child writes one stream into; removed when done.
class CaptureFile {
public:
    CaptureFile()
    {
        std::random_device entropy;
        path_ = std::filesystem::temp_directory_path() / ("kilnpack-capture-" + std::to_string(entropy()));
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        handle_ = ::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        check(handle_ != INVALID_HANDLE_VALUE, "CreateFileW");
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    ~CaptureFile()
    {
        // The handle was opened without FILE_SHARE_DELETE, so the file cannot be removed while it
        // is open.
        close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    HANDLE handle() const { return handle_; }
    void close()
    {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        // Makes a second call harmless: run_process closes early and the destructor closes again.
        handle_ = INVALID_HANDLE_VALUE;
    }
    std::string contents() const { return file_contents(path_); }

private:
    std::filesystem::path path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// This process's environment without the colour variables, then `environment`: a block of
// NAME=value texts, each ended by a null, and a null after the last. Names ignore case on Windows.
std::wstring child_environment(const Environment& environment)
{
    std::wstring block;
    wchar_t* const inherited = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view variable{entry};
        // The search starts at 1 because Windows keeps entries such as =C:=C:\work, whose name
        // itself begins with an equals sign.
        const auto name = fernhollow::utf8_from_wide(variable.substr(0, variable.find(L'=', 1)));
        const bool colour = std::ranges::any_of(fernhollow::cli::colour_variable::all, [&](std::string_view unset) {
            return fernhollow::equal_ignoring_ascii_case(name, unset);
        });
        if (!colour) block.append(variable).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(inherited);
    // Added after the filter, so a caller can still set a colour variable on purpose.
    for (const auto& [name, value] : environment) {
        block.append(fernhollow::wide_from_utf8(std::string{name}.append("=").append(value))).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args, StandardOutput output,
                          const std::string& name, const Environment& environment)
{
    if (output == StandardOutput::Terminal) throw std::invalid_argument("run_process: no terminal on Windows");
    CaptureFile out;
    CaptureFile err;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // A child that reads its input meets the end of file at once instead of waiting.
    const HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(nothing != INVALID_HANDLE_VALUE, "CreateFileW NUL");

    HANDLE child_out = out.handle();
    HANDLE refusing = nullptr;
    if (output == StandardOutput::Refusing) {
        // Windows has no full device; a pipe whose reader is gone refuses every write as well.
        HANDLE reader = nullptr;
        // Both ends are inheritable, so the reader must be closed before the child starts: an
        // inherited copy would keep the pipe alive and let writes succeed.
        check(::CreatePipe(&reader, &refusing, &inherited, 0) != 0, "CreatePipe");
        ::CloseHandle(reader);
        child_out = refusing;
    } else if (output == StandardOutput::Closed) {
        child_out = nullptr;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = child_out;
    startup.hStdError = err.handle();

    // The program's path goes to CreateProcessW separately, so `name` changes only what the child
    // sees as its argument zero.
    std::wstring command_line = quoted(fernhollow::wide_from_utf8(name.empty() ? program : name));
    for (const auto& arg : args) command_line += L" " + quoted(fernhollow::wide_from_utf8(arg));
    PROCESS_INFORMATION process{};
    auto environment_block = child_environment(environment);
    // Under Wine, a start fails now and then with ERROR_INTERNAL_ERROR while the machine is busy, and
    // succeeds when tried again; any other failure is the test's to report.
    bool started = false;
    for (int tries = 0; tries < 3 && !started; ++tries) {
        if (tries > 0) ::Sleep(100);
        // CreateProcessW may write into the command line, hence the mutable buffer; the flag tells
        // it that the environment is wide text.
        started =
            ::CreateProcessW(fernhollow::wide_from_utf8(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, environment_block.data(), nullptr, &startup, &process) != 0;
        if (!started && ::GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    ::CloseHandle(nothing);
    if (refusing != nullptr) ::CloseHandle(refusing);
    check(started, "CreateProcessW");

    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    // The counters stay readable after the child has ended while its handle is open; a failed
    // query is reported as 0.
    const bool counted = ::GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory) != 0;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    out.close();
    err.close();
    // An exit code above the int range turns negative: 0xC0000005 comes back as -1073741819. The
    // captured output is empty when standard output was refusing or closed.
    return {static_cast<int>(status), out.contents(), err.contents(), counted ? memory.PeakWorkingSetSize : 0};
}

ProcessResult run_process_limited(const std::string& /*program*/, const std::vector<std::string>& /*args*/,
                                  const ProcessLimits& /*limits*/)
{
    throw std::invalid_argument("run_process_limited: no limits on Windows");
}

}  // namespace fernhollow::tests
