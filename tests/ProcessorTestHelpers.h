#pragma once

#include "PluginProcessor.h"
#include "StateBlobBytes.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvtest
{
// The nine parameter IDs in host order.
inline const std::vector<std::string> parameterIds{"power", "input", "grit",   "warp", "dust",
                                                   "color", "veil",  "output", "link"};

inline juce::RangedAudioParameter& parameter (MorvAudioProcessor& p, const std::string& id)
{
    auto* param = p.apvts.getParameter (id);
    if (param == nullptr)
        throw std::runtime_error ("no parameter " + id);
    return *param;
}

// Sets a parameter in its own units, the way a host or the editor does (normalised, notifying).
inline void setValue (MorvAudioProcessor& p, const std::string& id, float value)
{
    auto& param = parameter (p, id);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

inline juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in,
                                                 const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses = {in};
    l.outputBuses = {out};
    return l;
}

inline float rawValue (MorvAudioProcessor& p, const std::string& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// The raw value that "veil" starts with. JUCE 8 takes the default to its
// normalised form and back without snapping (one single-precision step above
// 30); JUCE 7 snaps it back onto the grid.
inline float veilStartValue()
{
#if JUCE_MAJOR_VERSION >= 8
    return std::nextafter (30.0f, 31.0f);
#else
    return 30.0f;
#endif
}

// The text that the state writes for that starting value.
inline std::string veilStartText()
{
#if JUCE_MAJOR_VERSION >= 8
    return "30.00000190734863";
#else
    return "30.0";
#endif
}

inline std::vector<uint8_t> saveState (MorvAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return {bytes, bytes + block.getSize()};
}

inline void restoreState (MorvAudioProcessor& p, const std::vector<uint8_t>& blob)
{
    p.setStateInformation (blob.data(), (int) blob.size());
}

} // namespace morvtest
