#include "run_process.hpp"

#include "file_contents.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace kilnpack::tests {

const PlatformFacts this_platform{.arguments_are_bytes = true, .file_names_ignore_case = false};

namespace {

// A scratch file that the child writes one stream into; removed when done.
class CaptureFile {
public:
    CaptureFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kilnpack-capture-XXXXXX").string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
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

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args, StandardOutput output,
                          const std::string& name)
{
    CaptureFile out;
    CaptureFile err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    switch (output) {
    case StandardOutput::Captured: posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO); break;
    case StandardOutput::Refusing:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
    case StandardOutput::Closed: posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO); break;
    }
    posix_spawn_file_actions_adddup2(&actions, err.fd(), STDERR_FILENO);

    std::vector<std::string> argv_text{name.empty() ? program : name};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn " + program);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.contents(), err.contents()};
}

}  // namespace kilnpack::tests
