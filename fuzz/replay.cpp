// Feeds files to a fuzz target's entry point, so that its properties hold in every build over the seed
// corpus, with or without libFuzzer. Arguments are files or folders of files; a failed property aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs(const std::filesystem::path& argument)
{
    if (!std::filesystem::is_directory(argument)) return {argument};
    std::vector<std::filesystem::path> files{std::filesystem::directory_iterator{argument}, {}};
    std::ranges::sort(files);
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t count = 0;
    for (const char* argument : std::span{argv, static_cast<std::size_t>(argc)}.subspan(1)) {
        for (const auto& file : inputs(argument)) {
            std::ifstream in{file, std::ios::binary};
            if (!in) {
                std::cerr << "replay: cannot read " << file << '\n';
                return 1;
            }
            const std::vector<char> data{std::istreambuf_iterator<char>{in}, {}};
            std::clog << "replay: " << file.filename() << '\n';
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            ++count;
        }
    }
    std::cout << "replay: " << count << " inputs\n";
    return count > 0 ? 0 : 1;
}
