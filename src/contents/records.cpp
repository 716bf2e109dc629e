// The readers by type: the one place where a record's type chooses how it is read.
#include <fernhollow-tools/dat_contents.hpp>

#include <array>
#include <utility>

namespace fernhollow {
namespace {

using Reader = std::expected<DatRecord, DatFileFault> (*)(std::uint32_t, std::span<const std::byte>);

// A reader of one layout, its value made a DatRecord.
template <auto Read>
std::expected<DatRecord, DatFileFault> as_record(std::uint32_t id, std::span<const std::byte> record)
{
    auto read = Read(id, record);
    if (!read) return std::unexpected(std::move(read.error()));
    // For a landblock the value moved in is itself an optional, so an empty landblock record still
    // arrives here as a success.
    return DatRecord{std::move(*read)};
}

struct TypeReader {
    DatFileType type;
    Reader read;
};

// A row here is all that reads_type and read_record need to know a type. The first match wins, so
// a second row for the same type would never be reached.
constexpr std::array readers{
    TypeReader{DatFileType::Palette, as_record<read_palette>},
    TypeReader{DatFileType::Texture, as_record<read_texture_info>},
    TypeReader{DatFileType::SurfaceTexture, as_record<read_surface_texture>},
    TypeReader{DatFileType::Surface, as_record<read_surface>},
    TypeReader{DatFileType::Wave, as_record<read_sound>},
    TypeReader{DatFileType::Landblock, as_record<read_landblock>},
    TypeReader{DatFileType::LandblockInfo, as_record<read_landblock_info>},
    TypeReader{DatFileType::EnvCell, as_record<read_env_cell>},
    TypeReader{DatFileType::GfxObj, as_record<read_gfx_obj>},
    TypeReader{DatFileType::DegradeInfo, as_record<read_degrade_info>},
    TypeReader{DatFileType::Setup, as_record<read_setup>},
    TypeReader{DatFileType::Environment, as_record<read_environment>},
};

// The pointer is into the constant table, so callers may keep it; null means that no row has the
// type.
const TypeReader* reader_of(DatFileType type)
{
    for (const auto& reader : readers) {
        if (reader.type == type) return &reader;
    }
    return nullptr;
}

}  // namespace

bool reads_type(DatFileType type)
{
    return reader_of(type) != nullptr;
}

// The outer optional is empty when the type has no reader, whatever the bytes are. The inner
// expected tells a damaged record from one that was read.
std::optional<std::expected<DatRecord, DatFileFault>> read_record(DatFileType type, std::uint32_t id,
                                                                  std::span<const std::byte> record)
{
    const auto* reader = reader_of(type);
    if (reader == nullptr) return std::nullopt;
    return reader->read(id, record);
}

}  // namespace fernhollow
