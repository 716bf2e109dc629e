#include <fernhollow-tools/dat_verify.hpp>

#include "block_chain.hpp"
#include "dat_archive_internals.hpp"
#include "dat_directory.hpp"
#include "dat_layout.hpp"
#include "hex.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <string>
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
    explicit ClaimMap(const BlockChains& chains) : chains_(chains), words_((chains.block_count() + 63) / 64) {}

    // Whether another claim had the block already. `block` is one where a block begins.
    bool claim(std::uint32_t block)
    {
        const auto index = (block - chains_.first_block()) / chains_.block_size();
        const std::uint64_t bit = std::uint64_t{1} << (index % 64);
        return (words_[index / 64].fetch_or(bit, std::memory_order_relaxed) & bit) != 0;
    }

    // The blocks no record claimed: how many, and the first of them.
    std::pair<std::uint64_t, std::uint32_t> unclaimed() const
    {
        std::uint64_t count = 0;
        std::uint32_t first = 0;
        for (std::uint64_t index = 0; index < chains_.block_count(); ++index) {
            if ((words_[index / 64].load(std::memory_order_relaxed) >> (index % 64) & 1U) != 0) continue;
            if (count++ == 0)
                first = static_cast<std::uint32_t>(chains_.first_block() + (index * chains_.block_size()));
        }
        return {count, first};
    }

private:
    const BlockChains& chains_;
    std::vector<std::atomic<std::uint64_t>> words_;
};

// The faults found, from any thread: the first `kept` of them, and a count of each kind.
class FaultLog {
public:
    explicit FaultLog(std::size_t kept) : kept_(kept) {}

    void add(DatFault fault)
    {
        const std::scoped_lock lock{mutex_};
        (fault.kind == DatFaultKind::Damage ? result_.damage : result_.warnings)++;
        if (result_.faults.size() < kept_) {
            result_.faults.push_back(std::move(fault));
        } else {
            ++result_.faults_not_kept;
        }
    }

    void damage(std::optional<std::uint32_t> file, std::uint32_t offset, std::string what)
    {
        add({DatFaultKind::Damage, file, offset, std::move(what)});
    }

    void warning(std::uint32_t offset, std::string what)
    {
        add({DatFaultKind::Warning, std::nullopt, offset, std::move(what)});
    }

    // The archive's own faults first, then the files' in id order; where each is.
    DatVerification take()
    {
        std::ranges::sort(result_.faults, {}, [](const DatFault& fault) {
            return std::tuple{fault.file_id.has_value(), fault.file_id.value_or(0), fault.offset, fault.what};
        });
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

// The directory walked in order, as far as it can be: a node whose chain is broken or whose record is
// wrong is a fault, and the walk goes on with its parent's next child. Each node's blocks are handed to
// `on_block`, each entry to `on_entry`, in ascending id order. A node is visited once: a child that leads
// back to a node above is a loop, and a node reached again elsewhere holds ids outside its new range.
template <typename OnBlock, typename OnEntry>
class TolerantWalk {
public:
    TolerantWalk(const BlockChains& chains, FaultLog* log, OnBlock on_block, OnEntry on_entry)
        : chains_(chains), log_(log), on_block_(std::move(on_block)), on_entry_(std::move(on_entry))
    {
    }

    void from(std::uint32_t root)
    {
        std::array<std::byte, layout::node_size> bytes;  // NOLINT: the read fills it before it is decoded
        std::byte* next = bytes.data();
        const auto read = chains_.read_blocks(root, bytes.size(), {RecordName::Kind::Node, root},
                                              [&](std::uint32_t block, std::span<const std::byte> piece) {
                                                  on_block_(root, block);
                                                  next = std::ranges::copy(piece, next).out;
                                              });
        if (!read) {
            fault(root, read.error());
            return;
        }
        if (!enter(root, {}, true, bytes)) return;
        while (depth_ > 0) step();
    }

private:
    // A node being walked: its children's records, read side by side as soon as it was, and what broke the
    // chain of each that could not be read.
    struct Frame {
        DirectoryNode node;
        IdBounds range;
        std::size_t next_child;
        std::array<std::byte, layout::node_children * layout::node_size> children;
        std::array<std::optional<DatError>, layout::node_children> faults;
    };

    void fault(std::uint32_t offset, const DatError& error)
    {
        if (log_ == nullptr) return;
        const auto* duplicate = std::get_if<DatError::DuplicateId>(&error.value);
        log_->damage(duplicate != nullptr ? std::optional{duplicate->file_id} : std::nullopt, offset,
                     fault_text(error, 0));
    }

    // A node's record decoded as the next level down, and its children's records read.
    bool enter(std::uint32_t offset, IdBounds range, bool root, NodeBytes bytes)
    {
        auto& level = path_.at(depth_);
        if (!level) level = std::make_unique_for_overwrite<Frame>();
        auto& frame = *level;
        if (auto decoded = decode_node(chains_, bytes, offset, range, root, EntryChecks::PlaceOnly, frame.node);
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
    // loop), or every child of a node at the deepest level. step() names those, and takes their blocks for
    // no one's.
    void read_children(Frame& frame)
    {
        if (depth_ == layout::deepest_directory) return;
        const auto children = std::span{frame.node.children}.first(frame.node.count + 1);
        const auto above = std::span{path_}.first(depth_);
        std::array<std::uint32_t, layout::node_children> firsts;  // NOLINT: the first children.size() are set
        for (std::size_t i = 0; i < children.size(); ++i) {
            const bool loop =
                std::ranges::find(above, children[i], [](const auto& f) { return f->node.offset; }) != above.end();
            firsts.at(i) = loop ? 0 : children[i];
        }
        chains_.read_nodes_side_by_side(
            std::span{firsts}.first(children.size()),
            std::span{frame.children}.first(children.size() * layout::node_size), frame.faults,
            [&](std::size_t child, std::uint32_t block) { on_block_(children[child], block); });
    }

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
        const auto above = std::span{path_}.first(depth_);
        if (std::ranges::find(above, offset, [](const auto& f) { return f->node.offset; }) != above.end()) {
            fault(node.offset, directory_loop(node.offset, offset));
            return;
        }
        if (depth_ == layout::deepest_directory) {
            fault(offset, directory_too_deep(offset));
            return;
        }
        if (const auto& broken = frame.faults.at(child)) {
            fault(offset, *broken);
            return;
        }
        enter(offset,
              {child > 0 ? node.entries[child - 1].id : frame.range.above,
               child < node.count ? node.entries[child].id : frame.range.below},
              false, NodeBytes{frame.children.data() + (child * layout::node_size), layout::node_size});
    }

    const BlockChains& chains_;
    FaultLog* log_;
    OnBlock on_block_;
    OnEntry on_entry_;
    // The nodes from the root down to the one being walked, each level made when the walk first gets there.
    std::array<std::unique_ptr<Frame>, layout::deepest_directory> path_;
    std::size_t depth_ = 0;
};

// Entries handed from the walk to the threads that read their files, a batch at a time. A batch is many
// small files, each handed over costing a thread's wake, or a few large ones, so that the threads finish
// together.
class EntryQueue {
public:
    static constexpr std::size_t batch_size = 4096;
    static constexpr std::uint64_t batch_bytes = std::uint64_t{1} << 20U;
    using Batch = std::vector<DatEntry>;

    void push(Batch batch)
    {
        std::unique_lock lock{mutex_};
        room_.wait(lock, [this] { return batches_.size() < most_waiting; });
        batches_.push_back(std::move(batch));
        ready_.notify_one();
    }

    void close()
    {
        const std::scoped_lock lock{mutex_};
        closed_ = true;
        ready_.notify_all();
    }

    // The next batch; empty once the queue is closed and drained.
    Batch pop()
    {
        std::unique_lock lock{mutex_};
        ready_.wait(lock, [this] { return closed_ || !batches_.empty(); });
        if (batches_.empty()) return {};
        auto batch = std::move(batches_.front());
        batches_.pop_front();
        room_.notify_one();
        return batch;
    }

private:
    static constexpr std::size_t most_waiting = 8;  // the walk waits rather than gathering entries
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Batch> batches_;
    bool closed_ = false;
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

    // The walk on this thread; the files it finds read on the others, side by side.
    void read_files()
    {
        EntryQueue queue;
        const unsigned threads =
            options_.threads != 0 ? options_.threads : std::max(1U, std::thread::hardware_concurrency());
        Readers readers{queue};
        for (unsigned i = 0; i < threads; ++i) readers.start([this, &queue] { read_batches(queue); });
        auto last_report = std::chrono::steady_clock::now();
        EntryQueue::Batch batch;
        batch.reserve(EntryQueue::batch_size);
        std::uint64_t bytes_in_batch = 0;
        TolerantWalk walk{chains_, &log_, [this](std::uint32_t /*node*/, std::uint32_t block) { claim(block); },
                          [&](const DatEntry& entry) {
                              batch.push_back(entry);
                              bytes_in_batch += entry.size;
                              if (batch.size() < EntryQueue::batch_size && bytes_in_batch < EntryQueue::batch_bytes)
                                  return;
                              queue.push(std::exchange(batch, {}));
                              batch.reserve(EntryQueue::batch_size);
                              bytes_in_batch = 0;
                              report_now_and_then(last_report);
                          }};
        walk.from(archive_.header.directory_root);
        if (!batch.empty()) queue.push(std::move(batch));
        queue.close();
        for (bool all_done = false; !all_done;) {
            std::unique_lock lock{done_mutex_};
            all_done = done_.wait_for(lock, report_interval, [&] { return done_readers_ == threads; });
            lock.unlock();
            report_now_and_then(last_report);
        }
        if (options_.progress) options_.progress({files_done_, bytes_done_});
    }

    // The threads that read files, and, however read_files() ends, the queue closed and each thread joined.
    class Readers {
    public:
        explicit Readers(EntryQueue& queue) : queue_(queue) {}
        Readers(const Readers&) = delete;
        Readers& operator=(const Readers&) = delete;
        ~Readers()
        {
            queue_.close();
            for (auto& thread : threads_) thread.join();
        }
        template <typename Read>
        void start(Read read)
        {
            threads_.emplace_back(std::move(read));
        }

    private:
        EntryQueue& queue_;
        std::vector<std::thread> threads_;
    };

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

    // The files of each batch read side by side: links lead anywhere in the archive, and a thread that
    // followed one chain at a time would wait on memory at every block.
    void read_batches(EntryQueue& queue)
    {
        constexpr std::size_t side_by_side = 8;
        std::vector<Reading> reading;
        reading.reserve(side_by_side);
        Entries entries{queue, *this};
        const auto start_next = [&] { return start_reading(entries, reading); };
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
                finish(file.entry, file.chain.result(), entries, file.stored);
                reading[i] = std::move(reading.back());
                reading.pop_back();
                if (more) more = start_next();  // stepped later in this pass, like the file moved into this slot
            }
        }
        entries.tell();
        const std::scoped_lock lock{done_mutex_};
        ++done_readers_;
        done_.notify_all();
    }

    // The entries of the batches the walk hands over, one at a time, and the files done of them. What is done
    // is told once a batch: threads that each counted every file in the shared counts would pass their
    // cache line from core to core at every file.
    class Entries {
    public:
        Entries(EntryQueue& queue, Verifier& verifier) : queue_(queue), verifier_(verifier) {}

        std::optional<DatEntry> next()
        {
            if (next_ == batch_.size()) {
                tell();
                batch_ = queue_.pop();
                next_ = 0;
                if (batch_.empty()) return std::nullopt;
                for (std::size_t i = 0; i < std::min(ahead, batch_.size()); ++i)
                    verifier_.chains_.prefetch_link(batch_[i].offset);
            }
            // Files lie anywhere in the archive: the first block of one further on is asked of memory now.
            if (next_ + ahead < batch_.size()) verifier_.chains_.prefetch_link(batch_[next_ + ahead].offset);
            return batch_[next_++];
        }

        void done(const DatEntry& entry)
        {
            ++files_;
            bytes_ += entry.size;
        }

        void tell()
        {
            verifier_.files_done_ += std::exchange(files_, 0);
            verifier_.bytes_done_ += std::exchange(bytes_, 0);
        }

    private:
        static constexpr std::size_t ahead = 16;
        EntryQueue& queue_;
        Verifier& verifier_;
        EntryQueue::Batch batch_;
        std::size_t next_ = 0;
        std::uint64_t files_ = 0;
        std::uint64_t bytes_ = 0;
    };

    // The next file begun, unless its size is more than the archive could hold; false when none is left.
    bool start_reading(Entries& entries, std::vector<Reading>& reading)
    {
        while (const auto entry = entries.next()) {
            const RecordName file{RecordName::Kind::File, entry->id};
            if (auto sized = chains_.check_size(entry->size, file); !sized) {
                finish(*entry, sized, entries);
                continue;
            }
            if (entry->size <= chains_.payload() && !entry->compressed()) {
                // One block, no chain to wait along: read at once, its block asked of memory long before.
                if (chains_.reads_in_one_block(entry->offset, entry->size)) {
                    claim(entry->offset);
                    entries.done(*entry);
                } else {
                    finish(
                        *entry,
                        chains_.read_blocks(entry->offset, entry->size, file,
                                            [this](std::uint32_t block, std::span<const std::byte>) { claim(block); }),
                        entries);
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
    void finish(const DatEntry& entry, std::expected<void, DatError> read, Entries& entries,
                std::span<const std::byte> stored = {})
    {
        if (read && entry.compressed()) {
            if (auto inflated = inflate_file(entry, stored, archive_.limits); !inflated)
                read = std::unexpected(inflated.error());
        }
        if (!read) log_.damage(entry.id, entry.offset, fault_text(read.error(), entry.id));
        entries.done(entry);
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
    unsigned done_readers_ = 0;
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
