// Every allocation of the executable that links counted_memory.cpp counted (it replaces operator new and
// delete), so that a bound on memory is a bound a test checks, not the machine's luck; and allocations
// refused, as a machine out of memory would refuse them.
#pragma once

#include <cstddef>
#include <functional>

namespace fernhollow::tests::counted_memory {

// The most held at once while `work` ran, beyond what was held before it.
std::size_t most_held_by(const std::function<void()>& work);

// While it lives, allocations of at least `least` bytes fail once `allowed` more of them have been made.
class Refusing {
public:
    explicit Refusing(int allowed, std::size_t least = 0);
    Refusing(const Refusing&) = delete;
    Refusing& operator=(const Refusing&) = delete;
    ~Refusing();

    // Whether an allocation was refused while it lived.
    bool refused() const;
};

}  // namespace fernhollow::tests::counted_memory
