// The processor as a host first meets it: its constant answers, the nine
// parameters with their ranges, defaults and texts, and the parameter tree.
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>

using namespace morvtest;

// A freshly constructed processor, with no other call made on it, is checked here: no oversampling
// object exists yet and the stored editor width is 0.
TEST (ProcessorIdentity, ConstantAnswers)
{
    MorvAudioProcessor p;
    EXPECT_EQ (p.getName(), "VX Morv");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.oversampling, nullptr);
    EXPECT_EQ (p.editorWidth.load(), 0);

    // ASSERT is used instead of EXPECT because the lines below dereference getBus (…, 0), which
    // would be a null pointer if the bus were missing.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    // The channel totals follow from one stereo bus on each side, so there are 2 input and 2
    // output channels.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorIdentity, OneUnnamedProgramWhateverTheIndex)
{
    MorvAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    // The extremes INT_MIN and INT_MAX cover negative indices and indices past the single program.
    // After each call the current program stays 0, and the rename leaves the name empty.
    for (int index : {INT_MIN, -1, 0, 1, 7, INT_MAX})
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 0) << index;
        p.changeProgramName (index, "Renamed");
        EXPECT_EQ (p.getProgramName (index), juce::String()) << index;
    }
}

// Each row describes one parameter as a host sees it. start, end and interval are checked only for
// rows that are not switches.
struct ParameterRow
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, interval;
    float defaultValue;
    // This is defaultValue mapped onto 0..1. For example, grit 50 over 0..100 gives 0.5, and input
    // 0 over -18..18 gives (0 + 18) / 36 = 0.5.
    float normalisedDefault;
    // Ranges with a 0.5 interval print one decimal ("0.0"), ranges with a step of 1 print none
    // ("50"), and switches print On or Off.
    const char* defaultText;
};

// The rows are in host order, so row i must match the parameter whose getParameterIndex() is i.
const ParameterRow parameterTable[] = {
    {"power", "Power", true, 0, 1, 1, 1, 1, "On"},
    {"input", "Input", false, -18, 18, 0.5f, 0, 0.5f, "0.0"},
    {"grit", "Grit", false, 0, 100, 1, 50, 0.5f, "50"},
    {"warp", "Warp", false, 0, 100, 1, 35, 0.35f, "35"},
    {"dust", "Dust", false, 0, 100, 1, 0, 0, "0"},
    {"color", "Color", false, 0, 100, 1, 50, 0.5f, "50"},
    {"veil", "Veil", false, 0, 100, 1, 30, 0.3f, "30"},
    {"output", "Output", false, -18, 18, 0.5f, 0, 0.5f, "0.0"},
    {"link", "Link", true, 0, 1, 1, 0, 0, "Off"},
};

TEST (ProcessorParameters, TableInHostOrder)
{
    MorvAudioProcessor p;
    const auto& params = p.getParameters();
    // This is an ASSERT because the loop below reads params[0] to params[8].
    ASSERT_EQ (params.size(), 9);
    // All parameters sit directly at the top of the tree, with no subgroups.
    EXPECT_TRUE (p.getParameterTree().getSubgroups (false).isEmpty());

    for (int i = 0; i < 9; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // ASSERT_NE stops the row before a failed cast is dereferenced.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param, p.apvts.getParameter (row.id));
        EXPECT_EQ (param->getParameterIndex(), i);
        EXPECT_EQ (param->paramID, row.id);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_EQ (param->getLabel(), "");
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        EXPECT_FALSE (param->isOrientationInverted());
        EXPECT_EQ (param->getDefaultValue(), row.normalisedDefault);
        EXPECT_EQ (param->getValue(), row.normalisedDefault);
        EXPECT_EQ (param->getCurrentValueAsText(), row.defaultText);

        if (row.isSwitch)
        {
            auto* sw = dynamic_cast<juce::AudioParameterBool*> (param);
            ASSERT_NE (sw, nullptr);
            // A switch's default is read as a bool: power's 1 gives true and link's 0 gives false.
            EXPECT_EQ (sw->get(), row.defaultValue > 0.5f);
        }
        else
        {
            auto* fp = dynamic_cast<juce::AudioParameterFloat*> (param);
            ASSERT_NE (fp, nullptr);
            EXPECT_EQ (fp->get(), row.defaultValue);
            EXPECT_EQ (fp->range.start, row.start);
            EXPECT_EQ (fp->range.end, row.end);
            EXPECT_EQ (fp->range.interval, row.interval);
            // A skew of 1 without symmetric skew keeps the mapping to 0..1 linear, which the
            // normalised values in the other tests rely on.
            EXPECT_EQ (fp->range.skew, 1.0f);
            EXPECT_FALSE (fp->range.symmetricSkew);
        }

        // veil is the one parameter whose raw starting value can differ from its default: on JUCE
        // 8 it is one single-precision step above 30. Every other parameter starts exactly at its
        // default.
        const float expectedRaw = std::string (row.id) == "veil" ? veilStartValue() : row.defaultValue;
        EXPECT_EQ (rawValue (p, row.id), expectedRaw);
    }
}

TEST (ProcessorParameters, TreeChildrenInIdOrderWithStartingValues)
{
    MorvAudioProcessor p;
    const auto& state = p.apvts.state;
    EXPECT_EQ (state.getType().toString(), "PARAMS");
    EXPECT_EQ (state.getNumProperties(), 0);

    // The children are sorted by id, not host order: color comes first and warp last, while power
    // sits seventh.
    const std::pair<const char*, float> expected[] = {
        {"color", 50}, {"dust", 0},   {"grit", 50}, {"input", 0},
        {"link", 0},   {"output", 0}, {"power", 1}, {"veil", veilStartValue()},
        {"warp", 35}};
    ASSERT_EQ (state.getNumChildren(), 9);
    for (int i = 0; i < 9; ++i)
    {
        const auto child = state.getChild (i);
        SCOPED_TRACE (expected[i].first);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        // ASSERT guards the property-name reads at indices 0 and 1. Exactly two properties are
        // expected, id first and then value.
        ASSERT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
        EXPECT_EQ (child["id"].toString(), expected[i].first);
        EXPECT_EQ ((float) child["value"], expected[i].second);
    }
}

struct SnapCase
{
    const char* id;
    float valueSet; // in the parameter's own units
    float expected;
};

// The framework clamps to the range and snaps to the interval (ties upwards);
// the raw value that the audio thread reads follows.
TEST (ProcessorParameters, ValuesAreClampedAndSnapped)
{
    // Worked cases. On input's 0.5 grid, 0.3 snaps to 0.5, and the tie 0.25 goes up to 0.5, while
    // -0.25 goes up to 0.0. 25 clamps to 18. On grit's grid of 1, 49.5 ties up to 50 and 49.4
    // drops to 49.
    const SnapCase cases[] = {
        {"input", 0.3f, 0.5f},   {"input", 0.25f, 0.5f},     {"input", -0.25f, 0.0f},
        {"input", 25.0f, 18.0f}, {"output", -40.0f, -18.0f}, {"output", -3.5f, -3.5f},
        {"grit", 49.6f, 50.0f},  {"grit", 49.5f, 50.0f},     {"grit", 49.4f, 49.0f},
        {"grit", -4.0f, 0.0f},   {"veil", 150.0f, 100.0f},   {"warp", 12.0f, 12.0f},
    };
    for (const auto& c : cases)
    {
        // A new processor for each case keeps earlier cases from affecting the value being
        // checked.
        MorvAudioProcessor p;
        *dynamic_cast<juce::AudioParameterFloat*> (&parameter (p, c.id)) = c.valueSet;
        EXPECT_EQ (rawValue (p, c.id), c.expected) << c.id << " set to " << c.valueSet;
    }

    // The same through normalised values, as a host sends them.
    MorvAudioProcessor p;
    // The normalised value (0.3 + 18) / 36 ≈ 0.508 maps back to 0.3 in input's units, which snaps
    // to 0.5.
    parameter (p, "input").setValueNotifyingHost ((0.3f + 18.0f) / 36.0f);
    EXPECT_EQ (rawValue (p, "input"), 0.5f);
    // 0.496 of grit's 0..100 range is 49.6, which snaps to 50.
    parameter (p, "grit").setValueNotifyingHost (0.496f);
    EXPECT_EQ (rawValue (p, "grit"), 50.0f);
    // Normalised values outside 0..1 clamp: 1.7 gives dust's top of 100, and -0.5 gives output's
    // bottom of -18.
    parameter (p, "dust").setValueNotifyingHost (1.7f);
    EXPECT_EQ (rawValue (p, "dust"), 100.0f);
    parameter (p, "output").setValueNotifyingHost (-0.5f);
    EXPECT_EQ (rawValue (p, "output"), -18.0f);
}

// A switch keeps the normalised value that it is given; its raw value is 1
// from 0.5 upwards.
TEST (ProcessorParameters, SwitchesKeepTheirNormalisedValue)
{
    // Each pair is a normalised value and the raw value it should give; 0.5 is the lowest input
    // that gives 1.
    const std::pair<float, float> cases[] = {
        {0.7f, 1.0f}, {0.3f, 0.0f}, {0.5f, 1.0f}, {0.49f, 0.0f}, {1.0f, 1.0f}};
    for (const char* id : {"power", "link"})
        for (const auto& [normalised, raw] : cases)
        {
            MorvAudioProcessor p;
            parameter (p, id).setValueNotifyingHost (normalised);
            // The switch's getValue returns exactly what it was given, for example 0.7, not 1;
            // only the raw value is rounded to 0 or 1.
            EXPECT_EQ (parameter (p, id).getValue(), normalised) << id;
            EXPECT_EQ (rawValue (p, id), raw) << id << " at " << normalised;
        }
}

TEST (ProcessorParameters, DefaultTextConversions)
{
    MorvAudioProcessor p;
    auto text = [&p] (const char* id, float value)
    {
        auto& param = parameter (p, id);
        // getText takes a normalised value, so the lambda converts from units first. The length of
        // 1024 leaves every text whole.
        return param.getText (param.convertTo0to1 (value), 1024);
    };
    EXPECT_EQ (text ("input", -3.5f), "-3.5");
    EXPECT_EQ (text ("input", 18.0f), "18.0");
    EXPECT_EQ (text ("output", 0.0f), "0.0");
    EXPECT_EQ (text ("grit", 100.0f), "100");
    EXPECT_EQ (text ("veil", 7.0f), "7");
    EXPECT_EQ (text ("power", 0.0f), "Off");
    EXPECT_EQ (text ("link", 1.0f), "On");

    auto& input = parameter (p, "input");
    // The round trip from text to normalised value to units must give back the typed number
    // exactly.
    EXPECT_EQ (input.convertFrom0to1 (input.getValueForText ("-3.5")), -3.5f);
    auto& grit = parameter (p, "grit");
    EXPECT_EQ (grit.convertFrom0to1 (grit.getValueForText ("72")), 72.0f);

    // The words are matched regardless of case. Any number other than 0, including 2 and -1, reads
    // as on, and an unknown word such as "maybe" reads as off.
    const std::pair<const char*, float> switchTexts[] = {{"on", 1}, {"YES", 1},   {"True", 1}, {"off", 0},
                                                         {"No", 0}, {"FALSE", 0}, {"2", 1},    {"-1", 1},
                                                         {"0", 0},  {"maybe", 0}};
    for (const auto& [typed, normalised] : switchTexts)
        EXPECT_EQ (parameter (p, "power").getValueForText (typed), normalised) << typed;
}
