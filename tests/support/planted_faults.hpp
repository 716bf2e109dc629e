// Faults planted one at a time in an archive of the tests' writer, each with the step of reading where it
// shows first and what the error says: the reader's tests and the directory's take them from here.
#pragma once

#include "support/dat_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace fernhollow::tests {

enum class FaultStep { Open, Walk, Read };

struct PlantedFault {
    std::string_view name;
    std::function<void(WrittenArchive&)> plant;
    FaultStep step;       // Walk: a fault of the directory
    std::size_t variant;  // the index of the DatError variant
    std::string_view says;
};

// The archive the faults are planted in: the small archive, its blocks scattered, three of them free.
DatArchiveSpec planted_faults_spec(std::uint32_t block_size);

std::vector<PlantedFault> planted_faults();

}  // namespace fernhollow::tests
