// parse_args and into_options over arbitrary argument lists: the input split at NUL bytes.
#include "check.hpp"
#include "cli.hpp"
#include "utf8.hpp"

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

// What people are shown stays valid UTF-8 and free of control characters but for line breaks.
bool safe_to_show(std::string_view message)
{
    const bool no_controls = std::ranges::none_of(message, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    });
    return no_controls && !fernhollow::find_invalid_utf8(message);
}

// The styled parts lie inside the message, in order, apart; coloured, the message gains only the SGR
// sequences around them, so its escape bytes are all the styles' own.
bool colours_only_around(const kilnpack::CliError& error)
{
    std::size_t end = 0;
    std::string expected;
    for (const auto& span : error.styles) {
        if (span.offset < end || span.length == 0 || span.offset + span.length > error.message.size()) return false;
        expected.append(error.message, end, span.offset - end).append(kilnpack::sgr_start(span.style));
        expected.append(error.message, span.offset, span.length).append(kilnpack::sgr_reset);
        end = span.offset + span.length;
    }
    expected.append(error.message, end);
    return kilnpack::rendered(kilnpack::styled_message(error), true) == expected &&
           kilnpack::rendered(kilnpack::styled_message(error), false) == error.message;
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
