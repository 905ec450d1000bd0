#include "PluginEditor.h"

// Stand-in until the panel drawing is in place: a flat plate colour.
void MorvAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3a3733));
}
