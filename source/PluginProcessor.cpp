#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "StateBlob.h"

#include <cmath>

namespace
{
juce::ParameterID id (const char* name)
{
    return juce::ParameterID{name, 1};
}

float rawValue (juce::AudioProcessorValueTreeState& apvts, const char* paramId, float fallback) noexcept
{
    const auto* value = apvts.getRawParameterValue (paramId);
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

// The child of a state's tree that binds a parameter: as in the framework's
// tree, the last one with the parameter's ID, whatever its tag; none when no
// child names it.
juce::ValueTree bindingChild (const juce::ValueTree& state, const juce::String& paramId)
{
    for (int i = state.getNumChildren(); --i >= 0;)
        if (auto child = state.getChild (i); child.getProperty ("id").toString() == paramId)
            return child;
    return {};
}

// Whether the parameter tree takes two raw values for the same: both snap to
// one step of the parameter, which is all the parameter itself can hold. JUCE 8
// compares raw values only approximately, so it counts a value and the one a
// single-precision step away as equal, and leaves the old one in place.
bool sameStep (const juce::RangedAudioParameter& param, float a, float b)
{
    return param.convertTo0to1 (a) == param.convertTo0to1 (b);
}
} // namespace

MorvAudioProcessor::MorvAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (size_t i = 0; i < (size_t) getParameters().size(); ++i)
        startValues.push_back (apvts.getRawParameterValue (parameterAt (i).paramID)->load());
}

MorvAudioProcessor::~MorvAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout MorvAudioProcessor::createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;
    const juce::NormalisableRange<float> decibels (-18.0f, 18.0f, 0.5f);
    const juce::NormalisableRange<float> percent (0.0f, 100.0f, 1.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<Bool> (id ("power"), "Power", true),
                std::make_unique<Float> (id ("input"), "Input", decibels, 0.0f),
                std::make_unique<Float> (id ("grit"), "Grit", percent, 50.0f),
                std::make_unique<Float> (id ("warp"), "Warp", percent, 35.0f),
                std::make_unique<Float> (id ("dust"), "Dust", percent, 0.0f),
                std::make_unique<Float> (id ("color"), "Color", percent, 50.0f),
                std::make_unique<Float> (id ("veil"), "Veil", percent, 30.0f),
                std::make_unique<Float> (id ("output"), "Output", decibels, 0.0f),
                std::make_unique<Bool> (id ("link"), "Link", false));
    return layout;
}

const juce::String MorvAudioProcessor::getName() const
{
    return "VX Morv";
}

//==============================================================================
void MorvAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto channels = (size_t) juce::jmax (1, getTotalNumOutputChannels());
    oversampling = std::make_unique<juce::dsp::Oversampling<float>> (
        channels, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    preparedBlockSize = juce::jmax (0, samplesPerBlock);
    oversampling->initProcessing ((size_t) preparedBlockSize);
    oversampling->reset();

    const auto factor = (double) oversampling->getOversamplingFactor();
    engine.prepare (sampleRate * factor);
    engine.updateParams();
    engine.driveSmoothed = engine.driveTarget;
    engine.biasSmoothed = engine.biasTarget;
    engine.emphasisSmoothed = engine.emphasisTarget;

    // Both sides of the power crossfade are late by the dry delay plus the
    // oversampling filters; each share is rounded half away from zero.
    const double dryShare = (double) engine.dryDelaySamples / factor;
    const float filterShare = oversampling->getLatencyInSamples();
    setLatencySamples ((int) std::round (dryShare) + (int) std::round (filterShare));
}

void MorvAudioProcessor::releaseResources() {}

void MorvAudioProcessor::copyParameters() noexcept
{
    engine.bypassed = rawValue (apvts, "power", 1.0f) <= 0.5f;
    engine.inputDb = rawValue (apvts, "input", 0.0f);
    engine.grit = rawValue (apvts, "grit", 50.0f);
    engine.warp = rawValue (apvts, "warp", 35.0f);
    engine.dust = rawValue (apvts, "dust", 0.0f);
    engine.color = rawValue (apvts, "color", 50.0f);
    engine.veil = rawValue (apvts, "veil", 30.0f);
    engine.outputDb = rawValue (apvts, "output", 0.0f);
}

void MorvAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    copyParameters();

    if (oversampling == nullptr)
        return;

    if (numSamples <= 0 || preparedBlockSize <= 0)
    {
        engine.updateParams();
        return;
    }

    // Only as many channels as the oversampler was built for; a longer block
    // than prepared runs in pieces that fit its buffers.
    const auto channels = juce::jmin ((size_t) buffer.getNumChannels(), oversampling->numChannels);
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), channels, (size_t) numSamples);
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);
        processPiece (whole.getSubBlock ((size_t) start, (size_t) length));
    }
}

void MorvAudioProcessor::processPiece (juce::dsp::AudioBlock<float> block) noexcept
{
    auto up = oversampling->processSamplesUp (block);

    float* channels[2] = {up.getChannelPointer (0),
                          up.getNumChannels() > 1 ? up.getChannelPointer (1) : nullptr};
    const int engineChannels = (int) juce::jmin ((size_t) 2, up.getNumChannels());
    juce::AudioBuffer<float> view (channels, engineChannels, (int) up.getNumSamples());
    engine.process (view);

    oversampling->processSamplesDown (block);
}

double MorvAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

//==============================================================================
bool MorvAudioProcessor::acceptsMidi() const
{
    return false;
}

bool MorvAudioProcessor::producesMidi() const
{
    return false;
}

bool MorvAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* MorvAudioProcessor::createEditor()
{
    return new MorvAudioProcessorEditor (*this);
}

bool MorvAudioProcessor::hasEditor() const
{
    return true;
}

int MorvAudioProcessor::getNumPrograms()
{
    return 1;
}

int MorvAudioProcessor::getCurrentProgram()
{
    return 0;
}

void MorvAudioProcessor::setCurrentProgram (int) {}

const juce::String MorvAudioProcessor::getProgramName (int)
{
    return {};
}

void MorvAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
const juce::RangedAudioParameter& MorvAudioProcessor::parameterAt (size_t index) const
{
    return *static_cast<const juce::RangedAudioParameter*> (getParameters()[(int) index]);
}

// The raw value that restoring `state` leaves in a parameter: what a fresh
// processor takes from the value the state names (its binding child's value,
// or the default), whatever the processor held before. A parameter holds its
// values clamped and snapped to its steps; only its starting raw value may lie
// off them (JUCE 8 starts "veil" one single-precision step above 30), and a
// state that names exactly that value, as a fresh processor saves it, gets it
// back.
float MorvAudioProcessor::restoredValue (size_t index, const juce::ValueTree& state) const
{
    const auto& param = parameterAt (index);
    const float named = bindingChild (state, param.paramID)
                            .getProperty ("value", (double) param.convertFrom0to1 (param.getDefaultValue()));
    if (named == startValues[index])
        return named;
    return param.convertFrom0to1 (param.convertTo0to1 (named));
}

void MorvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // The tree keeps a value's text while the raw value moves by less than the
    // framework notices (see sameStep); such a text would restore the old
    // value, so the value the processor holds goes in instead.
    for (size_t i = 0; i < startValues.size(); ++i)
    {
        const auto& param = parameterAt (i);
        const float raw = apvts.getRawParameterValue (param.paramID)->load();
        const float restored = restoredValue (i, state);
        if (restored != raw && sameStep (param, restored, raw))
            bindingChild (state, param.paramID).setProperty ("value", (double) raw, nullptr);
    }

    // A parameter can hold NaN (a restored "nan" gives one, so can a host). The
    // framework's number formatting turns a value into an integer first, which
    // for NaN is undefined, so NaN goes in as the text it would have written.
    for (auto child : state)
        if (const auto* value = child.getPropertyPointer ("value"); value != nullptr && value->isDouble())
            if (std::isnan ((double) *value))
                child.setProperty ("value", "nan", nullptr);

    if (auto xml = state.createXml())
    {
        xml->setAttribute ("editorWidth", editorWidth.load (std::memory_order_relaxed));
        copyXmlToBinary (*xml, destData);
    }
}

void MorvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = vx::readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    editorWidth.store (xml->getIntAttribute ("editorWidth", 0), std::memory_order_relaxed);

    // The parameter tree reads the value of every child that names a parameter
    // with the framework's number reader, which must not meet an exponent too
    // long for it. A text that it reads as NaN ("nan") counts as not a number
    // and reads as 0, like any other such text, rather than leaving NaN behind.
    auto state = juce::ValueTree::fromXml (*xml);
    for (auto child : state)
        if (const auto* value = child.getPropertyPointer ("value"))
            if (apvts.getParameter (child.getProperty ("id").toString()) != nullptr)
            {
                const auto text = vx::withBoundedExponent (value->toString());
                child.setProperty ("value", std::isnan (text.getDoubleValue()) ? juce::String ("0") : text,
                                   nullptr);
            }

    // The framework leaves a raw value alone where it takes the restored one
    // for the same (see sameStep); the value a fresh processor would take
    // replaces it, so that a restore never depends on what came before. The
    // values are read before the tree is handed over: from then on the
    // framework's timer may write into it on the message thread.
    std::vector<float> restored;
    for (size_t i = 0; i < startValues.size(); ++i)
        restored.push_back (restoredValue (i, state));
    apvts.replaceState (state);
    for (size_t i = 0; i < startValues.size(); ++i)
    {
        const auto& param = parameterAt (i);
        auto& raw = *apvts.getRawParameterValue (param.paramID);
        if (const float held = raw.load(); held != restored[i] && sameStep (param, held, restored[i]))
            raw.store (restored[i]);
    }
}

bool MorvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out || in.size() == 0;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvAudioProcessor();
}
