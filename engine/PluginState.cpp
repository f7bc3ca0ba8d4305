#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);
    auto state = apvts.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}
void MirrowenAudioProcessor::setStateInformation (const void*, int) {}
void MirrowenAudioProcessor::saveSlotsToState() {}
void MirrowenAudioProcessor::loadSlotsFromState() {}
void MirrowenAudioProcessor::savePlanetsToState() {}
void MirrowenAudioProcessor::loadPlanetsFromState() {}
int MirrowenAudioProcessor::getEditorWidth() const { return 0; }
void MirrowenAudioProcessor::setEditorWidth (int) {}
