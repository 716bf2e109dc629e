// Verification over whole archives: nothing may crash, hang or allocate beyond what the archive could hold;
// the faults kept are no more than asked for, and an archive found sound reads whole through the reader.
#include "archive_file.hpp"
#include "check.hpp"

#include <fernhollow-tools/dat_verify.hpp>

#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = fernhollow::DatArchive::open(saved_archive("verify_fuzz", data, size),
                                                      {.inflated_size_limit = fuzz_inflated_size_limit});
    if (!archive) return 0;
    constexpr std::size_t kept = 8;
    const auto verification = fernhollow::verify(*archive, {.threads = 2, .faults_kept = kept});
    fuzz_check(verification.has_value());
    fuzz_check(verification->faults.size() <= kept);
    fuzz_check(verification->faults.size() + verification->faults_not_kept ==
               verification->damage + verification->warnings);
    if (verification->sound()) fuzz_check(reads_whole(*archive));
    return 0;
}
