/*
 * Joins two draws from one random device, shared by all threads under a lock, into a name's
 * sixteen digits.
 */
#include "cli/partial_name.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace fernhollow::cli::platform {

std::string partial_file_name()
{
    static std::mutex mutex;
    static std::random_device source;  // the system's: getrandom on Linux, the CryptoAPI's on Windows
    const std::scoped_lock lock{mutex};
    const auto value = (std::uint64_t{source()} << 32U) | source();
    // Sixteen digits and snprintf's closing null; 0xab is padded with fourteen zeros.
    std::array<char, 17> digits{};
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(value));  // NOLINT
    return ".kilndat-" + std::string{digits.data()} + ".partial";
}

}  // namespace fernhollow::cli::platform
