#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvbench
{
// Reports the CPU time per second of audio and the real-time factor of a
// benchmark whose every iteration processes the given duration of audio.
void countAudio (benchmark::State& state, double audioSecondsPerIteration);

// The usual console table (with repetitions, only their statistics), then a
// Markdown summary of every audio benchmark with its cost as a ratio to the
// cost of the benchmark named `reference`. With repetitions the summary takes
// the cheapest repetition of each: on a machine shared with other work the
// least disturbed run is the most repeatable figure.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter (std::string referenceName);

    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Row
    {
        int64_t order;
        std::string name;
        double cpuPerAudioSecond;
        double realtimeFactor;
    };

    std::string reference;
    std::vector<Row> rows;
};
} // namespace morvbench
