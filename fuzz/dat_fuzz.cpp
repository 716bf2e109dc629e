// The DAT reader over whole archives: opened, walked, every entry found and read, the iteration decoded.
// Nothing may crash, hang or allocate beyond what the archive could hold (the fuzz runs with a malloc
// limit); and on an archive whose walk succeeds, the walk, find and read agree.
#include "archive_limits.hpp"
#include "check.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace {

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
    const auto archive = fernhollow::DatArchive::open(std::as_bytes(std::span{data, size}),
                                                      {.inflated_size_limit = fuzz_inflated_size_limit});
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
