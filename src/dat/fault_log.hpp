// The faults a verification finds, from any thread, and the order they come in.
#pragma once

#include "dat/layer.hpp"

#include <fernhollow-tools/dat_verify.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

namespace fernhollow {

class FaultLog {
public:
    explicit FaultLog(std::size_t kept) : kept_(kept) {}

    void add(DatFault fault);

    // The faults in their order: the archive's own first, then the files' in id order, each
    // file's by where they are. The first `kept` of them are kept, and after those every fault that names
    // a file no kept fault names yet, so that the cap shortens what is said of a file but hides none; the
    // rest are counted. The counts of each kind, and of the files damaged, are of every fault.
    DatVerification take();

private:
    std::mutex mutex_;
    std::size_t kept_;
    std::vector<DatFault> faults_;
};

}  // namespace fernhollow
