#include "inflate.hpp"

#include <zlib.h>

#include <limits>

namespace fernhollow {

bool inflate_exactly(std::span<const std::byte> stream, std::span<std::byte> out)
{
    // zlib counts in uInt; archives are below 4 GiB, so no record is larger.
    constexpr auto most = std::numeric_limits<uInt>::max();
    if (stream.size() > most || out.size() > most) return false;
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK) return false;
    // zlib's interface predates const: it never writes through next_in.
    inflater.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(stream.data()));  // NOLINT
    inflater.avail_in = static_cast<uInt>(stream.size());
    Bytef nowhere = 0;  // zlib refuses a null output even when nothing is to be written
    inflater.next_out = out.empty() ? &nowhere : reinterpret_cast<Bytef*>(out.data());  // NOLINT: zlib's byte type
    inflater.avail_out = static_cast<uInt>(out.size());
    // One call, as uncompress() makes: the whole output is there to take it. A stream that needs more room
    // than the claimed length stops with Z_BUF_ERROR; one that ends early leaves avail_out above 0.
    const int status = inflate(&inflater, Z_FINISH);
    const bool whole = status == Z_STREAM_END && inflater.avail_out == 0;
    inflateEnd(&inflater);
    return whole;
}

}  // namespace fernhollow
