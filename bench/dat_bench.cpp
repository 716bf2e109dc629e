// The DAT reader beside the floor of what it does, each pair measured in one run and reported as a ratio:
// - a full walk of a cell-sized archive (805,348 entries, blocks of 256, scattered) beside one sequential
//   pass over the blocks that the walk reads: the same bytes, in file order;
// - find of random ids beside copying the blocks of the nodes that each lookup goes through (a lookup
//   follows each node's chain a block after another, where the copy fetches them all at once: no bound);
// - read of a 1 MB file beside memcpy of the same bytes;
// - read of a compressed file beside zlib's own uncompress of the same stream.
// The archives are written by the tests' writer into the temporary folder, once per run.
#include <fernhollow-tools/dat.hpp>

#include "dat/mapped_file.hpp"
#include "support/dat_writer.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fernhollow::DatArchive;
using fernhollow::tests::WrittenArchive;

// The file an archive is written to, removed when the run ends.
struct ScratchFile {
    fs::path path;
    explicit ScratchFile(fs::path where) : path(std::move(where)) {}
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile()
    {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// An archive written to a file, open, with what the writer says of it.
struct Bench {
    ScratchFile file;
    WrittenArchive written;
    DatArchive archive;
    fernhollow::MappedFile mapped;
};

Bench save(const std::string& name, WrittenArchive written)
{
    auto path = fs::temp_directory_path() / ("dat_bench-" + name + ".dat");
    std::ofstream{path, std::ios::binary}.write(written.bytes.data(),
                                                static_cast<std::streamsize>(written.bytes.size()));
    written.bytes = {};  // the file holds them now
    auto archive = DatArchive::open(path);
    auto mapped = fernhollow::MappedFile::open(path);
    if (!archive || !mapped) throw std::runtime_error("the benchmark's archive does not open");
    return {ScratchFile{std::move(path)}, std::move(written), std::move(*archive), std::move(*mapped)};
}

const Bench& cell_archive()
{
    static const Bench bench = save("cell", write_dat(fernhollow::tests::cell_sized_spec()));
    return bench;
}

constexpr std::uint32_t large_file = 0x01000001;
constexpr std::uint32_t compressed_file = 0x01000002;

const Bench& portal_archive()
{
    static const Bench bench = [] {
        std::string text;  // compresses as the client's text and tables do, about 3 to 1
        std::mt19937 random{7};
        while (text.size() < (1U << 20U)) text += "entry " + std::to_string(random() % 5000) + " of the table;\n";
        text.resize(1U << 20U);
        fernhollow::tests::DatArchiveSpec spec{
            .files = {{large_file, fernhollow::tests::pattern_bytes(1U << 20U, 1)}, {compressed_file, text, true}}};
        return save("portal", write_dat(spec));
    }();
    return bench;
}

// The walk, and the pass over the same blocks in file order.
void walk(benchmark::State& state)
{
    const auto& bench = cell_archive();
    for (auto _ : state) {
        std::size_t entries = 0;
        const auto walked = bench.archive.for_each_entry([&entries](const fernhollow::DatEntry&) { ++entries; });
        benchmark::DoNotOptimize(walked);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 805'348);
}

void copy_blocks(benchmark::State& state, const Bench& bench, const std::vector<std::uint32_t>& blocks)
{
    const auto bytes = bench.mapped.bytes();
    const auto block_size = bench.archive.header().block_size;
    std::vector<std::byte> into(block_size);
    for (auto _ : state) {
        for (const auto block : blocks) {
            std::memcpy(into.data(), bytes.data() + block + 4, block_size - 4);
            benchmark::DoNotOptimize(into.data());
        }
    }
}

void sequential_pass(benchmark::State& state)
{
    const auto& bench = cell_archive();
    std::vector<std::uint32_t> blocks;
    for (const auto& node : bench.written.nodes) blocks.insert(blocks.end(), node.blocks.begin(), node.blocks.end());
    std::ranges::sort(blocks);
    copy_blocks(state, bench, blocks);
}

// Lookups of ids spread over the archive, and the node blocks each goes through, found from the writer.
std::vector<std::uint32_t> random_ids(const Bench& bench, std::size_t count)
{
    std::mt19937 random{11};
    std::vector<std::uint32_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(bench.written.files[random() % bench.written.files.size()].id);
    return ids;
}

std::vector<std::uint32_t> path_blocks(const Bench& bench, const std::vector<std::uint32_t>& ids)
{
    std::map<std::uint32_t, const fernhollow::tests::WrittenNode*> at;
    for (const auto& node : bench.written.nodes) at[node.offset] = &node;
    std::vector<std::uint32_t> blocks;
    for (const auto id : ids) {
        for (const auto* node = at[bench.written.nodes.front().offset];;) {
            blocks.insert(blocks.end(), node->blocks.begin(), node->blocks.end());
            const auto next = std::ranges::lower_bound(node->ids, id);
            if ((next != node->ids.end() && *next == id) || node->children.empty()) break;
            node = at[node->children[static_cast<std::size_t>(next - node->ids.begin())]];
        }
    }
    return blocks;
}

constexpr std::size_t lookups = 4096;

void find_random(benchmark::State& state)
{
    const auto& bench = cell_archive();
    const auto ids = random_ids(bench, lookups);
    for (auto _ : state) {
        for (const auto id : ids) benchmark::DoNotOptimize(bench.archive.find(id));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(lookups));
}

void lookup_blocks(benchmark::State& state)
{
    const auto& bench = cell_archive();
    copy_blocks(state, bench, path_blocks(bench, random_ids(bench, lookups)));
}

// A 1 MB file, read whole, and memcpy of its bytes.
void read_large(benchmark::State& state)
{
    const auto& bench = portal_archive();
    const auto entry = bench.archive.find(large_file).value();
    for (auto _ : state) benchmark::DoNotOptimize(bench.archive.read(entry));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entry.size);
}

void memcpy_large(benchmark::State& state)
{
    const auto& bench = portal_archive();
    const auto entry = bench.archive.find(large_file).value();
    std::vector<std::byte> into(entry.size);
    for (auto _ : state) {
        std::memcpy(into.data(), bench.mapped.bytes().data() + entry.offset, entry.size);
        benchmark::DoNotOptimize(into.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entry.size);
}

// A compressed file read whole, and zlib's uncompress of its stream into a buffer of its length.
void read_compressed(benchmark::State& state)
{
    const auto& bench = portal_archive();
    const auto entry = bench.archive.find(compressed_file).value();
    for (auto _ : state) benchmark::DoNotOptimize(bench.archive.read(entry));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}

void zlib_uncompress(benchmark::State& state)
{
    const auto& bench = portal_archive();
    const auto stored = bench.archive
                            .read(fernhollow::DatEntry{0, compressed_file, bench.archive.find(compressed_file)->offset,
                                                       bench.archive.find(compressed_file)->size, 0, 0})
                            .value();  // the stored bytes, not inflated: flags 0
    std::vector<Bytef> into(1U << 20U);
    for (auto _ : state) {
        uLongf length = into.size();
        const int status = uncompress(into.data(), &length, reinterpret_cast<const Bytef*>(stored.data()) + 4,
                                      static_cast<uLong>(stored.size() - 4));
        if (status != Z_OK || length != into.size()) state.SkipWithError("zlib could not uncompress the stream");
        benchmark::DoNotOptimize(into.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}

BENCHMARK(walk)->Unit(benchmark::kMillisecond);
BENCHMARK(sequential_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(find_random)->Unit(benchmark::kMicrosecond);
BENCHMARK(lookup_blocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_large)->Unit(benchmark::kMicrosecond);
BENCHMARK(memcpy_large)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_compressed)->Unit(benchmark::kMicrosecond);
BENCHMARK(zlib_uncompress)->Unit(benchmark::kMicrosecond);

// The console's report, and each benchmark's time per iteration kept (the median, where repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    // "<what>: <ratio>", and the bound it is held to where it has one, for two benchmarks that both ran.
    enum class Bound { AtMost, AtLeast, None };
    void ratio(const std::string& what, const std::string& measured, const std::string& beside,
               Bound kind = Bound::None, double bound = 0) const
    {
        if (!times_.contains(measured) || !times_.contains(beside)) return;
        const double value = times_.at(measured) / times_.at(beside);
        std::cout << std::fixed << std::setprecision(2) << what << ": " << value;
        if (kind != Bound::None) {
            const bool met = kind == Bound::AtMost ? value <= bound : value >= bound;
            std::cout << (kind == Bound::AtMost ? " (at most " : " (at least ") << bound << ")"
                      << (met ? "" : "  NOT MET");
        }
        std::cout << '\n';
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << '\n';
    using Bound = RatioReporter::Bound;
    reporter.ratio("walk / sequential pass over its blocks", "walk", "sequential_pass", Bound::AtMost, 3);
    reporter.ratio("find / copying the blocks of its path", "find_random", "lookup_blocks");
    reporter.ratio("read 1 MB speed / memcpy speed", "memcpy_large", "read_large", Bound::AtLeast, 0.5);
    reporter.ratio("read compressed / zlib uncompress", "read_compressed", "zlib_uncompress", Bound::AtMost, 1.1);
    benchmark::Shutdown();
}
