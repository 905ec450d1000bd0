// The audio callbacks: preparation and latency, the processed signal against
// the engine run between the framework's oversampler, and the block rules.
#include "AllocationCounter.h"
#include "AudioCompare.h"
#include "EngineTestHelpers.h"
#include "OversampledEngine.h"
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace morvtest;

namespace
{
// A parameter set applied both to the processor (through its parameters) and
// to the reference (as engine copies).
void apply (MorvAudioProcessor& p, EngineSettings& settings, const EngineSettings& next)
{
    // Power is written as exactly 0 or 1, well clear of the 0.5 threshold, so the processor's
    // bypass state always matches the flag copied into the reference.
    setValue (p, "power", next.bypassed ? 0.0f : 1.0f);
    setValue (p, "input", next.inputDb);
    setValue (p, "grit", next.grit);
    setValue (p, "warp", next.warp);
    setValue (p, "dust", next.dust);
    setValue (p, "color", next.color);
    setValue (p, "veil", next.veil);
    setValue (p, "output", next.outputDb);
    // The reference copy is replaced only after every value has gone to the processor, so both
    // sides start the next block from the same set.
    settings = next;
}

// Blocks of varied length with parameter changes along the way: the character
// stages turned up, then power off and on again.
struct Step
{
    int length;
    EngineSettings settings;
};

// With maxBlock 256 the lengths are 256, 85, 1, 256, 255, 128, 256, 256, 7 and 256: full, odd and
// single-sample blocks all pass through the oversampler, and every settings change falls on a
// block boundary.
std::vector<Step> program (int maxBlock)
{
    EngineSettings base;
    base.veil = 30.0f;
    // Aggregate order follows EngineSettings: not bypassed, input +6 dB, grit 85, warp 70, dust
    // 45, color 20, veil 75, output −4.5 dB.
    EngineSettings strong{false, 6.0f, 85.0f, 70.0f, 45.0f, 20.0f, 75.0f, -4.5f};
    EngineSettings off = strong;
    off.bypassed = true;
    return {{maxBlock, base},   {maxBlock / 3, base},   {1, base},
            {maxBlock, strong}, {maxBlock - 1, strong}, {maxBlock / 2, off},
            {maxBlock, off},    {maxBlock, strong},     {7, strong},
            {maxBlock, base}};
}

// Builds an oversampler with the same arguments as OversampledEngine and rounds its latency to
// whole host samples; this is the filters' part of the reported latency.
int oversamplerShare()
{
    juce::dsp::Oversampling<float> os (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                       true, false);
    return (int) std::lround (os.getLatencyInSamples());
}
} // namespace

struct RateLatency
{
    double rate;
    int dryDelaySamples;
    int dryShare;
};

TEST (ProcessorAudio, LatencyIsDryShareAndOversamplerShare)
{
    // The dry delay is counted at the engine rate, twice the host rate, so its share is half of
    // it: 705 samples at 88200 Hz give 352.5, reported as 353; 1411 gives 706.
    const RateLatency cases[] = {{44100.0, 705, 353}, {48000.0, 768, 384}, {88200.0, 1411, 706}};
    const int filterShare = oversamplerShare();
    EXPECT_GT (filterShare, 0);
    for (const auto& c : cases)
    {
        MorvAudioProcessor p;
        p.prepareToPlay (c.rate, 512);
        // The engine always runs at twice the host rate, here 88200 Hz for a 44100 Hz host.
        EXPECT_EQ (p.engine.sampleRate, 2.0 * c.rate);
        EXPECT_EQ (p.engine.dryDelaySamples, c.dryDelaySamples);
        EXPECT_EQ (p.getLatencySamples(), c.dryShare + filterShare) << c.rate;
        // The exact float comparison also requires the filter latency to be a whole number of host
        // samples, so the rounding in oversamplerShare loses nothing.
        EXPECT_EQ (p.oversampling->getLatencyInSamples(), (float) filterShare);

        // The same again in mono, and after a second preparation.
        ASSERT_TRUE (
            p.setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
        // Switching to mono and a smaller block must leave the latency unchanged: it depends on
        // the rate alone.
        p.prepareToPlay (c.rate, 64);
        EXPECT_EQ (p.getLatencySamples(), c.dryShare + filterShare) << c.rate;
    }
}

struct ChannelCase
{
    const char* name;
    juce::AudioChannelSet set;

    friend std::ostream& operator<< (std::ostream& os, const ChannelCase& c) { return os << c.name; }
};

class ProcessorMatchesReference : public ::testing::TestWithParam<ChannelCase>
{
};

TEST_P (ProcessorMatchesReference, BlockByBlockWithParameterChanges)
{
    const auto set = GetParam().set;
    const int channels = set.size();
    const double rate = 48000.0;
    const int maxBlock = 256;

    MorvAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (layout (set, set)));
    p.prepareToPlay (rate, maxBlock);
    OversampledEngine reference (channels, rate, maxBlock);
    // The processor's oversampler is sized to the bus width, so in mono it carries one channel, as
    // the reference does.
    EXPECT_EQ (p.oversampling->numChannels, (size_t) channels);

    EngineSettings settings;
    // Applying the defaults to themselves pushes them into the processor's parameters before the
    // first block.
    apply (p, settings, settings);
    juce::MidiBuffer midi;
    uint32_t seed = 3;
    for (const auto& step : program (maxBlock))
    {
        apply (p, settings, step.settings);
        // Each block gets a fresh signal from a new seed; expected is a copy made before
        // processing, so both sides see identical input.
        auto input = makeBuffer (channels, testSignal (step.length, 0.6f, seed++));
        auto expected = input;
        p.processBlock (input, midi);
        // Every program length is at most maxBlock, so the reference takes each block whole,
        // without splitting.
        reference.process (expected.getArrayOfWritePointers(), channels, step.length, settings);
        ASSERT_TRUE (sameSamples (input, expected)) << "block of " << step.length;
    }

    // After the program the left needle has moved; in mono the right needle stays at zero because
    // only one channel reaches the engine.
    EXPECT_GT (p.engine.needleL.position.load(), 0.0f);
    if (channels == 1)
        EXPECT_EQ (p.engine.needleR.position.load(), 0.0f);
    else
        EXPECT_GT (p.engine.needleR.position.load(), 0.0f);
}

// The name generator uses the case name, so the instances read as stereo and mono.
INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorMatchesReference,
                          ::testing::Values (ChannelCase{"stereo", juce::AudioChannelSet::stereo()},
                                             ChannelCase{"mono", juce::AudioChannelSet::mono()}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Without an input every output channel is cleared before upsampling, so the
// engine processes silence whatever the host left in the buffer.
TEST (ProcessorAudio, NoInputProcessesSilence)
{
    for (const auto& out : {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()})
    {
        const int channels = out.size();
        MorvAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (layout (juce::AudioChannelSet::disabled(), out)));
        p.prepareToPlay (44100.0, 128);
        OversampledEngine reference (channels, 44100.0, 128);
        EngineSettings settings;
        apply (p, settings, EngineSettings{false, 12.0f, 90.0f, 60.0f, 80.0f, 50.0f, 60.0f, 0.0f});

        juce::MidiBuffer midi;
        for (int block = 0; block < 6; ++block)
        {
            auto buffer = makeBuffer (channels, testSignal (128, 0.9f, (uint32_t) block + 9));
            // The reference is fed zeros, not the buffer's contents, and the output is compared
            // with that reference run rather than with zero itself.
            juce::AudioBuffer<float> expected (channels, 128);
            expected.clear();
            p.processBlock (buffer, midi);
            reference.process (expected.getArrayOfWritePointers(), channels, 128, settings);
            ASSERT_TRUE (sameSamples (buffer, expected)) << channels << " channels, block " << block;
        }
    }
}

// A host may send more samples than it announced: the block runs through in
// pieces of the prepared length.
TEST (ProcessorAudio, LongerBlockRunsInPreparedPieces)
{
    const int prepared = 64;
    MorvAudioProcessor p;
    p.prepareToPlay (44100.0, prepared);
    OversampledEngine reference (2, 44100.0, prepared);
    EngineSettings settings;
    apply (p, settings, EngineSettings{false, 3.0f, 70.0f, 50.0f, 30.0f, 60.0f, 40.0f, -2.0f});

    juce::MidiBuffer midi;
    // The 1000-sample block splits into fifteen pieces of 64 and one of 40, and 65 splits into 64
    // and 1; the 64-sample block is the one that needs no split.
    for (int length : {1000, prepared, 3 * prepared, 65})
    {
        auto buffer = makeBuffer (2, testSignal (length, 0.5f, (uint32_t) length));
        auto expected = buffer;
        p.processBlock (buffer, midi);
        // The reference keeps its state from piece to piece, so matching it shows the processor
        // cut the block at the same points.
        for (int start = 0; start < length; start += prepared)
        {
            float* pieces[2] = {expected.getWritePointer (0, start), expected.getWritePointer (1, start)};
            reference.process (pieces, 2, std::min (prepared, length - start), settings);
        }
        ASSERT_TRUE (sameSamples (buffer, expected)) << "block of " << length;
    }
}

// Before the first preparation the parameter copies are taken and outputs
// without an input cleared, but the samples are otherwise left as they came.
TEST (ProcessorAudio, BlockBeforePrepareLeavesTheBuffer)
{
    MorvAudioProcessor p;
    setValue (p, "grit", 80.0f);
    setValue (p, "power", 0.0f);
    auto buffer = makeBuffer (2, testSignal (100));
    const auto original = buffer;
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_TRUE (sameSamples (buffer, original));
    EXPECT_EQ (p.engine.grit, 80.0f);
    EXPECT_TRUE (p.engine.bypassed);

    // With its input disabled, even an unprepared processor clears its outputs; the buffer already
    // holds the first processor's output.
    MorvAudioProcessor generator;
    ASSERT_TRUE (generator.setBusesLayout (
        layout (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo())));
    generator.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 100), 0.0f);
}

// An empty block only brings the engine's block settings up to date.
TEST (ProcessorAudio, EmptyBlockUpdatesTheEngineSettings)
{
    MorvAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    setValue (p, "grit", 90.0f);
    setValue (p, "color", 10.0f);
    // A buffer with two channels and no samples.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);

    // A separate engine, prepared at 96000 Hz (twice the 48000 Hz host) and given the same two
    // values, shows what the parameter update should produce.
    vx::MorvEngine expected;
    expected.prepare (96000.0);
    expected.grit = 90.0f;
    expected.color = 10.0f;
    expected.updateParams();
    EXPECT_EQ (p.engine.driveTarget, expected.driveTarget);
    EXPECT_EQ (p.engine.shelfCoefs.b0, expected.shelfCoefs.b0);
    // With no samples processed, the needle has not moved.
    EXPECT_EQ (p.engine.needleL.position.load(), 0.0f);
}

// "power" counts as on only above 0.5; a value that is not a number counts as on.
TEST (ProcessorAudio, PowerThreshold)
{
    const std::pair<float, bool> cases[] = {{0.5f, true},
                                            {0.0f, true},
                                            {std::nextafter (0.5f, 1.0f), false},
                                            {1.0f, false},
                                            {std::numeric_limits<float>::quiet_NaN(), false}};
    MorvAudioProcessor p;
    p.prepareToPlay (44100.0, 16);
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    for (const auto& [raw, bypassed] : cases)
    {
        // Writing straight into the raw value skips setValue, so exactly 0.5, the next float above
        // it and NaN reach the processor unchanged.
        p.apvts.getRawParameterValue ("power")->store (raw);
        buffer.clear();
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.engine.bypassed, bypassed) << raw;
    }
}

// Two preparations with the same settings give the same output: each one
// resets the engine and reseeds its noise.
TEST (ProcessorAudio, PreparingAgainRepeatsTheOutput)
{
    MorvAudioProcessor p;
    setValue (p, "dust", 70.0f);
    setValue (p, "veil", 90.0f);
    juce::MidiBuffer midi;
    auto run = [&]
    {
        p.prepareToPlay (48000.0, 200);
        auto buffer = makeBuffer (2, testSignal (200));
        // The buffer is processed in place five times, so each block's output becomes the next
        // block's input and the comparison covers the state carried across all five.
        for (int block = 0; block < 5; ++block)
            p.processBlock (buffer, midi);
        return buffer;
    };
    const auto first = run();
    EXPECT_TRUE (sameSamples (run(), first));
}

TEST (ProcessorAudio, MidiUntouchedAndNoTail)
{
    MorvAudioProcessor p;
    setValue (p, "veil", 100.0f);
    p.prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;
    // Two events of different kinds, channels and positions must come back unchanged, byte for
    // byte.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 40);
    const juce::MidiBuffer original = midi;
    auto buffer = makeBuffer (2, testSignal (64));
    p.processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), original.getNumEvents());
    auto it = original.begin();
    for (const auto event : midi)
    {
        const auto expected = *it++;
        EXPECT_EQ (event.samplePosition, expected.samplePosition);
        ASSERT_EQ (event.numBytes, expected.numBytes);
        EXPECT_EQ (std::memcmp (event.data, expected.data, (size_t) event.numBytes), 0);
    }
    // Even with veil at its maximum, the processor reports no tail.
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

// processBlock allocates nothing: many blocks with parameter changes, power
// toggles, empty blocks and blocks longer than prepared.
TEST (ProcessorAudio, ProcessBlockNeverAllocates)
{
    for (const auto& set : {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()})
    {
        MorvAudioProcessor p;
        ASSERT_TRUE (p.setBusesLayout (layout (set, set)));
        p.prepareToPlay (48000.0, 128);
        const auto signal = testSignal (700, 0.8f);
        // The second buffer has no samples, so empty blocks are mixed into the run.
        juce::AudioBuffer<float> buffers[] = {makeBuffer (set.size(), signal),
                                              juce::AudioBuffer<float> (set.size(), 0)};
        juce::MidiBuffer midi;
        midi.ensureSize (64);

        std::size_t allocations = 0;
        for (int block = 0; block < 300; ++block)
        {
            // The values sweep 0 to 100, each parameter stepping at its own rate, so they change
            // from block to block.
            setValue (p, "grit", (float) (block % 101));
            setValue (p, "warp", (float) ((block * 7) % 101));
            setValue (p, "dust", (float) ((block * 13) % 101));
            setValue (p, "veil", (float) ((block * 3) % 101));
            setValue (p, "color", (float) ((block * 5) % 101));
            // block % 73 runs from 0 to 72, giving input gains from −18 dB to +18 dB in 0.5 dB
            // steps.
            setValue (p, "input", (float) (block % 73) * 0.5f - 18.0f);
            // Every 25th block flips power, starting at block 0.
            if (block % 25 == 0)
                setValue (p, "power", rawValue (p, "power") > 0.5f ? 0.0f : 1.0f);

            auto& buffer = buffers[block % 17 == 0 ? 1 : 0];
            // Every 9th block asks for 700 samples, beyond the 128 prepared; the others get 1 to
            // 128. Block 0 hits both rules but uses the empty buffer, so min gives 0 samples.
            const int length = block % 9 == 0 ? 700 : 1 + (block * 37) % 128;
            // The view wraps the existing channel pointers and is built before the check, so only
            // processBlock is counted.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                           std::min (length, buffer.getNumSamples()));
            ScopedAllocationCheck check;
            p.processBlock (view, midi);
            allocations += check.allocations();
        }
        EXPECT_EQ (allocations, 0u) << set.size() << " channels";
    }
}
