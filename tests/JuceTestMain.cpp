#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The processor's parameter tree starts a timer, which expects the framework's
// message machinery to exist.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
