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

// Reports the CPU time of one iteration in milliseconds and as a share of the
// 16 ms between two frames of the editor.
void countFrames (benchmark::State& state);

// The usual console table (with repetitions, only their statistics), then a
// Markdown summary of every audio benchmark with its cost as a ratio to the
// cost of the benchmark named `reference`, and one of every frame benchmark.
// With repetitions the summaries take the cheapest repetition of each: on a
// machine shared with other work the least disturbed run is the most
// repeatable figure.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter (std::string referenceName);

    void ReportRuns (const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    // The cost is CPU seconds per audio second, or milliseconds per frame.
    struct Row
    {
        int64_t order;
        std::string name;
        double cost;
        double other;
    };

    // Keeps the cheapest repetition of each benchmark, or the median when only
    // the statistics are reported.
    static void keepCheapest (std::vector<Row>& rows, const Row& candidate, bool repetition);
    void printAudioTable (const std::vector<Row>& rows) const;
    static void printFrameTable (const std::vector<Row>& rows);

    std::string reference;
    std::vector<Row> audioRows;
    std::vector<Row> frameRows;
};
} // namespace morvbench
