#include "engine/MirrowenAudioProcessor.h"

juce::File MirrowenAudioProcessor::getPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrune").getChildFile ("Vellodrin").getChildFile ("Presets");
}
void MirrowenAudioProcessor::refreshPresetList() {}
void MirrowenAudioProcessor::loadFactoryPreset (int, int) {}
void MirrowenAudioProcessor::loadUserPreset (int) {}
void MirrowenAudioProcessor::stepPreset (int) {}
bool MirrowenAudioProcessor::savePresetToFile (const juce::File&) { return false; }
