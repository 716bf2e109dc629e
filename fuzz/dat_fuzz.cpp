// The DAT reader over whole archives: opened, walked, every entry found and read, the iteration decoded.
// Nothing may crash, hang or allocate beyond what the archive could hold (the fuzz runs with a malloc
// limit); and on an archive whose walk succeeds, the walk, find and read agree.
#include "check.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define FUZZ_PROCESS_ID _getpid()
#else
#include <unistd.h>
#define FUZZ_PROCESS_ID ::getpid()
#endif

namespace {

// The reader opens files, so each input becomes one: a file of this process's own.
const std::filesystem::path& scratch_file()
{
    static const auto path =
        std::filesystem::temp_directory_path() / ("dat_fuzz-" + std::to_string(FUZZ_PROCESS_ID) + ".dat");
    return path;
}

void check_agrees(const fernhollow::DatArchive& archive, const std::vector<fernhollow::DatEntry>& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        fuzz_check(i == 0 || entries[i - 1].id < entry.id);
        const auto found = archive.find(entry.id);
        fuzz_check(found.has_value() && *found == entry);
        const auto contents = archive.read(entry);
        if (!contents) continue;
        fuzz_check(entry.compressed() || contents->size() == entry.size);
        fuzz_check(archive.read(entry.id) == contents);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out{scratch_file(), std::ios::binary | std::ios::trunc};
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        fuzz_check(static_cast<bool>(out.flush()));
    }
    // A compressed file may inflate to 16 MiB: twice that, as its room grows, stays below the malloc limit.
    const auto archive =
        fernhollow::DatArchive::open(scratch_file(), {.inflated_size_limit = std::uint64_t{16} << 20U});
    if (!archive) return 0;
    fuzz_check(archive->header().file_size <= size);
    std::vector<fernhollow::DatEntry> entries;
    const auto walk = archive->for_each_entry([&](const fernhollow::DatEntry& entry) { entries.push_back(entry); });
    if (walk) check_agrees(*archive, entries);
    // Whatever they find, they find it without crashing or allocating past the archive.
    if (const auto iteration = archive->iteration())
        fuzz_check(archive->find(fernhollow::iteration_record_id).has_value());
    if (const auto found = archive->find(0x01000001)) fuzz_check(found->id == 0x01000001);
    return 0;
}
