/*
 * Turns Google Benchmark runs into Markdown summaries. countAudio and countFrames attach rate
 * counters to each benchmark's state, and RatioReporter reads them back from each finished run.
 * Which counters a run carries decides whether it becomes an audio row or a frame row. The rows
 * collect across ReportRuns calls, and Finalize sorts them and prints both tables after the
 * console output.
 */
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
const char* const msCounter = "ms_per_frame";
const char* const shareCounter = "share_of_16ms";

} // namespace

// A rate counter is divided by CPU time over all iterations. One 512-sample block at 48 kHz is
// 0.01067 s of audio, so at 0.1 ms CPU per block the real-time factor is about 107, and the
// inverted counter gives about 0.0094 CPU s per audio s.
void countAudio (benchmark::State& state, double audioSecondsPerIteration)
{
    using benchmark::Counter;
    // Audio seconds over CPU seconds, and the inverse.
    state.counters[realtimeCounter] = Counter (audioSecondsPerIteration, Counter::kIsIterationInvariantRate);
    state.counters[cpuCounter] =
        Counter (audioSecondsPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// At 4 ms CPU per iteration, the first counter reads 4 and the second reads 0.25.
void countFrames (benchmark::State& state)
{
    using benchmark::Counter;
    // CPU seconds over the iterations, in units of 1 ms and of 16 ms.
    state.counters[msCounter] = Counter (0.001, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters[shareCounter] = Counter (0.016, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The first row under a name is always kept. A later row replaces it only if it is a cheaper
// repetition, so a median that arrives after the repetitions is ignored.
void RatioReporter::keepCheapest (std::vector<Row>& rows, const Row& candidate, bool repetition)
{
    const auto row =
        std::find_if (rows.begin(), rows.end(), [&] (const Row& r) { return r.name == candidate.name; });
    if (row == rows.end())
        rows.push_back (candidate);
    else if (repetition && candidate.cost < row->cost)
        *row = candidate;
}

// Colour is used only when stdout is a terminal.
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
        // With more than one repetition, the single repetitions are left out of the console table
        // and only the aggregates are passed on.
        if (!repetition || run.repetitions <= 1)
            shown.push_back (run);

        // Each repetition, or the median when only the statistics are reported.
        const bool median = !repetition && run.aggregate_name == "median";
        if (!(repetition || median) || run.error_occurred)
            continue;

        const auto counter = [&run] (const char* name)
        {
            const auto found = run.counters.find (name);
            // The value -1 marks a missing counter, so a run with neither pair of counters gets no
            // row.
            return found == run.counters.end() ? -1.0 : found->second.value;
        };
        const std::string name = run.run_name.str();
        // Registration order: by family, then by argument within the family.
        const int64_t order = run.family_index * 1000 + run.per_family_instance_index;
        if (counter (cpuCounter) >= 0.0 && counter (realtimeCounter) >= 0.0)
            keepCheapest (audioRows, {order, name, counter (cpuCounter), counter (realtimeCounter)},
                          repetition);
        else if (counter (msCounter) >= 0.0 && counter (shareCounter) >= 0.0)
            keepCheapest (frameRows, {order, name, counter (msCounter), counter (shareCounter)}, repetition);
    }
    benchmark::ConsoleReporter::ReportRuns (shown);
}

void RatioReporter::Finalize()
{
    benchmark::ConsoleReporter::Finalize();

    // In the order of registration, also when the runs were interleaved.
    for (auto* rows : {&audioRows, &frameRows})
        std::stable_sort (rows->begin(), rows->end(),
                          [] (const Row& a, const Row& b) { return a.order < b.order; });

    if (!audioRows.empty())
        printAudioTable (audioRows);
    if (!frameRows.empty())
        printFrameTable (frameRows);
    std::fflush (stdout);
}

void RatioReporter::printAudioTable (const std::vector<Row>& rows) const
{
    // The cost stays 0 when the reference never produced a row, and then every ratio prints as
    // "(not run)".
    double referenceCost = 0.0;
    for (const Row& row : rows)
        if (row.name == reference)
            referenceCost = row.cost;

    std::printf (
        "\n| Benchmark | CPU s per audio s | Real-time factor | Ratio to %s |\n|---|---:|---:|---:|\n",
        reference.c_str());
    for (const Row& row : rows)
    {
        std::printf ("| %s | %.5f | %.0f |", row.name.c_str(), row.cost, row.other);
        if (referenceCost > 0.0)
            std::printf (" %.2f |\n", row.cost / referenceCost);
        else
            std::printf (" (not run) |\n");
    }
}

void RatioReporter::printFrameTable (const std::vector<Row>& rows)
{
    std::printf ("\n| Benchmark | ms | Share of a 16 ms frame |\n|---|---:|---:|\n");
    for (const Row& row : rows)
        std::printf ("| %s | %.2f | %.1f %% |\n", row.name.c_str(), row.cost, 100.0 * row.other);
}
} // namespace morvbench
