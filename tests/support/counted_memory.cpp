#include "support/counted_memory.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> most_held{0};

// While `refusing`, allocations of at least `least` bytes fail once `allowed` more have been made.
std::atomic<bool> refusing{false};
std::atomic<std::size_t> least{0};
std::atomic<int> allowed{0};
std::atomic<bool> refused{false};

// Each block carries its size before the bytes handed out, for the delete that does not say it.
constexpr std::size_t prefix = alignof(std::max_align_t);

void* counted_new(std::size_t size) noexcept
{
    if (refusing && size >= least && allowed.fetch_sub(1) <= 0) {
        refused = true;
        return nullptr;
    }
    void* const block = std::malloc(size + prefix);  // NOLINT: the allocator itself
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const auto now = held += size;
    for (auto most = most_held.load(); now > most && !most_held.compare_exchange_weak(most, now);) {
    }
    return static_cast<std::byte*>(block) + prefix;
}

void counted_delete(void* bytes) noexcept
{
    if (bytes == nullptr) return;
    void* const block = static_cast<std::byte*>(bytes) - prefix;
    held -= *static_cast<std::size_t*>(block);
    std::free(block);  // NOLINT: the allocator itself
}

}  // namespace

// NOLINTBEGIN(misc-new-delete-overloads): the replaceable forms that the standard library calls.
void* operator new(std::size_t size)
{
    if (void* bytes = counted_new(size)) return bytes;
    throw std::bad_alloc{};
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return counted_new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return counted_new(size);
}
void operator delete(void* bytes) noexcept
{
    counted_delete(bytes);
}
void operator delete[](void* bytes) noexcept
{
    counted_delete(bytes);
}
void operator delete(void* bytes, std::size_t /*size*/) noexcept
{
    counted_delete(bytes);
}
void operator delete[](void* bytes, std::size_t /*size*/) noexcept
{
    counted_delete(bytes);
}
// NOLINTEND(misc-new-delete-overloads)

namespace fernhollow::tests::counted_memory {

std::size_t most_held_by(const std::function<void()>& work)
{
    const auto before = held.load();
    most_held = before;
    work();
    return most_held.load() - before;
}

Refusing::Refusing(int allowed_now, std::size_t least_now)
{
    least = least_now;
    allowed = allowed_now;
    ::refused = false;
    refusing = true;
}

Refusing::~Refusing()
{
    refusing = false;
}

bool Refusing::refused() const
{
    return ::refused;
}

}  // namespace fernhollow::tests::counted_memory
