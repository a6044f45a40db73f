// The Boolean case families of the random-case runs (tests/support/boolean_families.hxx): each
// benchmark runs one family's first cases, one case an iteration, and reports the median time
// per case with the counts of right, refused and wrong cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "boolean_families.hxx"
#include "setrix.hxx"

namespace {

constexpr int cases_per_family = 24;

void BM_Family(benchmark::State& state) {
    const auto family = static_cast<boolean_family>(state.range(0));
    initialize_booleans();
    std::vector<double> seconds;
    int index = 0, right = 0, refused = 0, wrong = 0;
    for (auto _ : state) {
        const boolean_case c = family_case(family, index++ % cases_per_family);
        const case_result r = run_boolean_case(c);
        seconds.push_back(r.seconds);
        right += r.verdict == case_verdict::right;
        refused += r.verdict == case_verdict::refused;
        wrong += r.verdict == case_verdict::wrong;
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = seconds.empty() ? 0 : 1e3 * seconds[seconds.size() / 2];
    state.counters["right"] = right;
    state.counters["refused"] = refused;
    state.counters["wrong"] = wrong;
    state.SetLabel(family_name(family));
    terminate_booleans();
}

}  // namespace

BENCHMARK(BM_Family)
    ->DenseRange(0, static_cast<int>(boolean_family::sheets_wires))
    ->Iterations(cases_per_family)
    ->Unit(benchmark::kMillisecond);
