// Feeds arbitrary bytes to setStateInformation, then saves. Besides crashes,
// leaks and undefined behaviour (the sanitizers' part), it fails when
// - a blob that the processor must ignore changes what it saves;
// - a save is not a well-formed state blob;
// - the blob gives other settings in a fresh processor than in one whose
//   settings were elsewhere;
// - a save, restored into a fresh processor, gives other settings
// (these two unless the restored text repeated an attribute, see below).
#include "PluginProcessor.h"
#include "StateBlob.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>

namespace
{
constexpr uint32_t kStateMagic = 0x21324356;

uint32_t readLittleEndian (const uint8_t* bytes)
{
    return (uint32_t) bytes[0] | (uint32_t) bytes[1] << 8 | (uint32_t) bytes[2] << 16 |
           (uint32_t) bytes[3] << 24;
}

// The element that the processor restores from, or none when it must ignore
// the blob. The header's checks are made here as well, so that a reader that
// took a blob with a broken header shows as a changed state.
std::unique_ptr<juce::XmlElement> stateElement (const uint8_t* data, size_t size)
{
    if (size < 9 || readLittleEndian (data) != kStateMagic || (int32_t) readLittleEndian (data + 4) <= 0)
        return {};
    return vx::readStateXml (data, (int) size);
}

// XML forbids an element to repeat an attribute, but the framework's parser
// takes it, and its tree then holds both values while a save writes the last.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (!names.addIfNotAlreadyThere (element.getAttributeName (i)))
            return true;
    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;
    return false;
}

juce::MemoryBlock save (MorvAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// What a state means to the plug-in: the editor width and the raw values that
// the audio thread reads. A value restored from the text "nan" stays NaN, so
// NaN counts as equal to itself.
bool sameSettings (MorvAudioProcessor& a, MorvAudioProcessor& b)
{
    if (a.editorWidth.load() != b.editorWidth.load())
        return false;
    for (auto* parameter : a.getParameters())
    {
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        const float x = a.apvts.getRawParameterValue (id)->load();
        const float y = b.apvts.getRawParameterValue (id)->load();
        if (!(x == y || (std::isnan (x) && std::isnan (y))))
            return false;
    }
    return true;
}

bool isWellFormed (const juce::MemoryBlock& blob)
{
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    return blob.getSize() >= 9 && readLittleEndian (bytes) == kStateMagic &&
           readLittleEndian (bytes + 4) == blob.getSize() - 9 && bytes[blob.getSize() - 1] == 0;
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    return blob.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8,
                                                        (int) blob.getSize() - 9)
                              : juce::String();
}

[[noreturn]] void fail (const char* what, const juce::MemoryBlock& expected, const juce::MemoryBlock& got)
{
    std::cerr << "state fuzzer: " << what << "\nexpected: " << textOf (expected)
              << "\ngot:      " << textOf (got) << "\n";
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree starts a timer, which expects the framework's message
    // machinery that a host provides. It stays up until the process ends: shut
    // down by a static destructor, it would use the framework's own statics,
    // which go first.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    // Every parameter and the editor width away from their defaults, so that a
    // restore which wrongly resets any of them shows in the next save.
    MorvAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.25f : 0.75f);
    processor.editorWidth = 1234;
    const auto before = save (processor);

    processor.setStateInformation (data, (int) size);
    const auto after = save (processor);

    const auto element = stateElement (data, size);
    if (element == nullptr && after != before)
        fail ("a blob that must be ignored changed the state", before, after);
    if (!isWellFormed (after))
        fail ("the saved state is not a well-formed blob", before, after);
    if (element != nullptr && repeatsAnAttribute (*element))
        return 0;

    if (element != nullptr)
    {
        MorvAudioProcessor fresh;
        fresh.setStateInformation (data, (int) size);
        if (!sameSettings (fresh, processor))
            fail ("a blob gives other settings in a fresh processor than in a used one", save (fresh), after);
    }

    // A save may keep a child's text that reads as its parameter's value
    // ("60.0" for a switch that is on) where a fresh restore would write the
    // value anew, so the two are compared by what they mean.
    MorvAudioProcessor reopened;
    reopened.setStateInformation (after.getData(), (int) after.getSize());
    if (!sameSettings (reopened, processor))
        fail ("a saved state, restored into a fresh processor, gives other settings", after, save (reopened));
    return 0;
}
