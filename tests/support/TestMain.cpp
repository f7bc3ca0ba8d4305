#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

// Every test program runs with a fresh HOME and temporary folder of its own, so the
// preset and export folders it touches are its own. JUCE's message manager and GUI
// singletons live for the whole run, as they do inside a host.
int main (int argc, char** argv)
{
    char home[] = "/tmp/vellodrin-test-XXXXXX";
    if (mkdtemp (home) != nullptr)
    {
        setenv ("HOME", home, 1);

        // Temporary files too: test programs that CTest runs side by side must never
        // pick the same temporary name.
        const auto tmp = std::string (home) + "/tmp";
        if (mkdir (tmp.c_str(), 0700) == 0)
            setenv ("TMPDIR", tmp.c_str(), 1);
    }
    unsetenv ("XDG_CONFIG_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceScope;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
