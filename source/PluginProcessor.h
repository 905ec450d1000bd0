#pragma once

#include "MorvEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// The host-facing processor: buses, the nine parameters, the saved state and
// the audio callbacks that run the engine at twice the host rate.
class MorvAudioProcessor : public juce::AudioProcessor
{
public:
    MorvAudioProcessor();
    ~MorvAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    vx::MorvEngine engine;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    std::atomic<int> editorWidth{0};

private:
    void copyParameters() noexcept;
    void processPiece (juce::dsp::AudioBlock<float> block) noexcept;

    const juce::RangedAudioParameter& parameterAt (size_t index) const;
    float restoredValue (size_t index, const juce::ValueTree& state) const;

    // The raw value each parameter starts with, in the order of getParameters().
    std::vector<float> startValues;

    // The block size the oversampler was prepared for, in host samples.
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvAudioProcessor)
};
