#include "input_archives.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kilnpack {
namespace {

using fernhollow::DatArchive;
using fernhollow::DatError;

// Every id of the archive's files, ascending as the walk gives them. The iteration record says what the
// archive itself is, and every archive holds one: it is no file that two archives could clash over.
std::vector<std::uint32_t> ids_of(const std::filesystem::path& path)
{
    std::vector<std::uint32_t> ids;
    const auto archive = DatArchive::open(path);
    const auto walked = archive && archive->for_each_entry([&ids](const fernhollow::DatEntry& entry) {
        if (entry.id != fernhollow::iteration_record_id) ids.push_back(entry.id);
    });
    if (!walked) ids.clear();  // read whole before, so only a file changed since: no ids to compare
    return ids;
}

std::optional<std::uint32_t> lowest_shared(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    std::vector<std::uint32_t> shared;
    std::ranges::set_intersection(a, b, std::back_inserter(shared));
    if (shared.empty()) return std::nullopt;
    return shared.front();
}

}  // namespace

std::expected<InputArchive, DatError> read_input_archive(const std::filesystem::path& path)
{
    const auto archive = DatArchive::open(path);
    if (!archive) return std::unexpected(archive.error());
    std::size_t files = 0;
    if (const auto walk = archive->for_each_entry([&files](const fernhollow::DatEntry&) { ++files; }); !walk) {
        return std::unexpected(walk.error());
    }
    InputArchive read{fernhollow::kind_of(archive->header()), files, std::nullopt};
    auto iteration = archive->iteration();
    if (iteration) {
        read.iteration = *iteration;
    } else if (iteration.error() != DatError{DatError::NotFound{fernhollow::iteration_record_id}}) {
        return std::unexpected(std::move(iteration.error()));
    }
    return read;
}

std::optional<SharedFile> find_shared_file(const fernhollow::KilnpackOptions& options)
{
    // Only inputs that share their namespace with another are read again.
    std::map<std::string, std::size_t> under;
    for (const auto& input : options.inputs) {
        if (input.namespace_) ++under[*input.namespace_];
    }
    std::map<std::size_t, std::vector<std::uint32_t>> ids;
    const auto ids_of_input = [&](std::size_t i) -> const std::vector<std::uint32_t>& {
        auto [at, inserted] = ids.try_emplace(i);
        if (inserted) at->second = ids_of(options.inputs[i].path);
        return at->second;
    };
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        const auto& first = options.inputs[i].namespace_;
        if (!first || under[*first] < 2) continue;
        for (std::size_t j = i + 1; j < options.inputs.size(); ++j) {
            if (options.inputs[j].namespace_ != first) continue;
            if (const auto id = lowest_shared(ids_of_input(i), ids_of_input(j))) {
                return SharedFile{i, j, {*first, *id}};
            }
        }
    }
    return std::nullopt;
}

}  // namespace kilnpack
