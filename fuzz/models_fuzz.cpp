// The readers of models, Setups and rooms and kilndat's glTF writer, over any bytes: the first byte picks
// the kind of record, the rest is the record, read as the file whose id its first four bytes give. A model
// that reads is made triangles (each index naming a vertex, each normal of unit length, every number a
// number) and a glTF binary file whose header and chunks say its own lengths; what it needs is missing, and
// said so.
#include "check.hpp"

#include "bin/kilndat/memory_budget.hpp"
#include "bin/kilndat/model_mesh.hpp"
#include "bin/kilndat/model_sources.hpp"
#include "bin/kilndat/models.hpp"
#include "bin/kilndat/palettes.hpp"

#include <fernhollow-tools/dat_contents.hpp>
#include <fernhollow-tools/dat_models.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace {

using fernhollow::DatFileType;

std::uint32_t u32_at(const std::vector<std::byte>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void triangles_hold(const fernhollow::DatVertices& vertices, const fernhollow::DatPolygons& polygons)
{
    for (const auto& drawn : kilndat::model_triangles(
             vertices, polygons, [](std::int16_t surface) { return static_cast<std::size_t>(surface) & 7U; })) {
        const auto& t = drawn.triangles;
        fuzz_check(t.normals.size() == t.positions.size() && t.uvs.size() / 2 == t.vertex_count());
        fuzz_check(t.indices.size() % 3 == 0);
        for (const auto index : t.indices) fuzz_check(index < t.vertex_count());
        for (std::size_t i = 0; i < t.normals.size(); i += 3) {
            const double length = std::hypot(double{t.normals[i]}, double{t.normals[i + 1]}, double{t.normals[i + 2]});
            fuzz_check(std::abs(length - 1) < 1e-5);
        }
        for (const auto value : t.positions) fuzz_check(std::isfinite(value));
        for (const auto value : t.uvs) fuzz_check(std::isfinite(value));
    }
}

// The file's header and chunks: "glTF", version 2, its length; a JSON chunk of spaces-padded text, then a
// binary chunk or nothing.
void file_holds(const std::vector<std::byte>& glb)
{
    fuzz_check(glb.size() >= 20 && glb.size() % 4 == 0);
    fuzz_check(u32_at(glb, 0) == 0x46546C67 && u32_at(glb, 4) == 2 && u32_at(glb, 8) == glb.size());
    const auto json = u32_at(glb, 12);
    fuzz_check(json % 4 == 0 && u32_at(glb, 16) == 0x4E4F534A && 20 + std::size_t{json} <= glb.size());
    fuzz_check(glb[20] == std::byte{'{'});
    if (20 + std::size_t{json} == glb.size()) return;
    const auto bin = u32_at(glb, 20 + json);
    fuzz_check(u32_at(glb, 24 + json) == 0x004E4942 && 28 + std::size_t{json} + bin == glb.size());
}

constexpr std::array types{DatFileType::GfxObj, DatFileType::Setup, DatFileType::Environment, DatFileType::EnvCell};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto record = std::as_bytes(std::span{data + 1, size - 1});
    std::uint32_t id = 0;
    if (record.size() >= 4) std::memcpy(&id, record.data(), 4);
    const auto type = types.at(data[0] % types.size());
    const auto read = fernhollow::read_record(type, id, record);
    fuzz_check(read.has_value());
    if (!*read) {
        fuzz_check((*read).error().damage.has_value() || !(*read).error().ends_reading());
        return 0;
    }
    if (const auto* model = std::get_if<fernhollow::DatGfxObj>(&**read))
        triangles_hold(model->vertices, model->drawing);
    if (const auto* room = std::get_if<fernhollow::DatEnvironment>(&**read)) {
        for (const auto& structure : room->structures) triangles_hold(structure.vertices, structure.polygons);
    }
    kilndat::MemoryBudget budget{kilndat::files_in_hand_bytes};
    kilndat::ArchivePalettes palettes{{}, budget};
    kilndat::ModelSources sources{{}, palettes, budget};
    const auto file = kilndat::model_file(id, **read, sources);
    fuzz_check(file.has_value());
    if (!*file) return 0;  // a model too large to write
    file_holds((*file)->glb);
    for (const auto& need : (*file)->needs)
        fuzz_check(need.source.why == kilndat::SourceFault::Why::Missing || !need.unfit.empty());
    return 0;
}
