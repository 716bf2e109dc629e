// decode_utf8 and find_invalid_utf8 against UTF-8 as defined, over texts of any length.
#include "check.hpp"
#include "support/utf8_reference.hpp"
#include "tools/utf8.hpp"

#include <cstdint>
#include <string_view>

// Holds the search for invalid bytes to the reference once over the whole input, empty included,
// then the decoder at every byte offset.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    fuzz_check(fernhollow::find_invalid_utf8(text) == fernhollow::tests::reference_find_invalid(text));
    // Steps by one byte, not one character, so decoding also starts inside sequences: C3 A9 is
    // read whole, then as A9 alone.
    for (std::string_view rest = text; !rest.empty(); rest.remove_prefix(1)) {
        fuzz_check(
            fernhollow::tests::same_reading(fernhollow::decode_utf8(rest), fernhollow::tests::reference_decode(rest)));
    }
    return 0;
}
