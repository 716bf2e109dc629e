#include "contents/content_reader.hpp"
#include "tools/counted.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace fernhollow {
namespace {

// The smallest `fmt ` chunk: tag, channels, rate, bytes a second, block align, bits a sample.
constexpr std::int32_t format_bytes = 16;

class WavWriter {
public:
    explicit WavWriter(std::vector<std::byte>& out) : out_(out) {}

    void text(std::string_view four)
    {
        for (const char c : four) out_.push_back(static_cast<std::byte>(c));
    }
    void u32(std::uint64_t value)
    {
        for (unsigned shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::byte>(value >> shift));
    }
    // A chunk: its name, its length, its bytes, and a pad byte after an odd length.
    void chunk(std::string_view name, std::span<const std::byte> bytes)
    {
        text(name);
        u32(bytes.size());
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        if (bytes.size() % 2 != 0) out_.push_back(std::byte{0});
    }

private:
    std::vector<std::byte>& out_;
};

std::uint64_t padded(std::size_t size)
{
    return size + (size % 2);
}

std::vector<std::byte> wav_file(std::span<const std::byte> format, std::span<const std::byte> samples)
{
    const std::uint64_t riff_length = 4 + 8 + padded(format.size()) + 8 + padded(samples.size());
    std::vector<std::byte> out;
    out.reserve(8 + riff_length);
    WavWriter wav{out};
    wav.text("RIFF");
    wav.u32(riff_length);
    wav.text("WAVE");
    wav.chunk("fmt ", format);
    wav.chunk("data", samples);
    return out;
}

// The record's two lengths against its bytes: a format header of at least 16 bytes, then the samples.
void check_lengths(ContentReader& in, std::int32_t header_length, std::int32_t data_length)
{
    if (header_length < format_bytes) {
        // Below 16 and maybe below 0: said as the record says it.
        in.damaged_its("format header is " + std::to_string(header_length) + (header_length == 1 ? " byte" : " bytes") +
                       ", fewer than " + std::to_string(format_bytes));
    } else if (data_length < 0) {
        in.damaged_its("data length is " + std::to_string(data_length));
    } else if (std::uint64_t{static_cast<std::uint32_t>(header_length)} > in.remaining()) {
        in.damaged_its("format header of " + counted_bytes(static_cast<std::uint32_t>(header_length)) +
                       " runs past its end, " + counted_bytes(in.remaining()) + " on");
    }
}

// The format's fields from its header, whose extra length, where it has one, must lie within it.
DatSoundFormat read_format(ContentReader& in, std::span<const std::byte> header)
{
    ContentReader fields{in.id(), header};
    const DatSoundFormat format{fields.u16("format tag"),     fields.u16("channels"),    fields.u32("sample rate"),
                                fields.u32("bytes a second"), fields.u16("block align"), fields.u16("bits a sample")};
    if (header.size() >= format_bytes + 2) {
        const auto extra = fields.u16("extra length");
        if (extra > fields.remaining()) {
            in.damaged_its("format says " + counted_bytes(extra) + (extra == 1 ? " follows" : " follow") +
                           " it, where its header holds " + std::to_string(fields.remaining()));
        }
    }
    return format;
}

}  // namespace

std::expected<DatSound, DatFileFault> read_sound(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatSound, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        const auto header_length = in.i32("header length");
        const auto data_length = in.i32("data length");
        if (!in.intact()) return in.fault();
        check_lengths(in, header_length, data_length);
        const auto header = in.take(static_cast<std::uint32_t>(std::max(header_length, 0)), "format header");
        const auto samples = in.take(static_cast<std::uint32_t>(std::max(data_length, 0)), "samples");
        if (!in.intact()) return in.fault();
        const auto format = read_format(in, header);
        // A WAV file's lengths are 32 bits: its RIFF chunk holds the two chunks and 12 bytes of their headers.
        if (std::uint64_t{header.size()} + samples.size() + 22 > std::numeric_limits<std::uint32_t>::max()) {
            in.damaged_it("is too long for a WAV file");
        }
        auto sound = DatSound{id, format, std::nullopt, {}};
        if (in.intact()) {
            if (format.bytes_per_second != 0) {
                sound.seconds = static_cast<double>(samples.size()) / format.bytes_per_second;
            }
            if (sound.mp3()) {
                sound.file.assign(samples.begin(), samples.end());
            } else {
                sound.file = wav_file(header, samples);
            }
        }
        return in.ends_with(std::move(sound));
    });
}

}  // namespace fernhollow
