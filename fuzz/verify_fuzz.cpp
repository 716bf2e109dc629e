// Verification over whole archives: nothing may crash, hang or allocate beyond what the archive could hold;
// it agrees with the reader both ways: an archive found sound reads whole, and every file that the reader
// refuses to read is one that verification names, whatever the cap on the faults kept.
#include "archive_limits.hpp"
#include "check.hpp"

#include <fernhollow-tools/dat_verify.hpp>

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace {

// What verify calls sound, the reader reads: the walk, and every file the walk gives.
bool reads_whole(const fernhollow::DatArchive& archive)
{
    std::vector<fernhollow::DatEntry> entries;
    if (!archive.for_each_entry([&](const fernhollow::DatEntry& entry) { entries.push_back(entry); })) return false;
    for (const auto& entry : entries) {
        if (!archive.read(entry)) return false;
    }
    return true;
}

// Each file that the walk past damage gives and the reader cannot read is named by a fault of damage.
bool names_every_unreadable_file(const fernhollow::DatArchive& archive, const fernhollow::DatVerification& found)
{
    std::set<std::uint32_t> named;
    for (const auto& fault : found.faults) {
        if (fault.kind != fernhollow::DatFaultKind::Damage) continue;
        if (fault.file_id) named.insert(*fault.file_id);
        if (fault.other_file_id) named.insert(*fault.other_file_id);
    }
    bool all_named = true;
    const auto walked = archive.for_each_entry(
        [&](const fernhollow::DatEntry& entry) {
            if (!archive.read(entry)) all_named = all_named && named.contains(entry.id);
        },
        [](const fernhollow::DatDirectoryFault&) {});
    return walked && all_named && named.size() == found.damaged_files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = fernhollow::DatArchive::open(std::as_bytes(std::span{data, size}),
                                                      {.inflated_size_limit = fuzz_inflated_size_limit});
    if (!archive) return 0;
    constexpr std::size_t kept = 8;
    const auto verification = fernhollow::verify(*archive, {.threads = 2, .faults_kept = kept});
    fuzz_check(verification.has_value());
    // Past the cap, only faults that name a file not named yet are kept.
    fuzz_check(verification->faults.size() <= kept + verification->damaged_files);
    fuzz_check(verification->faults.size() + verification->faults_not_kept ==
               verification->damage + verification->warnings);
    if (verification->sound()) fuzz_check(reads_whole(*archive));
    fuzz_check(names_every_unreadable_file(*archive, *verification));
    return 0;
}
