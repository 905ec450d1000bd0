// The channel layouts the processor accepts on its input and output bus.
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    juce::Array<Set> inputs, outputs;
    bool accepted;
};

// A one-channel set with no named speaker, unlike mono.
Set discreteOne()
{
    return Set::discreteChannels (1);
}

// A one-channel set made of the left speaker alone, also unlike mono.
Set loneLeft()
{
    return Set::channelSetWithChannels ({Set::left});
}

// Accepted are mono or stereo outputs whose input is the same set, disabled or absent; the refused
// rows include width mismatches, missing or disabled outputs, wider sets, and one- or two-channel
// sets that are not the named mono or stereo.
const LayoutCase layoutCases[] = {
    {"stereo to stereo", {Set::stereo()}, {Set::stereo()}, true},
    {"mono to mono", {Set::mono()}, {Set::mono()}, true},
    {"disabled input to mono", {Set::disabled()}, {Set::mono()}, true},
    {"disabled input to stereo", {Set::disabled()}, {Set::stereo()}, true},
    {"no input bus to stereo", {}, {Set::stereo()}, true},
    {"no input bus to mono", {}, {Set::mono()}, true},
    {"mono to stereo", {Set::mono()}, {Set::stereo()}, false},
    {"stereo to mono", {Set::stereo()}, {Set::mono()}, false},
    {"stereo to disabled output", {Set::stereo()}, {Set::disabled()}, false},
    {"mono to disabled output", {Set::mono()}, {Set::disabled()}, false},
    {"disabled to disabled", {Set::disabled()}, {Set::disabled()}, false},
    {"stereo to no output bus", {Set::stereo()}, {}, false},
    {"5.1 to 5.1", {Set::create5point1()}, {Set::create5point1()}, false},
    {"disabled input to 5.1", {Set::disabled()}, {Set::create5point1()}, false},
    {"stereo to LCR", {Set::stereo()}, {Set::createLCR()}, false},
    {"quadraphonic to quadraphonic", {Set::quadraphonic()}, {Set::quadraphonic()}, false},
    {"discrete one-channel output", {discreteOne()}, {discreteOne()}, false},
    {"disabled input to discrete one-channel output", {Set::disabled()}, {discreteOne()}, false},
    {"lone left channel output", {loneLeft()}, {loneLeft()}, false},
    {"discrete one-channel input to mono", {discreteOne()}, {Set::mono()}, false},
    {"discrete two-channel input to stereo", {Set::discreteChannels (2)}, {Set::stereo()}, false},
};
} // namespace

// One processor is queried for every layout; isBusesLayoutSupported only answers and does not
// apply the layout, so the cases do not affect one another.
TEST (ProcessorLayouts, AcceptsMonoOrStereoWithMatchingOrNoInput)
{
    MorvAudioProcessor p;
    for (const auto& c : layoutCases)
    {
        // An empty array means no bus at all, which is tested apart from a bus that exists but is
        // disabled.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

// Through the framework's own path: an accepted layout changes the channel
// counts, a refused one leaves the processor as it was.
TEST (ProcessorLayouts, SetBusesLayoutFollowsTheRule)
{
    MorvAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (morvtest::layout (Set::mono(), Set::mono())));
    EXPECT_EQ (p.getTotalNumInputChannels(), 1);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);

    // Mono in with stereo out is refused, and the output stays at the single channel set just
    // before.
    EXPECT_FALSE (p.setBusesLayout (morvtest::layout (Set::mono(), Set::stereo())));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);

    // A disabled input gives no input channels at all, while the stereo output still gets two.
    ASSERT_TRUE (p.setBusesLayout (morvtest::layout (Set::disabled(), Set::stereo())));
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}
