#include "scratch_folder.hpp"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace kilnpack::tests {

ScratchFolder::ScratchFolder() : previous_(std::filesystem::current_path())
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("kilnpack-test-" + std::to_string(entropy()));
        if (std::filesystem::create_directory(candidate)) path_ = std::move(candidate);
    }
    if (path_.empty()) throw std::runtime_error("no scratch folder could be made");
    path_ = std::filesystem::canonical(path_);
    std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::file(const std::filesystem::path& relative, std::string_view contents) const
{
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out{target, std::ios::binary};
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out.flush()) throw std::runtime_error("cannot write the scratch file " + target.string());
}

void ScratchFolder::folder(const std::filesystem::path& relative) const
{
    std::filesystem::create_directories(path_ / relative);
}

std::set<std::filesystem::path> ScratchFolder::listing() const
{
    std::set<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator{path_}) {
        paths.insert(entry.path().lexically_relative(path_));
    }
    return paths;
}

}  // namespace kilnpack::tests
