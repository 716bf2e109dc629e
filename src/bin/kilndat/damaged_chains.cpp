#include "bin/kilndat/damaged_chains.hpp"

#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/output.hpp"

#include <fernhollow-tools/dat_verify.hpp>

namespace kilndat {

std::optional<DamagedChains> damaged_chains(const fernhollow::DatArchive& archive, const std::string& path)
{
    // With none kept, verification keeps the first fault of each file it names and no other: one a file.
    const auto verification = fernhollow::verify(archive, {.faults_kept = 0, .inflate = false});
    if (!verification) {
        tell_error(sentence_about_archive(path, verification.error()));
        return std::nullopt;
    }
    DamagedChains damaged;
    for (const auto& fault : verification->faults) {
        if (fault.kind != fernhollow::DatFaultKind::Damage) continue;
        if (fault.damage) {
            damaged.try_emplace(fault.damage->file_id, *fault.damage);
            continue;
        }
        // Two records claiming a block: one clause, naming both, said of each.
        for (const auto& file : {fault.file_id, fault.other_file_id}) {
            if (file)
                damaged.try_emplace(*file,
                                    fernhollow::DatDamage{*file, fernhollow::DatDamage::Form::Clause, fault.what});
        }
    }
    return damaged;
}

}  // namespace kilndat
