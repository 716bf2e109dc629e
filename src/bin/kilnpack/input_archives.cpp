/*
 * Opens each input archive far enough to describe it, and finds file ids that two inputs under one
 * explicit namespace both hold. compared_inputs picks the inputs whose ids matter,
 * read_input_archive collects those ids during its directory walk, and find_shared_file compares
 * the lists pair by pair. The lists must be ascending, since the comparison is a set intersection
 * over sorted ranges.
 */
#include "bin/kilnpack/input_archives.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <variant>

namespace kilnpack {
namespace {

using fernhollow::DatArchive;
using fernhollow::DatError;

std::optional<std::uint32_t> lowest_shared(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<std::uint32_t> shared;
    // The output is ascending as well, so its front is the lowest shared id: {1, 4, 9} and {4, 9}
    // give 4.
    std::ranges::set_intersection(a, b, std::back_inserter(shared));
    if (shared.empty()) return std::nullopt;
    return shared.front();
}

}  // namespace

std::expected<InputArchive, DatError> read_input_archive(const std::filesystem::path& path,
                                                         std::vector<std::uint32_t>* ids)
{
    const auto archive = DatArchive::open(path);
    if (!archive) return std::unexpected(archive.error());
    std::size_t files = 0;
    const auto walk = archive->for_each_entry([&files, ids](const fernhollow::DatEntry& entry) {
        ++files;
        // The count above includes the iteration record while this list leaves it out, so files
        // can exceed the ids added.
        if (ids != nullptr && entry.id != fernhollow::iteration_record_id) ids->push_back(entry.id);
    });
    if (!walk) return std::unexpected(walk.error());
    InputArchive read{fernhollow::kind_of(archive->header()), files, std::nullopt};
    auto iteration = archive->iteration();
    if (iteration) {
        // Only NotFound for the iteration record's own id leaves the field nullopt; another error
        // fails the whole read.
        read.iteration = *iteration;
    } else if (iteration.error() != DatError{DatError::NotFound{fernhollow::iteration_record_id}}) {
        return std::unexpected(std::move(iteration.error()));
    }
    return read;
}

std::vector<bool> compared_inputs(const fernhollow::KilnpackOptions& options)
{
    std::map<std::string, std::size_t> under;
    for (const auto& input : options.inputs) {
        if (input.namespace_) ++under[*input.namespace_];
    }
    // The answers need finished counts: namespaces a, b, a give true, false, true, and the first
    // could not be known before the third was counted.
    std::vector<bool> compared;
    compared.reserve(options.inputs.size());
    for (const auto& input : options.inputs) compared.push_back(input.namespace_ && under[*input.namespace_] > 1);
    return compared;
}

std::optional<SharedFile> find_shared_file(const fernhollow::KilnpackOptions& options,
                                           std::span<const std::vector<std::uint32_t>> ids)
{
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        const auto& first = options.inputs[i].namespace_;
        if (!first || ids[i].empty()) continue;
        for (std::size_t j = i + 1; j < options.inputs.size(); ++j) {
            // first holds a value here, so an input without a namespace never compares equal to
            // it.
            if (options.inputs[j].namespace_ != first) continue;
            if (const auto id = lowest_shared(ids[i], ids[j])) return SharedFile{i, j, {*first, *id}};
        }
    }
    return std::nullopt;
}

}  // namespace kilnpack
