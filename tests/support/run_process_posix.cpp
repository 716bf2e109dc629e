#include "support/run_process.hpp"

#include "cli/colour.hpp"
#include "support/file_contents.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace fernhollow::tests {

// Root passes every mode bit; util-linux's setpriv runs a program as nobody, where it is installed.
std::expected<std::vector<std::string>, std::string> unprivileged_runner()
{
    if (::geteuid() != 0) return std::vector<std::string>{};
    for (const auto* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"}) {
        if (::access(setpriv, X_OK) == 0) {
            return std::vector<std::string>{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
    }
    return std::unexpected("this test runs as root, whom no mode bit stops, and setpriv, which would run kilnpack "
                           "as nobody, is not installed");
}

namespace {

[[noreturn]] void fail_with(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A scratch file that the child writes one stream into; removed when done.
class CaptureFile {
public:
    CaptureFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kilnpack-capture-XXXXXX").string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0) fail_with("mkstemp");
        path_ = pattern;
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    ~CaptureFile()
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    std::string contents() const { return file_contents(path_); }

private:
    int fd_ = -1;
    std::string path_;
};

// A pseudo-terminal in raw mode, so that the bytes written to it are the bytes read from it; its
// terminal side becomes one of the child's streams.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) fail_with("posix_openpt");
        std::array<char, 128> name{};
        if (::ptsname_r(controller_, name.data(), name.size()) != 0) fail_with("ptsname_r");
        terminal_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);  // NOLINT: POSIX varargs
        termios mode{};
        if (terminal_ < 0 || ::tcgetattr(terminal_, &mode) != 0) fail_with("open the terminal");
        ::cfmakeraw(&mode);
        if (::tcsetattr(terminal_, TCSANOW, &mode) != 0) fail_with("tcsetattr");
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal()
    {
        close_terminal();
        if (controller_ >= 0) ::close(controller_);
    }

    int terminal() const { return terminal_; }
    // Once the child has it: this process keeps no copy, so that reading ends when the child's ends.
    void close_terminal()
    {
        if (terminal_ >= 0) ::close(terminal_);
        terminal_ = -1;
    }
    // Reads what is there; false once the child's side is closed and everything has been read.
    bool read_into(std::string& text) const
    {
        std::array<char, 4096> buffer{};
        const auto count = ::read(controller_, buffer.data(), buffer.size());
        if (count > 0) text.append(buffer.data(), static_cast<std::size_t>(count));
        return count > 0 || (count < 0 && errno == EINTR);
    }
    int controller() const { return controller_; }

private:
    int controller_ = -1;
    int terminal_ = -1;
};

// A terminal for standard output and another for standard error.
struct Terminals {
    PseudoTerminal out;
    PseudoTerminal err;
};

// Both terminals read until the child has closed both; this process keeps no copy of their child sides.
void read_terminals(Terminals& both, ProcessResult& result)
{
    both.out.close_terminal();
    both.err.close_terminal();
    std::array<pollfd, 2> polled{{{both.out.controller(), POLLIN, 0}, {both.err.controller(), POLLIN, 0}}};
    std::array<std::string*, 2> texts{&result.out, &result.err};
    std::array<bool, 2> open{true, true};
    std::array<const PseudoTerminal*, 2> terminals{&both.out, &both.err};
    while (open[0] || open[1]) {
        for (std::size_t i = 0; i < polled.size(); ++i) polled[i].fd = open[i] ? terminals[i]->controller() : -1;
        if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) fail_with("poll");
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (open[i] && polled[i].revents != 0) open[i] = terminals[i]->read_into(*texts[i]);
        }
    }
}

// This process's environment without the colour variables, then `environment`.
std::vector<std::string> child_environment(const Environment& environment)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable{*entry};
        const auto name = variable.substr(0, variable.find('='));
        if (std::ranges::find(fernhollow::cli::colour_variable::all, name) ==
            fernhollow::cli::colour_variable::all.end()) {
            variables.emplace_back(variable);
        }
    }
    for (const auto& [name, value] : environment) variables.push_back(std::string{name}.append("=").append(value));
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args, StandardOutput output,
                          const std::string& name, const Environment& environment)
{
    CaptureFile out;
    CaptureFile err;
    std::optional<Terminals> terminals;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    switch (output) {
    case StandardOutput::Captured: posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO); break;
    case StandardOutput::Refusing:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
    case StandardOutput::Closed: posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO); break;
    case StandardOutput::Terminal:
        terminals.emplace();
        posix_spawn_file_actions_adddup2(&actions, terminals->out.terminal(), STDOUT_FILENO);
        break;
    }
    posix_spawn_file_actions_adddup2(&actions, terminals ? terminals->err.terminal() : err.fd(), STDERR_FILENO);

    std::vector<std::string> argv_text{name.empty() ? program : name};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    auto environment_text = child_environment(environment);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, pointers(argv_text).data(),
                                    pointers(environment_text).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn " + program);

    ProcessResult result;
    if (terminals) read_terminals(*terminals, result);
    int status = 0;
    rusage used{};
    while (::wait4(child, &status, 0, &used) < 0) {
        if (errno != EINTR) fail_with("wait4");
    }
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    constexpr std::uint64_t kib = 1024;  // Linux counts ru_maxrss in KiB
    result.peak_resident_bytes = static_cast<std::uint64_t>(used.ru_maxrss) * kib;
    if (!terminals) {
        result.out = out.contents();
        result.err = err.contents();
    }
    return result;
}

ProcessResult run_process_limited(const std::string& program, const std::vector<std::string>& args,
                                  const ProcessLimits& limits)
{
    // The shell sets the limits on itself and becomes the program: the limits are the program's from its
    // first instruction. A write past the file size raises SIGXFSZ, which is ignored so that it fails instead.
    constexpr std::uint64_t kib = 1024;
    constexpr std::uint64_t block = 512;  // ulimit -f counts blocks of 512 bytes
    std::string script = "trap '' XFSZ";
    if (limits.address_space != 0) script += "; ulimit -v " + std::to_string(limits.address_space / kib);
    if (limits.file_size != 0) script += "; ulimit -f " + std::to_string(limits.file_size / block);
    script += "; exec \"$@\"";
    std::vector<std::string> shell_args{"-c", script, "sh", program};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return run_process("/bin/sh", shell_args);
}

}  // namespace fernhollow::tests
