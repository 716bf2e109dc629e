// kilndat map: the world as one picture, a pixel a vertex, from a cell archive's landblocks: grey the height,
// alpha where a landblock gives the vertex, so that what an archive misses shows at a glance.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/each_file.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/png.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "cli/platform.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"
#include "tools/path_text.hpp"

#include <fernhollow-tools/dat_contents.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

// One fewer than a side's vertices: 9 vertices bound 8 cells. Landblocks start this many pixels
// apart, so neighbours overlap on the line of vertices they share, and 255 of them make 255 x 8 +
// 1 = 2041 pixels.
constexpr std::size_t cells = fernhollow::landblock_side - 1;
constexpr std::size_t picture_side = fernhollow::world_vertices;

// Two bytes a pixel, grey and alpha, rows from the north down.
class WorldPicture {
public:
    // All zero is grey 0 with alpha 0, so a vertex that no landblock draws stays transparent.
    WorldPicture() : values_(picture_side * picture_side * 2, 0) {}

    // The landblock's vertices over what is there: drawn in ascending id order, a shared vertex is the
    // greater id's.
    void draw(const fernhollow::DatLandblock& land)
    {
        const std::size_t x = fernhollow::landblock_x(land.id);
        const std::size_t y = fernhollow::landblock_y(land.id);
        for (std::size_t vx = 0; vx < fernhollow::landblock_side; ++vx) {
            for (std::size_t vy = 0; vy < fernhollow::landblock_side; ++vy) {
                // Rows count down from the north while y grows northwards, hence the subtraction.
                // With 2041 rows, y 0 and vy 0 give row 2040, the bottom one; y 254 and vy 8 give
                // row 0. A y of 255 would wrap below zero at vy 1, so a landblock outside the
                // world must be turned away before draw(), as run_map() does.
                const std::size_t row = picture_side - 1 - ((cells * y) + vy);
                const std::size_t column = (cells * x) + vx;
                const std::size_t at = ((row * picture_side) + column) * 2;
                // Heights are stored by column, vx being the slow index: with 9 to a side, vertex
                // (2, 3) is number 9 x 2 + 3 = 21. Swapping the two would mirror each landblock
                // about its diagonal.
                values_[at] = land.heights[(fernhollow::landblock_side * vx) + vy];
                values_[at + 1] = 255;
            }
        }
    }

    // A view of the picture's own bytes, good only while the WorldPicture lives.
    std::span<const std::uint8_t> values() const { return values_; }

private:
    std::vector<std::uint8_t> values_;
};

StyledText file_text(const std::string& path)
{
    return StyledText{}.append(TextStyle::Offending, fernhollow::quoted_text(path));
}

// The picture written whole to `path`; false once standard error has been told why not, the folders made
// for it removed again.
bool write_picture(const std::string& path, std::span<const std::byte> png, bool force)
{
    using fernhollow::cli::platform::Folder;
    const auto target = fernhollow::path_from_utf8(path);
    // A bare name such as "map.png" has an empty parent path; the current folder stands in for it.
    const auto parent = target.parent_path().empty() ? std::filesystem::path{"."} : target.parent_path();
    auto folder = Folder::open(parent);
    if (!folder) {
        tell_error(file_text(path).append(" cannot be written: " + fernhollow::escape_text(folder.error().message())));
        return false;
    }
    const auto error = folder->write_file_whole(fernhollow::path_to_utf8(target.filename()), png, force);
    if (!error) return true;
    // Taken while the folder is still open, since the next line gives up the handle that knows it.
    const auto made = folder->made();
    folder = std::unexpected(std::error_code{});  // closed before what it made is removed
    Folder::remove_empty_made(made);
    // A refusal to replace what is already there has a message of its own; for other errors this
    // is empty and the system's message is shown.
    const auto refused = not_written_over(target, error);
    tell_error(refused ? *refused
                       : file_text(path).append(" cannot be written: " + fernhollow::escape_text(error.message())));
    return false;
}

}  // namespace

int run_map(const CommandLine& args)
{
    const auto archive = open_archive(args.archive);
    if (!archive) return code(ExitStatus::Failed);
    const auto kind = fernhollow::kind_of(archive->header());
    if (kind != fernhollow::DatKind::Cell) {
        tell_error(archive_subject(args.archive)
                       .append(" is a " + std::string{fernhollow::kind_name(kind)} +
                               " archive; map draws a cell archive's landblocks"));
        return code(ExitStatus::Failed);
    }
    WorldPicture picture;
    const Selection everything;
    const PassOver pass{.archive = *archive,
                        .path = args.archive,
                        .selection = everything,
                        .participle = "drawn",
                        .only = fernhollow::DatFileType::Landblock,
                        .nothing_selected_is_fault = false};
    // Works in two steps: the callback reads and checks a landblock, and what it returns does the
    // drawing. Only that second step touches `picture`, which has no lock of its own; keep drawing
    // out of the first.
    const auto end = each_selected_file(pass, [&](SelectedFile& file) -> std::expected<Finish, PassedOver> {
        auto land = fernhollow::read_landblock(file.entry.id, file.contents);
        if (!land) return std::unexpected(PassedOver{sentence_about_file(args.archive, "drawn", land.error())});
        // Only a landblock that holds land is held to the world's bounds; an empty one outside
        // them draws nothing and is no fault.
        if (*land && !fernhollow::in_world(file.entry.id)) {
            return std::unexpected(
                PassedOver{file_subject(args.archive, file.entry.id)
                               .append(" is not drawn: it lies outside the world's " +
                                       std::to_string(fernhollow::world_landblocks) + " x " +
                                       std::to_string(fernhollow::world_landblocks) + " landblocks")});
        }
        // `held` is a copy because `land` is gone once the callback has returned; `picture`
        // outlives the whole pass and is taken by reference.
        return [&picture, held = *land] {
            if (!held) return Finished::NothingDone;  // an empty landblock: no land
            picture.draw(*held);
            return Finished::Done;
        };
    });
    // A pass that ended early writes no picture. Faults alone do not stop here: the picture is
    // written without the damaged landblocks, and the status at the end is Failed.
    if (end.ended) return code(ExitStatus::Failed);
    // The 2 is the channels a pixel, grey and alpha, and must agree with how WorldPicture lays out
    // its bytes.
    const auto png = png_file(picture_side, picture_side, 2, picture.values(), PngEffort::Fastest);
    if (!png) {
        tell_error(StyledText{}.append("the map cannot be made: not enough memory"));
        return code(ExitStatus::Failed);
    }
    if (!write_picture(args.to, *png, args.force)) return code(ExitStatus::Failed);
    const auto said = fernhollow::counted(end.done, "landblock", "landblocks") + " drawn into " +
                      fernhollow::quoted_text(args.to) + "\n";
    // If this line cannot be shown the status is Failed, though the picture is already in place.
    const bool shown = fernhollow::cli::print(StyledText{}.append(said));
    return code(!end.faults && shown ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
