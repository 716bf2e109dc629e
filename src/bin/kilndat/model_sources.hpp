// What a model needs from other records (surfaces, surface textures, textures, palettes, parts, rooms),
// looked for in the archives given (sources.hpp), each read once and shared by every model and thread that
// needs it; and the pictures of its surfaces, each decoded and made a PNG file once however many models of
// the run show it. What is held is counted in the memory budget of the files in hand.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/memory_budget.hpp"
#include "bin/kilndat/palettes.hpp"
#include "bin/kilndat/shared_once.hpp"
#include "bin/kilndat/sources.hpp"

#include <fernhollow-tools/dat_contents.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kilndat {

// A record a model needs, and why it could not be had: not found or not usable as its source says, or, where
// `unfit` says so, found and read but not to be used as the model needs it ("is not a palette: ...").
struct NeedFault {
    fernhollow::DatFileType type;
    std::uint32_t id;
    SourceFault source;
    std::string unfit = {};  // NOLINT(readability-redundant-member-init)
};

// A surface's picture as a model embeds it: a PNG file (a JPEG texture's own file), and whether any of its
// pixels is less than opaque.
struct Picture {
    std::shared_ptr<const std::vector<std::byte>> file;
    bool jpeg;
    bool translucent;
};

class ModelSources {
public:
    ModelSources(std::vector<SourceArchive> archives, ArchivePalettes& palettes, MemoryBudget& budget);

    // The record, read the first time any model needs it. May be called from several threads at once.
    template <typename Value>
    std::expected<std::shared_ptr<const Value>, NeedFault> record(fernhollow::DatFileType type, std::uint32_t id)
    {
        auto found = any_record(type, id);
        if (!found) return std::unexpected(std::move(found.error()));
        const auto* value = std::get_if<Value>(found->get());
        if (value == nullptr) return std::unexpected(NeedFault{type, id, {SourceFault::Why::Missing}});
        return std::shared_ptr<const Value>{*found, value};
    }

    // The picture of a picture surface: the first texture of its SurfaceTexture's list that the archives
    // hold (largest first), decoded (a Surface's palette other than 0 in place of a paletted texture's own;
    // where the surface is clipped, palette indices below 8 transparent), made a PNG file. Made once a
    // surface texture, palette and clipping however many models ask for it.
    std::expected<std::shared_ptr<const Picture>, NeedFault> picture(const fernhollow::DatSurface::Picture& surface,
                                                                     bool clipped);

private:
    using Key = std::pair<fernhollow::DatFileType, std::uint32_t>;
    using PictureKey = std::tuple<std::uint32_t, std::uint32_t, bool>;

    std::expected<std::shared_ptr<const fernhollow::DatRecord>, NeedFault> any_record(fernhollow::DatFileType type,
                                                                                      std::uint32_t id);
    Made<fernhollow::DatRecord, NeedFault> read(fernhollow::DatFileType type, std::uint32_t id);
    Made<Picture, NeedFault> make_picture(const fernhollow::DatSurface::Picture& surface, bool clipped);
    std::expected<std::pair<std::uint32_t, SourceRecord>, NeedFault>
    first_texture_there(const fernhollow::DatSurfaceTexture& list) const;

    std::vector<SourceArchive> archives_;
    ArchivePalettes& palettes_;
    MemoryBudget& budget_;
    SharedOnce<Key, fernhollow::DatRecord, NeedFault> records_;
    SharedOnce<PictureKey, Picture, NeedFault> pictures_;
};

}  // namespace kilndat
