#include "BenchmarkReport.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <unistd.h>

namespace morvbench
{
namespace
{
const char* const cpuCounter = "cpu_s_per_audio_s";
const char* const realtimeCounter = "realtime_x";
} // namespace

void countAudio (benchmark::State& state, double audioSecondsPerIteration)
{
    using benchmark::Counter;
    // Audio seconds over CPU seconds, and the inverse.
    state.counters[realtimeCounter] = Counter (audioSecondsPerIteration, Counter::kIsIterationInvariantRate);
    state.counters[cpuCounter] =
        Counter (audioSecondsPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

RatioReporter::RatioReporter (std::string referenceName)
    : benchmark::ConsoleReporter (isatty (fileno (stdout)) != 0 ? OO_ColorTabular : OO_Tabular)
    , reference (std::move (referenceName))
{
}

void RatioReporter::ReportRuns (const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs)
    {
        const bool repetition = run.run_type == Run::RT_Iteration;
        if (!repetition || run.repetitions <= 1)
            shown.push_back (run);

        // Each repetition, or the median when only the statistics are reported.
        const bool median = !repetition && run.aggregate_name == "median";
        const auto cpu = run.counters.find (cpuCounter);
        const auto realtime = run.counters.find (realtimeCounter);
        if (!(repetition || median) || run.error_occurred || cpu == run.counters.end() ||
            realtime == run.counters.end())
            continue;

        const Row candidate{run.family_index, run.run_name.str(), cpu->second.value, realtime->second.value};
        const auto row =
            std::find_if (rows.begin(), rows.end(), [&] (const Row& r) { return r.name == candidate.name; });
        if (row == rows.end())
            rows.push_back (candidate);
        else if (repetition && candidate.cpuPerAudioSecond < row->cpuPerAudioSecond)
            *row = candidate;
    }
    benchmark::ConsoleReporter::ReportRuns (shown);
}

void RatioReporter::Finalize()
{
    benchmark::ConsoleReporter::Finalize();
    if (rows.empty())
        return;

    // In the order of registration, also when the runs were interleaved.
    std::stable_sort (rows.begin(), rows.end(),
                      [] (const Row& a, const Row& b) { return a.order < b.order; });

    double referenceCost = 0.0;
    for (const Row& row : rows)
        if (row.name == reference)
            referenceCost = row.cpuPerAudioSecond;

    std::printf (
        "\n| Benchmark | CPU s per audio s | Real-time factor | Ratio to %s |\n|---|---:|---:|---:|\n",
        reference.c_str());
    for (const Row& row : rows)
    {
        std::printf ("| %s | %.5f | %.0f |", row.name.c_str(), row.cpuPerAudioSecond, row.realtimeFactor);
        if (referenceCost > 0.0)
            std::printf (" %.2f |\n", row.cpuPerAudioSecond / referenceCost);
        else
            std::printf (" (not run) |\n");
    }
    std::fflush (stdout);
}
} // namespace morvbench
