// A fresh folder for one test, made the current folder while it lives and removed with all it holds.
#pragma once

#include <filesystem>
#include <set>
#include <string_view>

namespace kilnpack::tests {

class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }

    // Files and folders relative to the scratch folder; a file's parent folders are made as needed.
    void file(const std::filesystem::path& relative, std::string_view contents = {}) const;
    void folder(const std::filesystem::path& relative) const;

    // Every path below the folder, relative to it: to see that nothing was created or removed.
    std::set<std::filesystem::path> listing() const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace kilnpack::tests
