/*
 * Gives a test a newly created folder under the system's temporary directory and fills it with
 * files, folders and links on request. The current folder belongs to the whole process, so objects
 * whose lives overlap must end in reverse order, and other threads see the change too.
 */
#include "support/scratch_folder.hpp"

#include "tools/path_text.hpp"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace fernhollow::tests {
namespace {

namespace fs = std::filesystem;

fs::path relative_path(std::string_view name)
{
    return fernhollow::path_from_utf8(std::string{name});
}

// False when the platform's library cannot make such a thing at all; other failures throw.
template <typename Make>
bool made_unless_unsupported(Make make)
{
    try {
        make();
        return true;
    } catch (const fs::filesystem_error& error) {
        const auto code = error.code();
        if (code == std::errc::function_not_supported || code == std::errc::operation_not_supported) return false;
        throw;
    }
}

}  // namespace

ScratchFolder::ScratchFolder() : previous_(fs::current_path())
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        auto candidate = fs::temp_directory_path() / ("kilnpack-test-" + std::to_string(entropy()));
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another attempt rather than a shared folder.
        if (fs::create_directory(candidate)) path_ = std::move(candidate);
    }
    if (path_.empty()) throw std::runtime_error("no scratch folder could be made");
    // Symbolic links in the temporary path are resolved, so path() matches what a program reads
    // back as its current folder.
    path_ = fs::canonical(path_);
    fs::current_path(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Windows does not remove a process's current folder, so this one moves out first.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

bool ScratchFolder::try_file(std::string_view name, std::string_view contents) const
{
    const auto target = path_ / relative_path(name);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return false;
    std::ofstream out{target, std::ios::binary};
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Flushing brings out a failed write now; a failed open also ends here as false.
    return static_cast<bool>(out.flush());
}

void ScratchFolder::file(std::string_view name, std::string_view contents) const
{
    const auto target = path_ / relative_path(name);
    fs::create_directories(target.parent_path());
    std::ofstream out{target, std::ios::binary};
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out.flush()) throw std::runtime_error("cannot write the scratch file " + fernhollow::path_to_utf8(target));
}

void ScratchFolder::folder(std::string_view name) const
{
    fs::create_directories(path_ / relative_path(name));
}

bool ScratchFolder::symlink(std::string_view target, std::string_view link) const
{
    // The target is stored as given, not joined to path_, so it resolves from the link's own
    // folder: a link sub/l to a names sub/a.
    return made_unless_unsupported([&] { fs::create_symlink(relative_path(target), path_ / relative_path(link)); });
}

bool ScratchFolder::directory_symlink(std::string_view target, std::string_view link) const
{
    return made_unless_unsupported(
        [&] { fs::create_directory_symlink(relative_path(target), path_ / relative_path(link)); });
}

std::set<fs::path> ScratchFolder::listing() const
{
    std::set<fs::path> paths;
    // Links to folders are listed but not followed.
    for (const auto& entry : fs::recursive_directory_iterator{path_})
        paths.insert(entry.path().lexically_relative(path_));
    return paths;
}

}  // namespace fernhollow::tests
