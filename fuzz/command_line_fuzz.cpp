// parse_args and into_options over arbitrary argument lists: the input split at NUL bytes.
#include "bin/kilnpack/cli.hpp"
#include "check.hpp"
#include "tools/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> arguments(std::string_view data)
{
    std::vector<std::string> args{"kilnpack"};
    for (std::size_t start = 0;;) {
        const auto end = data.find('\0', start);
        args.emplace_back(data.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return args;
}

// What people are shown stays valid UTF-8 and free of control characters but for line breaks: none of
// C0 and DEL, nor of C1 (U+0080 to U+009F, whose UTF-8 is C2 80 to C2 9F).
bool safe_to_show(std::string_view message)
{
    const bool no_c0 = std::ranges::none_of(message, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    });
    bool no_c1 = true;
    for (std::size_t at = message.find('\xC2'); at != std::string_view::npos; at = message.find('\xC2', at + 1)) {
        const auto next = at + 1 < message.size() ? static_cast<unsigned char>(message[at + 1]) : 0U;
        no_c1 = no_c1 && (next < 0x80 || next > 0x9F);
    }
    return no_c0 && no_c1 && !fernhollow::find_invalid_utf8(message);
}

// The styled parts lie inside the message, in order, apart; coloured, the message gains only the SGR
// sequences around them, so its escape bytes are all the styles' own.
bool colours_only_around(const kilnpack::CliError& error)
{
    std::size_t end = 0;
    std::string expected;
    for (const auto& span : error.styles) {
        if (span.offset < end || span.length == 0 || span.offset + span.length > error.message.size()) return false;
        expected.append(error.message, end, span.offset - end).append(fernhollow::cli::sgr_start(span.style));
        expected.append(error.message, span.offset, span.length).append(fernhollow::cli::sgr_reset);
        end = span.offset + span.length;
    }
    expected.append(error.message, end);
    return fernhollow::cli::rendered(kilnpack::styled_message(error), true) == expected &&
           fernhollow::cli::rendered(kilnpack::styled_message(error), false) == error.message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto args = kilnpack::parse_args(arguments({reinterpret_cast<const char*>(data), size}));
    if (!args) {
        fuzz_check(!args.error().message.empty());
        fuzz_check(safe_to_show(args.error().message));
        fuzz_check(colours_only_around(args.error()));
        return 0;
    }
    fuzz_check(args->paths.size() >= 2);
    const auto paths = args->paths;
    const auto options = kilnpack::into_options(std::move(*args));
    if (!options) return 0;  // the output is one of the inputs
    fuzz_check(!options->inputs.empty());
    fuzz_check(options->inputs.size() + 1 == paths.size());
    fuzz_check(options->output == std::filesystem::path{paths.back()});
    return 0;
}
