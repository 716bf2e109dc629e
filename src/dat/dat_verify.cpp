// Verification, in its order: the file's length, the free list, the directory and every file (on every
// core), the iteration record, the blocks no record claims, and the records that claim the same blocks.
#include <fernhollow-tools/dat_verify.hpp>

#include "dat/block_chain.hpp"
#include "dat/claim_map.hpp"
#include "dat/dat_archive_internals.hpp"
#include "dat/dat_directory.hpp"
#include "dat/dat_iteration.hpp"
#include "dat/fault_log.hpp"
#include "dat/free_list.hpp"
#include "tools/dat_layout.hpp"
#include "tools/hex.hpp"
#include "tools/thread_pool.hpp"
#include "tools/without_throwing.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace fernhollow {
namespace {

using Storage = DatArchiveInternals::Storage;

// A DatError that a file's read or the directory's walk gave, as a fault's words: the reader's own
// sentence (errors.hpp), of "the archive"; damage by what it says is damaged, the line saying "damaged".
std::string fault_text(const DatError& error)
{
    if (const auto* damage = std::get_if<DatError::Corruption>(&error.value)) return damage->detail;
    return "the archive " + predicate(error);
}

// Two records that claim the same blocks, as one fault naming both; the files among them named, the lower
// id first, which orders the fault among the files'.
DatFault shared_fault(const SharedBlocks& shared)
{
    std::optional<std::uint32_t> file;
    std::optional<std::uint32_t> other;
    for (const auto& claimant : {shared.first, shared.second}) {
        if (claimant.kind != Claimant::Kind::File) continue;
        (file ? other : file) = claimant.value;
    }
    if (file && other && *other < *file) std::swap(file, other);
    const auto who = claimant_text(shared.first) + " and by " + claimant_text(shared.second);
    const auto what = shared.count == 1 ? "the block at " + hex(shared.block) + " is claimed by " + who
                                        : std::to_string(shared.count) + " blocks, the first at " + hex(shared.block) +
                                              ", are claimed by " + who;
    return {DatFaultKind::Damage, file, shared.block, what, other};
}

// The files a thread has done and not yet published. They are published a batch at a time: threads that each
// counted every file in the shared counts would pass their cache line from core to core at every file.
struct Tally {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

class Verifier {
public:
    Verifier(const Storage& archive, const DatVerifyOptions& options)
        : archive_(archive), chains_(archive.chains), options_(options), claims_(chains_), log_(options.faults_kept)
    {
    }

    // Every fault; nullopt where a walk or a file's inflation could not have the memory it needed (or the
    // archive was cut short under it, which verify() tells apart).
    std::optional<DatVerification> run()
    {
        check_length();
        check_free_list();
        read_files();
        if (!out_of_memory_) check_iteration();
        check_lost_blocks();
        if (!out_of_memory_) name_shared_blocks();
        if (out_of_memory_) return std::nullopt;
        auto result = log_.take();
        result.files = files_done_;
        result.bytes = bytes_done_;
        return result;
    }

private:
    void damage(std::optional<std::uint32_t> file, std::uint32_t offset, std::string what)
    {
        log_.add({DatFaultKind::Damage, file, offset, std::move(what)});
    }

    void warning(std::uint32_t offset, std::string what)
    {
        log_.add({DatFaultKind::Warning, std::nullopt, offset, std::move(what)});
    }

    void check_length()
    {
        const auto held = archive_.file.bytes().size();
        const auto said = archive_.header.file_size;
        if (held > said) {
            warning(said, "the file holds " + std::to_string(held) + " bytes, " + std::to_string(held - said) +
                              " more than its header says");
        }
    }

    // Each block on the free list marked free, none twice. The count and the last block are the header's
    // to agree with.
    void check_free_list()
    {
        using Why = FreeListEnd::Why;
        const auto& header = archive_.header;
        const auto end =
            follow_free_list(chains_, header.free_head, [this](std::uint32_t offset) { return claims_.claim(offset); });
        const auto at = hex(end.offset);
        switch (end.why) {
        case Why::NotABlock:
            damage(std::nullopt, end.offset,
                   "the free list leads " +
                       (end.count == 0 ? "from the header" : "from the block at " + hex(end.last)) + " to " + at +
                       ", which is " + std::string{chains_.block_fault(end.offset)});
            return;
        case Why::Loop:
            damage(std::nullopt, end.offset, "the free list passes the block at " + at + " twice, a loop");
            return;
        case Why::NotMarkedFree:
            damage(std::nullopt, end.offset, "the block at " + at + " is on the free list but not marked free");
            return;
        case Why::End: break;
        }
        if (end.count != header.free_count) {
            warning(header.free_head, "the header counts " + std::to_string(header.free_count) +
                                          " free blocks, the free list holds " + std::to_string(end.count));
        }
        if (end.count > 0 && end.last != header.free_tail) {
            warning(header.free_tail, "the header gives the last free block as " + hex(header.free_tail) +
                                          ", the free list ends at " + hex(end.last));
        }
    }

    // Whether the walk goes on: not over an archive cut short, whose faults from there on are zeros.
    bool directory_fault(const DatDirectoryFault& fault, Tally& tally)
    {
        if (archive_.file.cut_short()) return false;
        damage(fault.file_id, fault.offset, fault_text(fault.error));
        // An entry whose file cannot lie where it says is a file the directory gave, and read as far as
        // it can be: not at all.
        if (fault.file_id && !std::holds_alternative<DatError::DuplicateId>(fault.error.value)) ++tally.files;
        return true;
    }

    void note_iteration_record(const DatEntry& entry)
    {
        if (entry.id != iteration_record_id) return;
        const std::scoped_lock lock{iteration_mutex_};
        iteration_entry_ = entry;
    }

    // The top of the directory, walked on this thread: its entries and the subtrees below it.
    class TopVisitor final : public DirectoryVisitor {
    public:
        explicit TopVisitor(Verifier& verifier) : verifier_(verifier) {}
        void entry(const DatEntry& entry) override
        {
            verifier_.note_iteration_record(entry);
            entries.push_back(entry);
        }
        bool fault(const DatDirectoryFault& fault) override { return verifier_.directory_fault(fault, tally); }
        void node_block(std::uint32_t /*node*/, std::uint32_t block) override { verifier_.claims_.claim(block); }
        void subtree(const Subtree& subtree) override { subtrees.push_back(subtree); }

        std::vector<DatEntry> entries;  // at most 63 nodes' entries
        std::vector<Subtree> subtrees;  // at most 62 × 62
        Tally tally;

    private:
        Verifier& verifier_;
    };

    // The top of the directory walked on this thread; below it, each subtree walked by one of the threads,
    // this one among them, which reads the files it finds as it goes, so that no thread waits on another's
    // walk. The files of the top go to whichever thread comes first.
    void read_files()
    {
        const std::size_t threads = options_.threads != 0 ? options_.threads : usable_cpus();
        TopVisitor top{*this};
        walked(DirectoryWalk{chains_, top, walk_options(Subtree::most_above)}.run(
            Subtree::root(archive_.header.directory_root)));
        publish(top.tally);
        if (out_of_memory_) return;
        std::atomic<std::size_t> taken{0};
        const std::function<void()> work = [&] { walk_and_read(top.entries, top.subtrees, taken, false); };
        auto helpers = ThreadPool::shared().help(threads - 1, work);
        std::exception_ptr thrown;
        try {
            walk_and_read(top.entries, top.subtrees, taken, true);
        } catch (...) {
            thrown = std::current_exception();
        }
        helpers.wait();
        if (thrown) std::rethrow_exception(thrown);
        if (options_.progress) options_.progress({files_done_, bytes_done_});
    }

    // A walk that passes over faults ends early only for want of memory, or where the archive was cut
    // short under it, which verify() says once all is done; either ends the verification.
    void walked(const std::expected<void, DatError>& walk)
    {
        if (!walk) out_of_memory_ = !archive_.file.cut_short();
    }

    static WalkOptions walk_options(std::optional<std::size_t> hand_over_at = std::nullopt)
    {
        return {.faults = WalkOptions::Faults::PassOver, .node_blocks = true, .hand_over_at = hand_over_at};
    }

    // A thread's tally added to the counts that progress reports read, and started again.
    void publish(Tally& tally)
    {
        files_done_ += std::exchange(tally.files, 0);
        bytes_done_ += std::exchange(tally.bytes, 0);
    }

    // One thread's walk of the subtrees it takes, its files gathered a batch at a time and the batch read.
    class SubtreeReader final : public DirectoryVisitor {
    public:
        SubtreeReader(Verifier& verifier, bool reports) : verifier_(verifier), reports_(reports)
        {
            batch_.reserve(batch_size);
        }
        void entry(const DatEntry& entry) override
        {
            verifier_.note_iteration_record(entry);
            batch_.push_back(entry);
            if (batch_.size() == batch_size) read_gathered();
        }
        bool fault(const DatDirectoryFault& fault) override { return verifier_.directory_fault(fault, tally_); }
        void node_block(std::uint32_t /*node*/, std::uint32_t block) override { verifier_.claims_.claim(block); }

        void read(std::span<const DatEntry> entries)
        {
            verifier_.read_batch(entries, tally_);
            if (reports_) verifier_.report_now_and_then(last_report_);
        }
        void read_gathered()
        {
            read(batch_);
            batch_.clear();
        }

    private:
        static constexpr std::size_t batch_size = 4096;
        Verifier& verifier_;
        bool reports_;
        std::vector<DatEntry> batch_;
        Tally tally_;
        std::chrono::steady_clock::time_point last_report_ = std::chrono::steady_clock::now();
    };

    // The top's files or a subtree at a time, as many as this thread comes to first. The calling thread
    // (`reports`) reports the progress now and then.
    void walk_and_read(std::span<const DatEntry> top, std::span<const Subtree> subtrees,
                       std::atomic<std::size_t>& taken, bool reports)
    {
        SubtreeReader reader{*this, reports};
        DirectoryWalk walk{chains_, reader, walk_options()};
        for (std::size_t next = taken++; next <= subtrees.size() && !out_of_memory_; next = taken++) {
            if (next == 0) {
                reader.read(top);
            } else {
                walked(walk.run(subtrees[next - 1]));
            }
        }
        reader.read_gathered();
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
    // file's stored bytes inflated as they come, when it is to be, nothing of them kept.
    struct FileRead {
        DatEntry entry;
        BlockChains::ChainFollower chain;
        std::optional<StoredBytesCheck> inflation;
    };

    // The files of a batch read side by side: links lead anywhere in the archive, and a thread that followed
    // one chain at a time would wait on memory at every block. What is done is published at the end.
    void read_batch(std::span<const DatEntry> batch, Tally& tally)
    {
        constexpr std::size_t side_by_side = 8;
        std::vector<FileRead> reading;
        reading.reserve(side_by_side);
        BatchEntries entries{batch, chains_};
        const auto start_next = [&] { return start_reading(entries, reading, tally); };
        bool more = true;
        while (more && reading.size() < side_by_side) more = start_next();
        while (!reading.empty()) {
            for (std::size_t i = 0; i < reading.size();) {
                auto& file = reading[i];
                const bool going = file.chain.step([&](std::uint32_t block, std::span<const std::byte> piece) {
                    claims_.claim(block);
                    if (file.inflation) file.inflation->take(piece);
                });
                if (going) {
                    ++i;
                    continue;
                }
                finish(file.entry, file.chain.result(), tally, file.inflation ? &*file.inflation : nullptr);
                reading[i] = std::move(reading.back());
                reading.pop_back();
                if (more) more = start_next();  // stepped later in this pass, like the file moved into this slot
            }
        }
        publish(tally);
    }

    // A batch's entries one at a time, the first block of one further on asked of memory as each is taken:
    // files lie anywhere in the archive.
    class BatchEntries {
    public:
        BatchEntries(std::span<const DatEntry> batch, const BlockChains& chains) : batch_(batch), chains_(chains)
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

    // The next file begun; false when none is left. The walk gave only entries whose files fit the archive.
    bool start_reading(BatchEntries& entries, std::vector<FileRead>& reading, Tally& tally)
    {
        while (const auto entry = entries.next()) {
            const RecordName file{RecordName::Kind::File, entry->id};
            const bool inflates = entry->compressed() && options_.inflate;
            if (entry->size <= chains_.payload() && !inflates) {
                // One block, no chain to wait along: read at once, its block asked of memory long before.
                if (chains_.reads_in_one_block(entry->offset, entry->size)) {
                    claims_.claim(entry->offset);
                    count(*entry, tally);
                } else {
                    finish(*entry,
                           chains_.read_blocks(
                               entry->offset, entry->size, file,
                               [this](std::uint32_t block, std::span<const std::byte>) { claims_.claim(block); }),
                           tally);
                }
                continue;
            }
            std::optional<StoredBytesCheck> inflation;
            if (inflates) inflation.emplace(*entry, archive_.limits);
            reading.push_back({*entry, BlockChains::ChainFollower{chains_, entry->offset, entry->size, file, inflates},
                               std::move(inflation)});
            return true;
        }
        return false;
    }

    static void count(const DatEntry& entry, Tally& tally)
    {
        ++tally.files;
        tally.bytes += entry.size;
    }

    // A file read to its end or to its fault, a compressed one's inflation checked when it was asked (with
    // its chain read whole), and its fault logged.
    void finish(const DatEntry& entry, const std::expected<void, ChainFault>& chain, Tally& tally,
                StoredBytesCheck* inflation = nullptr)
    {
        if (!chain) {
            file_damage(entry, chain.error().file_fault());
        } else if (inflation != nullptr) {
            if (auto inflated = inflation->finish(); !inflated) file_damage(entry, inflated.error());
        }
        count(entry, tally);
    }

    void file_damage(const DatEntry& entry, const DatFileFault& fault)
    {
        if (!fault.damage) {
            out_of_memory_ = true;  // its inflation's: what verify() then says
            return;
        }
        log_.add({DatFaultKind::Damage, entry.id, entry.offset, fault_text(fault.error), std::nullopt, fault.damage});
    }

    // The iteration record decoded in full, when it was read whole: what its chain or its stream does
    // wrong is its file's fault, found as it was read.
    void check_iteration()
    {
        if (!iteration_entry_) return;
        const auto& entry = *iteration_entry_;
        if (entry.compressed() && !options_.inflate) return;
        const auto record = read_file(archive_, entry);
        if (!record) {
            if (!record.error().damage) out_of_memory_ = true;
            return;
        }
        if (auto decoded = decode_iteration(*record); !decoded)
            damage(entry.id, entry.offset, fault_text(decoded.error()));
    }

    void check_lost_blocks()
    {
        const auto [count, first] = claims_.unclaimed();
        if (count == 0) return;
        warning(first, std::to_string(count) + (count == 1 ? " block" : " blocks") + " (" +
                           std::to_string(count * chains_.block_size()) +
                           " bytes) that no record claims, the first at " + hex(first));
    }

    // Every record's claims made again, on one thread and in one order, for the blocks claimed twice: each
    // pair of records that claim the same blocks named once.
    class ClaimsAgain final : public DirectoryVisitor {
    public:
        ClaimsAgain(const BlockChains& chains, SharedBlockNames& shared) : chains_(chains), names_(shared) {}
        void entry(const DatEntry& entry) override
        {
            const Claimant file{Claimant::Kind::File, entry.id};
            std::ignore = chains_.read_blocks(
                entry.offset, entry.size, {RecordName::Kind::File, entry.id},
                [&](std::uint32_t block, std::span<const std::byte> /*piece*/) { names_.claim(file, block); });
        }
        void node_block(std::uint32_t node, std::uint32_t block) override
        {
            names_.claim({Claimant::Kind::Node, node}, block);
        }

    private:
        const BlockChains& chains_;
        SharedBlockNames& names_;
    };

    void name_shared_blocks()
    {
        if (!claims_.any_shared()) return;
        SharedBlockNames shared{claims_};
        std::ignore = follow_free_list(chains_, archive_.header.free_head, [&](std::uint32_t block) {
            shared.claim({Claimant::Kind::FreeList, 0}, block);
            return true;
        });
        ClaimsAgain again{chains_, shared};
        walked(DirectoryWalk{chains_, again, walk_options()}.run(Subtree::root(archive_.header.directory_root)));
        if (out_of_memory_) return;
        for (const auto& pair : shared.take()) log_.add(shared_fault(pair));
    }

    const Storage& archive_;
    const BlockChains& chains_;
    const DatVerifyOptions& options_;
    ClaimMap claims_;
    FaultLog log_;
    std::atomic<std::uint64_t> files_done_{0};
    std::atomic<std::uint64_t> bytes_done_{0};
    std::mutex iteration_mutex_;
    std::optional<DatEntry> iteration_entry_;
    std::atomic<bool> out_of_memory_{false};
};

}  // namespace

std::expected<DatVerification, DatError> verify(const DatArchive& archive, const DatVerifyOptions& options)
{
    const auto& storage = DatArchiveInternals::of(archive);
    // What the verifier's own containers, the claim map and the faults cannot be given.
    return without_throwing([&]() -> std::expected<DatVerification, DatError> {
        auto verification = Verifier{storage, options}.run();
        if (storage.file.cut_short()) return std::unexpected(cut_short_error());
        if (!verification) return std::unexpected(out_of_memory());
        return std::move(*verification);
    });
}

}  // namespace fernhollow
