#include "RunHome.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// Every test program runs with a fresh HOME of its own. JUCE's message manager and
// GUI singletons live for the whole run, as they do inside a host.
int main (int argc, char** argv)
{
    const vtest::RunHome home ("vellodrin-test");

    juce::ScopedJuceInitialiser_GUI juceScope;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
