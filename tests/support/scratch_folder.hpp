// A fresh folder for one test, made the current folder while it lives and removed with all it holds.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace fernhollow::tests {

class ScratchFolder {
public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }

    // Names are UTF-8, relative to the scratch folder; a file's parent folders are made as needed.
    void file(std::string_view name, std::string_view contents = {}) const;
    void folder(std::string_view name) const;
    // False where the filesystem refuses the name (Windows: control characters).
    bool try_file(std::string_view name, std::string_view contents = {}) const;
    // False where this platform's library makes no symbolic links (libstdc++ on Windows).
    bool symlink(std::string_view target, std::string_view link) const;
    bool directory_symlink(std::string_view target, std::string_view link) const;

    // Every path below the folder, relative to it: to see that nothing was created or removed.
    std::set<std::filesystem::path> listing() const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace fernhollow::tests
