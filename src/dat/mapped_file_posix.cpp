#include "dat/mapped_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace fernhollow {

// A mapping's range while it is mapped, where the SIGBUS handler finds it, and the file, kept open to ask
// its length: a read past the new end inside the last page left finds zeros without a signal. Guards are
// never freed, only taken again by a later mapping, so that the handler can walk the list at any moment
// without a lock.
struct MappedFile::Guard {
    std::atomic<bool> in_use{true};
    std::atomic<std::uintptr_t> begin{0}, end{0};
    std::atomic<bool> cut{false};
    int fd = -1;
    Guard* next = nullptr;  // set once, before the guard is published
};

namespace {

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

// Closes the descriptor unless the mapping's guard takes it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::atomic<MappedFile::Guard*> guards{nullptr};
struct sigaction earlier_action{};  // NOLINT: what SIGBUS did before the guard, for the faults not ours
std::size_t page_size = 4096;

// A read past the end of a file cut short under its mapping: the pages from there to the mapping's end
// become zeros, and the mapping is marked cut short; the read then goes on. Any other SIGBUS is handed to
// what handled it before. Only async-signal-safe calls: mmap (a system call), sigaction, atomics.
void on_bus_error(int signal, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (auto* guard = guards.load(std::memory_order_acquire); guard != nullptr; guard = guard->next) {
        const auto begin = guard->begin.load(std::memory_order_acquire);
        const auto end = guard->end.load(std::memory_order_acquire);
        if (!guard->in_use.load(std::memory_order_acquire) || at < begin || at >= end) continue;
        const auto page = at & ~(page_size - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the faulting page, replaced where it lies
        void* const zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {  // NOLINT: the system's own constant
            guard->cut.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    if ((earlier_action.sa_flags & SA_SIGINFO) != 0 && earlier_action.sa_sigaction != nullptr) {
        earlier_action.sa_sigaction(signal, info, context);
        return;
    }
    if (earlier_action.sa_handler != SIG_DFL && earlier_action.sa_handler != SIG_IGN &&  // NOLINT: macros
        earlier_action.sa_handler != nullptr) {
        earlier_action.sa_handler(signal);
        return;
    }
    // No one else's: the default action, taken as the read faults again.
    struct sigaction by_default{};
    by_default.sa_handler = SIG_DFL;  // NOLINT: the system's own constant
    ::sigaction(SIGBUS, &by_default, nullptr);
}

void install_handler()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (const auto size = ::sysconf(_SC_PAGESIZE); size > 0) page_size = static_cast<std::size_t>(size);
        struct sigaction action{};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &earlier_action);
    });
}

// A guard for the mapping at [data, data + size) of the file open as `fd`: one a released mapping left, or a
// new one.
MappedFile::Guard* guard_mapping(const void* data, std::size_t size, int fd)
{
    install_handler();
    auto* guard = guards.load(std::memory_order_acquire);
    for (; guard != nullptr; guard = guard->next) {
        bool free = false;
        if (guard->in_use.compare_exchange_strong(free, true, std::memory_order_acq_rel)) break;
    }
    if (guard == nullptr) {
        guard = new MappedFile::Guard;  // NOLINT(cppcoreguidelines-owning-memory): never freed, see above
        guard->next = guards.load(std::memory_order_relaxed);
        while (!guards.compare_exchange_weak(guard->next, guard, std::memory_order_acq_rel)) {
        }
    }
    guard->cut.store(false, std::memory_order_relaxed);
    guard->fd = fd;
    guard->begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
    guard->end.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_release);
    return guard;
}

}  // namespace

std::expected<MappedFile, std::error_code> MappedFile::open(const std::filesystem::path& path)
{
    // Non-blocking: a FIFO put where an archive was expected must not stall the open.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};  // NOLINT: varargs
    if (file.get() < 0) return std::unexpected(last_error());
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) return std::unexpected(last_error());
    if (S_ISDIR(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(status.st_mode)) return std::unexpected(not_a_regular_file());
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) return MappedFile{nullptr, 0};
    void* const data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (data == MAP_FAILED) return std::unexpected(last_error());  // NOLINT: the system's own constant
    MappedFile mapped{static_cast<const std::byte*>(data), size};
    try {
        mapped.guard_ = guard_mapping(data, size, file.get());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
    file.release();
    return mapped;
}

bool MappedFile::seen_cut_short() const noexcept
{
    return guard_ != nullptr && guard_->cut.load(std::memory_order_acquire);
}

bool MappedFile::cut_short() const noexcept
{
    if (guard_ == nullptr) return false;
    if (seen_cut_short()) return true;
    struct stat status{};
    return ::fstat(guard_->fd, &status) == 0 && std::cmp_less(status.st_size, size_);
}

void MappedFile::release() noexcept
{
    if (guard_ != nullptr) {
        guard_->end.store(0, std::memory_order_release);
        guard_->begin.store(0, std::memory_order_release);
        ::close(std::exchange(guard_->fd, -1));
        guard_->in_use.store(false, std::memory_order_release);
        guard_ = nullptr;
    }
    if (data_ != nullptr) ::munmap(const_cast<std::byte*>(data_), size_);  // NOLINT: munmap takes void*
    data_ = nullptr;
    size_ = 0;
}

}  // namespace fernhollow
