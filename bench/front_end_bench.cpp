// What the front end costs: parsing and conversion, help, landblocks, and long input lists.
#include "bin/kilnpack/cli.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Argv = std::vector<std::string>;

const std::array<Argv, 3> command_lines{{
    {"kilnpack", "portal.dat", "portal.qpx"},
    {"kilnpack", "portal.dat", "derived=test.qpx"},
    {"kilnpack", "eor/portal=client_portal.dat", "eor/cell=client_cell_1.dat", "bundle.qpx", "--profile", "full"},
}};

// One conversion request from a command line, as kilnpack makes it. The copy of the arguments is
// part of the measured work: a caller hands over its own vector.
void parse_and_convert(benchmark::State& state)
{
    const auto& args = command_lines.at(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto parsed = kilnpack::parse_args(args);
        auto options = kilnpack::into_options(std::move(parsed.value()));
        benchmark::DoNotOptimize(options);
    }
    state.SetLabel(std::to_string(args.size()) + " arguments");
}
BENCHMARK(parse_and_convert)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void render_long_help(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(kilnpack::render_long_help());
}
BENCHMARK(render_long_help)->Unit(benchmark::kMicrosecond);

void parse_landblock_hex(benchmark::State& state)
{
    const std::array<std::string_view, 4> values{"0xA9B4", "+a9b4", "0x000000000FF", "0xZZ"};
    for (auto _ : state) {
        for (const auto value : values) benchmark::DoNotOptimize(kilnpack::parse_landblock_hex(value));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(parse_landblock_hex);

// Inputs alternate between plain and namespaced paths; the copy of the arguments is not measured.
void many_inputs(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    Argv args{"kilnpack"};
    for (std::size_t i = 0; i < count; ++i) {
        args.push_back(i % 2 == 0 ? "ns/" + std::to_string(i) + "=client_" + std::to_string(i) + ".dat"
                                  : "client_" + std::to_string(i) + ".dat");
    }
    args.emplace_back("bundle.qpx");
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = args;
        state.ResumeTiming();
        auto options = kilnpack::into_options(kilnpack::parse_args(std::move(copy)).value());
        benchmark::DoNotOptimize(options);
    }
    state.counters["per_input"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(many_inputs)->RangeMultiplier(10)->Range(10, 100'000)->Unit(benchmark::kMillisecond);

}  // namespace
