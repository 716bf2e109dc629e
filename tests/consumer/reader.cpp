// A user of the installed DAT reader (C++23): opens each archive it is given, walks its directory, and
// reads every file from four threads at once, each reading them all; every thread must see the same
// bytes. Prints each archive's kind, files, bytes and iteration; exit status 1 at the first fault.
#include <fernhollow-tools/dat.hpp>

#include <algorithm>
#include <iostream>
#include <span>
#include <thread>
#include <vector>

namespace {

// Every file's contents, in the walk's order; empty when a read fails.
std::vector<std::vector<std::byte>> read_all(const fernhollow::DatArchive& archive,
                                             const std::vector<fernhollow::DatEntry>& entries)
{
    std::vector<std::vector<std::byte>> contents;
    for (const auto& entry : entries) {
        auto read = archive.read(entry);
        if (!read) return {};
        contents.push_back(std::move(*read));
    }
    return contents;
}

}  // namespace

int main(int argc, char** argv)
{
    for (const char* path : std::span{argv, static_cast<std::size_t>(argc)}.subspan(1)) {
        const auto archive = fernhollow::DatArchive::open(path);
        if (!archive) {
            std::cerr << path << ": " << fernhollow::to_string(archive.error()) << '\n';
            return 1;
        }
        std::vector<fernhollow::DatEntry> entries;
        if (const auto walk = archive->for_each_entry([&](const auto& entry) { entries.push_back(entry); }); !walk) {
            std::cerr << path << ": " << fernhollow::to_string(walk.error()) << '\n';
            return 1;
        }
        std::vector<std::vector<std::vector<std::byte>>> seen(4);
        std::vector<std::thread> threads;
        for (auto& slot : seen) threads.emplace_back([&] { slot = read_all(*archive, entries); });
        for (auto& thread : threads) thread.join();
        std::size_t bytes = 0;
        for (const auto& file : seen.front()) bytes += file.size();
        const bool same = seen.front().size() == entries.size() &&
                          std::ranges::all_of(seen, [&](const auto& other) { return other == seen.front(); });
        const auto iteration = archive->iteration();
        if (!same || !iteration) {
            std::cerr << path << ": the threads did not read the same bytes, or the iteration is unreadable\n";
            return 1;
        }
        std::cout << fernhollow::kind_name(fernhollow::kind_of(archive->header())) << ": " << entries.size()
                  << " files, " << bytes << " bytes, iteration " << iteration->number << '\n';
    }
}
