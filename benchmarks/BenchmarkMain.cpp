#include "BenchmarkReport.h"

#include <juce_events/juce_events.h>

// The processor's parameter tree starts a timer, which expects the framework's
// message machinery to exist.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    morvbench::RatioReporter reporter ("Oversampler/stereo");
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
