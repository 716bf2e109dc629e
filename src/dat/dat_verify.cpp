#include <fernhollow-tools/dat_verify.hpp>

#include "block_chain.hpp"
#include "dat_archive_internals.hpp"
#include "dat_directory.hpp"
#include "dat_layout.hpp"
#include "hex.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace fernhollow {
namespace {

namespace layout = dat_layout;

// One bit a block: whether a record has claimed it. Claims come from several threads at once.
class ClaimMap {
public:
    explicit ClaimMap(const BlockChains& chains)
        : chains_(chains), block_shift_(std::countr_zero(chains.block_size())), words_((chains.block_count() + 63) / 64)
    {
    }

    // Whether another claim had the block already. `block` is one where a block begins.
    bool claim(std::uint32_t block)
    {
        // The header's block size is a power of two; a division here would cost more than the claim.
        const auto index = (block - chains_.first_block()) >> block_shift_;
        const std::uint64_t bit = std::uint64_t{1} << (index % 64);
        return (words_[index / 64].fetch_or(bit, std::memory_order_relaxed) & bit) != 0;
    }

    // The blocks no record claimed: how many, and the first of them. A word at a time: a cell archive has
    // about a million blocks, and this runs on one thread after all the others are done.
    std::pair<std::uint64_t, std::uint32_t> unclaimed() const
    {
        std::uint64_t count = 0;
        std::uint64_t first = 0;
        for (std::size_t word = 0; word < words_.size(); ++word) {
            const auto past_last = chains_.block_count() - (word * 64);
            const auto blocks = past_last >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << past_last) - 1;
            const auto missing = ~words_[word].load(std::memory_order_relaxed) & blocks;
            if (missing == 0) continue;
            if (count == 0) first = (word * 64) + static_cast<std::uint64_t>(std::countr_zero(missing));
            count += static_cast<std::uint64_t>(std::popcount(missing));
        }
        return {count, static_cast<std::uint32_t>(chains_.first_block() + (first << block_shift_))};
    }

private:
    const BlockChains& chains_;
    int block_shift_;
    std::vector<std::atomic<std::uint64_t>> words_;
};

// The order faults are told in: the archive's own first, then the files' in id order; where each is.
bool told_before(const DatFault& a, const DatFault& b)
{
    return std::tuple{a.file_id.has_value(), a.file_id.value_or(0), a.offset, std::string_view{a.what}} <
           std::tuple{b.file_id.has_value(), b.file_id.value_or(0), b.offset, std::string_view{b.what}};
}

// The faults found, from any thread: the first `kept` of them in the order they are told, whichever
// thread came to each first, and a count of each kind. The kept ones are a heap until taken, the last of
// them on top, so that a fault told before it takes its place.
class FaultLog {
public:
    explicit FaultLog(std::size_t kept) : kept_(kept) {}

    void add(DatFault fault)
    {
        const std::scoped_lock lock{mutex_};
        (fault.kind == DatFaultKind::Damage ? result_.damage : result_.warnings)++;
        auto& kept = result_.faults;
        if (kept.size() < kept_) {
            kept.push_back(std::move(fault));
            std::ranges::push_heap(kept, told_before);
            return;
        }
        ++result_.faults_not_kept;
        if (kept.empty() || !told_before(fault, kept.front())) return;
        std::ranges::pop_heap(kept, told_before);
        kept.back() = std::move(fault);
        std::ranges::push_heap(kept, told_before);
    }

    void damage(std::optional<std::uint32_t> file, std::uint32_t offset, std::string what)
    {
        add({DatFaultKind::Damage, file, offset, std::move(what)});
    }

    void warning(std::uint32_t offset, std::string what)
    {
        add({DatFaultKind::Warning, std::nullopt, offset, std::move(what)});
    }

    DatVerification take()
    {
        std::ranges::sort_heap(result_.faults, told_before);
        return std::move(result_);
    }

private:
    std::mutex mutex_;
    std::size_t kept_;
    DatVerification result_;
};

// A DatError a file's read gave, as a fault's words.
std::string fault_text(const DatError& error, std::uint32_t id)
{
    if (const auto* damage = std::get_if<DatError::Corruption>(&error.value)) return damage->detail;
    if (std::holds_alternative<DatError::DecompressionFailed>(error.value)) {
        return "file " + hex_id(id) + " cannot be inflated to the length it claims";
    }
    if (const auto* duplicate = std::get_if<DatError::DuplicateId>(&error.value)) {
        return "the directory holds file " + hex_id(duplicate->file_id) + " twice";
    }
    return "file " + hex_id(id) + " " + predicate(error);
}

// The blocks claimed twice, for the second look that names who claims each.
class Contested {
public:
    explicit Contested(std::size_t most) : most_(most) {}
    void add(std::uint32_t block)
    {
        const std::scoped_lock lock{mutex_};
        if (blocks_.size() < most_) blocks_.insert(block);
    }
    std::set<std::uint32_t> take() { return std::move(blocks_); }

private:
    std::mutex mutex_;
    std::size_t most_;
    std::set<std::uint32_t> blocks_;
};

// A subtree of the directory, for a thread to walk on its own: its top node, the ids it may hold, and the
// nodes above it, none of which a node in it may lead back to.
struct Subtree {
    static constexpr std::size_t depth = 2;  // where the subtrees begin: the root's grandchildren
    std::uint32_t offset;
    IdBounds range;
    std::array<std::uint32_t, depth> above;
};

// The directory walked in order, as far as it can be: a node whose chain is broken or whose record is
// wrong is a fault, and the walk goes on with its parent's next child. Each node's blocks are handed to
// `on_block`, each entry to `on_entry`, in ascending id order. A node is visited once: a child that leads
// back to a node above is a loop, and a node reached again elsewhere holds ids outside its new range.
// Given `on_subtree`, the walk hands each node at Subtree::depth to it rather than going down into it.
template <typename OnBlock, typename OnEntry>
class TolerantWalk {
public:
    using OnSubtree = std::function<void(const Subtree&)>;

    TolerantWalk(const BlockChains& chains, FaultLog* log, OnBlock on_block, OnEntry on_entry,
                 OnSubtree on_subtree = {})
        : chains_(chains), log_(log), on_block_(std::move(on_block)), on_entry_(std::move(on_entry)),
          on_subtree_(std::move(on_subtree))
    {
    }

    // The whole directory, from its root.
    void from(std::uint32_t root) { walk(root, {}, {}); }

    // A subtree that another walk handed over.
    void from(const Subtree& subtree) { walk(subtree.offset, subtree.range, subtree.above); }

private:
    void walk(std::uint32_t top, IdBounds range, std::span<const std::uint32_t> nodes_above)
    {
        above_ = nodes_above;
        depth_ = 0;
        std::array<std::byte, layout::node_size> bytes;  // NOLINT: the read fills it before it is decoded
        std::byte* next = bytes.data();
        const auto read = chains_.read_blocks(top, bytes.size(), {RecordName::Kind::Node, top},
                                              [&](std::uint32_t block, std::span<const std::byte> piece) {
                                                  on_block_(top, block);
                                                  next = std::ranges::copy(piece, next).out;
                                              });
        if (!read) {
            fault(top, read.error());
            return;
        }
        if (!enter(top, range, bytes)) return;
        while (depth_ > 0) step();
    }

    void fault(std::uint32_t offset, const DatError& error)
    {
        if (log_ == nullptr) return;
        const auto* duplicate = std::get_if<DatError::DuplicateId>(&error.value);
        log_->damage(duplicate != nullptr ? std::optional{duplicate->file_id} : std::nullopt, offset,
                     fault_text(error, 0));
    }

    // How deep the next level down lies in the directory.
    std::size_t next_depth() const { return above_.size() + depth_; }

    // Whether `offset` is a node above the next level down: the walk's own, or those above where it began.
    bool above(std::uint32_t offset) const
    {
        const auto own = std::span{path_}.first(depth_);
        return std::ranges::find(own, offset, [](const auto& f) { return f->node.offset; }) != own.end() ||
               std::ranges::find(above_, offset) != above_.end();
    }

    // A node's record decoded as the next level down, and its children's records read.
    bool enter(std::uint32_t offset, IdBounds range, NodeBytes bytes)
    {
        auto& level = path_.at(depth_);
        if (!level) level = std::make_unique_for_overwrite<DirectoryFrame>();
        auto& frame = *level;
        if (auto decoded =
                decode_node(chains_, bytes, offset, range, next_depth() == 0, EntryChecks::PlaceOnly, frame.node);
            !decoded) {
            fault(offset, decoded.error());
            return false;
        }
        frame.range = range;
        frame.next_child = 0;
        ++depth_;
        if (!frame.node.leaf) read_children(frame);
        return true;
    }

    // The children's records side by side, but for those the walk will not go down into: a node above (a
    // loop), every child of a node at the deepest level, and those handed over. step() names the first two,
    // and takes their blocks for no one's.
    void read_children(DirectoryFrame& frame)
    {
        if (next_depth() == layout::deepest_directory || hands_over()) return;
        const auto children = std::span{frame.node.children}.first(frame.node.count + 1);
        std::array<std::uint32_t, layout::node_children> firsts;  // NOLINT: the first children.size() are set
        for (std::size_t i = 0; i < children.size(); ++i) firsts.at(i) = above(children[i]) ? 0 : children[i];
        frame.read_children(chains_, std::span{firsts}.first(children.size()),
                            [&](std::size_t child, std::uint32_t block) { on_block_(children[child], block); });
    }

    bool hands_over() const { return on_subtree_ && next_depth() == Subtree::depth; }

    void step()
    {
        auto& frame = *path_.at(depth_ - 1);
        const auto& node = frame.node;
        const auto child = frame.next_child++;
        if (node.leaf || child > node.count) {
            for (const auto& entry : std::span{node.entries}.first(node.leaf ? node.count : 0)) on_entry_(entry);
            --depth_;
            return;
        }
        if (child > 0) on_entry_(node.entries[child - 1]);
        const auto offset = node.children[child];
        if (above(offset)) {
            fault(node.offset, directory_loop(node.offset, offset));
            return;
        }
        if (next_depth() == layout::deepest_directory) {
            fault(offset, directory_too_deep(offset));
            return;
        }
        const IdBounds range{child > 0 ? node.entries[child - 1].id : frame.range.above,
                             child < node.count ? node.entries[child].id : frame.range.below};
        if (hands_over()) {
            Subtree subtree{offset, range, {}};
            for (std::size_t i = 0; i < depth_; ++i) subtree.above.at(i) = path_.at(i)->node.offset;
            on_subtree_(subtree);
            return;
        }
        if (const auto& broken = frame.faults.at(child)) {
            fault(offset, *broken);
            return;
        }
        enter(offset, range, frame.child(child));
    }

    const BlockChains& chains_;
    FaultLog* log_;
    OnBlock on_block_;
    OnEntry on_entry_;
    OnSubtree on_subtree_;
    std::span<const std::uint32_t> above_;
    // The nodes from the walk's top down to the one being walked, each level made when the walk first gets
    // there.
    std::array<std::unique_ptr<DirectoryFrame>, layout::deepest_directory> path_;
    std::size_t depth_ = 0;
};

class Verifier {
public:
    Verifier(const DatArchiveInternals::Storage& archive, const DatVerifyOptions& options)
        : archive_(archive), chains_(archive.chains), options_(options), claims_(chains_), log_(options.faults_kept),
          contested_(std::max<std::size_t>(options.faults_kept, 1))
    {
    }

    DatVerification run()
    {
        check_length();
        check_free_list();
        read_files();
        check_lost_blocks();
        name_claimants(contested_.take());
        auto result = log_.take();
        result.files = files_done_;
        result.bytes = bytes_done_;
        return result;
    }

private:
    void claim(std::uint32_t block)
    {
        if (claims_.claim(block)) contested_.add(block);
    }

    void check_length()
    {
        const auto held = archive_.file.bytes().size();
        const auto said = archive_.header.file_size;
        if (held > said) {
            log_.warning(said, "the file holds " + std::to_string(held) + " bytes, " + std::to_string(held - said) +
                                   " more than its header says");
        }
    }

    // Where following the free list ended: at its end (a zero link), at a link to no block, where `visit`
    // said to stop, or at a block not marked free; `last` is the last block followed through.
    struct FreeListEnd {
        enum class Why { End, NotABlock, Stopped, NotMarkedFree } why;
        std::uint32_t offset;
        std::uint32_t last;
        std::uint64_t count;
    };

    // The free list from the header's first free block, `visit(offset)` for each block on it until it
    // returns false; never more steps than there are blocks.
    template <typename Visit>
    FreeListEnd follow_free_list(Visit visit) const
    {
        using Why = FreeListEnd::Why;
        std::uint64_t count = 0;
        std::uint32_t last = 0;
        for (std::uint32_t offset = archive_.header.free_head; offset != 0;) {
            if (!chains_.starts_block(offset)) return {Why::NotABlock, offset, last, count};
            if (!visit(offset) || count > chains_.block_count()) return {Why::Stopped, offset, last, count};
            const auto link = chains_.link_at(offset);
            if ((link & layout::free_mark) == 0) return {Why::NotMarkedFree, offset, last, count};
            ++count;
            last = offset;
            offset = link & ~layout::free_mark;
        }
        return {Why::End, 0, last, count};
    }

    // Each block on the free list marked free, none twice. The count and the last block are the header's
    // to agree with.
    void check_free_list()
    {
        using Why = FreeListEnd::Why;
        const auto& header = archive_.header;
        const auto end = follow_free_list([this](std::uint32_t offset) { return !claims_.claim(offset); });
        const auto at = hex(end.offset);
        switch (end.why) {
        case Why::NotABlock:
            log_.damage(std::nullopt, end.offset,
                        "the free list leads " +
                            (end.count == 0 ? "from the header" : "from the block at " + hex(end.last)) + " to " + at +
                            ", which is " + std::string{chains_.block_fault(end.offset)});
            return;
        case Why::Stopped:
            log_.damage(std::nullopt, end.offset, "the free list passes the block at " + at + " twice, a loop");
            return;
        case Why::NotMarkedFree:
            log_.damage(std::nullopt, end.offset, "the block at " + at + " is on the free list but not marked free");
            return;
        case Why::End: break;
        }
        if (end.count != header.free_count) {
            log_.warning(header.free_head, "the header counts " + std::to_string(header.free_count) +
                                               " free blocks, the free list holds " + std::to_string(end.count));
        }
        if (end.count > 0 && end.last != header.free_tail) {
            log_.warning(header.free_tail, "the header gives the last free block as " + hex(header.free_tail) +
                                               ", the free list ends at " + hex(end.last));
        }
    }

    // The top of the directory walked on this thread; below it, each subtree walked by one of the others,
    // which reads the files it finds as it goes, so that no thread waits on another's walk. The files of the
    // top go to whichever thread comes first.
    void read_files()
    {
        const unsigned threads =
            options_.threads != 0 ? options_.threads : std::max(1U, std::thread::hardware_concurrency());
        std::vector<DatEntry> top;      // at most 63 nodes' entries
        std::vector<Subtree> subtrees;  // at most 62 × 62
        TolerantWalk walk{chains_, &log_, [this](std::uint32_t /*node*/, std::uint32_t block) { claim(block); },
                          [&top](const DatEntry& entry) { top.push_back(entry); },
                          [&subtrees](const Subtree& subtree) { subtrees.push_back(subtree); }};
        walk.from(archive_.header.directory_root);
        std::atomic<std::size_t> taken{0};
        {
            Workers workers;
            for (unsigned i = 0; i < threads; ++i) workers.start([&] { work(top, subtrees, taken); });
            auto last_report = std::chrono::steady_clock::now();
            for (bool all_done = false; !all_done;) {
                std::unique_lock lock{done_mutex_};
                all_done = done_.wait_for(lock, report_interval, [&] { return done_workers_ == threads; });
                lock.unlock();
                report_now_and_then(last_report);
            }
        }
        if (failure_) std::rethrow_exception(failure_);
        if (options_.progress) options_.progress({files_done_, bytes_done_});
    }

    // The threads that walk and read, each joined however read_files() ends.
    class Workers {
    public:
        Workers() = default;
        Workers(const Workers&) = delete;
        Workers& operator=(const Workers&) = delete;
        ~Workers()
        {
            for (auto& thread : threads_) thread.join();
        }
        template <typename Work>
        void start(Work work)
        {
            threads_.emplace_back(std::move(work));
        }

    private:
        std::vector<std::thread> threads_;
    };

    // The files a thread has done and not yet told. They are told a batch at a time: threads that each
    // counted every file in the shared counts would pass their cache line from core to core at every file.
    struct Tally {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        void add(const DatEntry& entry)
        {
            ++files;
            bytes += entry.size;
        }
    };

    void tell(Tally& tally)
    {
        files_done_ += std::exchange(tally.files, 0);
        bytes_done_ += std::exchange(tally.bytes, 0);
    }

    // One thread's part, and what stopped it, for the calling thread to throw again: an exception that
    // left the thread would end the program.
    void work(std::span<const DatEntry> top, std::span<const Subtree> subtrees, std::atomic<std::size_t>& taken)
    {
        try {
            walk_and_read(top, subtrees, taken);
        } catch (...) {
            const std::scoped_lock lock{done_mutex_};
            if (!failure_) failure_ = std::current_exception();
        }
        const std::scoped_lock lock{done_mutex_};
        ++done_workers_;
        done_.notify_all();
    }

    // The top's files or a subtree at a time, as many as this thread comes to first. A subtree's entries are
    // gathered a batch at a time, and the batch read.
    void walk_and_read(std::span<const DatEntry> top, std::span<const Subtree> subtrees,
                       std::atomic<std::size_t>& taken)
    {
        constexpr std::size_t batch_size = 4096;
        Tally tally;
        std::vector<DatEntry> batch;
        batch.reserve(batch_size);
        const auto read_gathered = [&] {
            read_batch(batch, tally);
            batch.clear();
        };
        TolerantWalk walk{chains_, &log_, [this](std::uint32_t /*node*/, std::uint32_t block) { claim(block); },
                          [&](const DatEntry& entry) {
                              batch.push_back(entry);
                              if (batch.size() == batch_size) read_gathered();
                          }};
        for (std::size_t next = taken++; next <= subtrees.size(); next = taken++) {
            if (next == 0) {
                read_batch(top, tally);
            } else {
                walk.from(subtrees[next - 1]);
            }
        }
        read_gathered();
    }

    static constexpr auto report_interval = std::chrono::milliseconds{100};

    void report_now_and_then(std::chrono::steady_clock::time_point& last)
    {
        if (!options_.progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last < report_interval) return;
        last = now;
        options_.progress({files_done_, bytes_done_});
    }

    // A file being read: its chain, followed a block at a time beside the others', and a compressed
    // file's stored bytes as they come.
    struct Reading {
        DatEntry entry;
        BlockChains::ChainFollower chain;
        std::vector<std::byte> stored;
    };

    // The files of a batch read side by side: links lead anywhere in the archive, and a thread that followed
    // one chain at a time would wait on memory at every block. What is done is told at the end.
    void read_batch(std::span<const DatEntry> batch, Tally& tally)
    {
        constexpr std::size_t side_by_side = 8;
        std::vector<Reading> reading;
        reading.reserve(side_by_side);
        Entries entries{batch, chains_};
        const auto start_next = [&] { return start_reading(entries, reading, tally); };
        bool more = true;
        while (more && reading.size() < side_by_side) more = start_next();
        while (!reading.empty()) {
            for (std::size_t i = 0; i < reading.size();) {
                auto& file = reading[i];
                const bool compressed = file.entry.compressed();
                const bool going = file.chain.step([&](std::uint32_t block, std::span<const std::byte> piece) {
                    claim(block);
                    if (compressed) file.stored.insert(file.stored.end(), piece.begin(), piece.end());
                });
                if (going) {
                    ++i;
                    continue;
                }
                finish(file.entry, file.chain.result(), tally, file.stored);
                reading[i] = std::move(reading.back());
                reading.pop_back();
                if (more) more = start_next();  // stepped later in this pass, like the file moved into this slot
            }
        }
        tell(tally);
    }

    // A batch's entries one at a time, the first block of one further on asked of memory as each is taken:
    // files lie anywhere in the archive.
    class Entries {
    public:
        Entries(std::span<const DatEntry> batch, const BlockChains& chains) : batch_(batch), chains_(chains)
        {
            for (const auto& entry : batch.first(std::min(ahead, batch.size()))) chains.prefetch_link(entry.offset);
        }

        std::optional<DatEntry> next()
        {
            if (next_ == batch_.size()) return std::nullopt;
            if (next_ + ahead < batch_.size()) chains_.prefetch_link(batch_[next_ + ahead].offset);
            return batch_[next_++];
        }

    private:
        static constexpr std::size_t ahead = 16;
        std::span<const DatEntry> batch_;
        const BlockChains& chains_;
        std::size_t next_ = 0;
    };

    // The next file begun, unless its size is more than the archive could hold; false when none is left.
    bool start_reading(Entries& entries, std::vector<Reading>& reading, Tally& tally)
    {
        while (const auto entry = entries.next()) {
            const RecordName file{RecordName::Kind::File, entry->id};
            if (auto sized = chains_.check_size(entry->size, file); !sized) {
                finish(*entry, sized, tally);
                continue;
            }
            if (entry->size <= chains_.payload() && !entry->compressed()) {
                // One block, no chain to wait along: read at once, its block asked of memory long before.
                if (chains_.reads_in_one_block(entry->offset, entry->size)) {
                    claim(entry->offset);
                    tally.add(*entry);
                } else {
                    finish(
                        *entry,
                        chains_.read_blocks(entry->offset, entry->size, file,
                                            [this](std::uint32_t block, std::span<const std::byte>) { claim(block); }),
                        tally);
                }
                continue;
            }
            reading.push_back(
                {*entry,
                 BlockChains::ChainFollower{chains_, entry->offset, entry->size, file, entry->compressed()},
                 {}});
            return true;
        }
        return false;
    }

    // A file read to its end or to its fault: a compressed one inflated, and its fault logged.
    void finish(const DatEntry& entry, std::expected<void, DatError> read, Tally& tally,
                std::span<const std::byte> stored = {})
    {
        if (read && entry.compressed()) {
            if (auto inflated = inflate_file(entry, stored, archive_.limits); !inflated)
                read = std::unexpected(inflated.error());
        }
        if (!read) log_.damage(entry.id, entry.offset, fault_text(read.error(), entry.id));
        tally.add(entry);
    }

    void check_lost_blocks()
    {
        const auto [count, first] = claims_.unclaimed();
        if (count == 0) return;
        log_.warning(first, std::to_string(count) + (count == 1 ? " block" : " blocks") + " (" +
                                std::to_string(count * chains_.block_size()) +
                                " bytes) that no record claims, the first at " + hex(first));
    }

    // A second look at every record, for the blocks claimed twice: who claims each, every pair named.
    void name_claimants(const std::set<std::uint32_t>& blocks)
    {
        if (blocks.empty()) return;
        std::map<std::uint32_t, std::vector<std::pair<std::string, std::optional<std::uint32_t>>>> claimants;
        const auto note = [&](std::uint32_t block, const std::string& who, std::optional<std::uint32_t> file) {
            if (!blocks.contains(block)) return;
            auto& list = claimants[block];
            if (std::ranges::find(list, who, &std::pair<std::string, std::optional<std::uint32_t>>::first) ==
                list.end())
                list.emplace_back(who, file);
        };
        std::ignore = follow_free_list([&](std::uint32_t offset) {
            note(offset, "the free list", std::nullopt);
            return true;
        });
        TolerantWalk walk{chains_, nullptr,
                          [&](std::uint32_t node, std::uint32_t block) {
                              note(block, "the directory node at " + hex(node), std::nullopt);
                          },
                          [&](const DatEntry& entry) {
                              if (!chains_.could_hold(entry.size)) return;
                              std::ignore =
                                  chains_.read_blocks(entry.offset, entry.size, {RecordName::Kind::File, entry.id},
                                                      [&](std::uint32_t block, std::span<const std::byte> /*piece*/) {
                                                          note(block, "file " + hex_id(entry.id), entry.id);
                                                      });
                          }};
        walk.from(archive_.header.directory_root);
        for (auto& [block, list] : claimants) {
            std::ranges::sort(list);  // the same words whatever order the records were come to in
            for (std::size_t i = 1; i < list.size(); ++i) {
                const auto file = list[0].second ? list[0].second : list[i].second;
                log_.damage(file, block,
                            "the block at " + hex(block) + " is claimed by " + list[0].first + " and by " +
                                list[i].first);
            }
        }
    }

    const DatArchiveInternals::Storage& archive_;
    const BlockChains& chains_;
    const DatVerifyOptions& options_;
    ClaimMap claims_;
    FaultLog log_;
    Contested contested_;
    std::atomic<std::uint64_t> files_done_{0};
    std::atomic<std::uint64_t> bytes_done_{0};
    std::mutex done_mutex_;
    std::condition_variable done_;
    unsigned done_workers_ = 0;
    std::exception_ptr failure_;  // what stopped a thread first
};

}  // namespace

std::expected<DatVerification, DatError> verify(const DatArchive& archive, const DatVerifyOptions& options)
{
    try {
        return Verifier{DatArchiveInternals::of(archive), options}.run();
    } catch (const std::bad_alloc&) {
        return std::unexpected(DatError::Io{std::make_error_code(std::errc::not_enough_memory)});
    } catch (const std::system_error& error) {  // a thread the system would not start
        return std::unexpected(DatError::Io{error.code()});
    }
}

}  // namespace fernhollow
