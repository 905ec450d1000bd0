#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor's parameter tree starts a timer and the editor needs the
// message manager, fonts and desktop: the framework is initialised for the
// whole run (no display needed).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
