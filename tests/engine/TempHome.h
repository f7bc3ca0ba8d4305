#pragma once

#include <JuceHeader.h>

#include <cstdlib>

namespace vtest
{
// Points HOME at a fresh folder for one test, so its preset and export folders start empty.
class TempHome
{
public:
    TempHome()
        : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
          home (juce::File::createTempFile ("home"))
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File folder() const { return home; }
    juce::File appData() const { return home.getChildFile (".config"); }
    juce::File documents() const { return home.getChildFile ("Documents"); }

    // Writes text into a preset folder below the application-data folder.
    juce::File write (const juce::String& relativePath, const juce::String& text) const
    {
        auto f = appData().getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text, false, false, "\r\n");
        return f;
    }

private:
    juce::String previous;
    juce::File home;
};

constexpr const char* ownPresets = "Kestrune/Vellodrin/Presets/";
} // namespace vtest
