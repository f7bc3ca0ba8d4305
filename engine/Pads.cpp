#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::applySlots (const ChordSlot* source, int count, const juce::String& label, bool custom)
{
    for (int i = 0; i < numPads; ++i)
        if (source != slots)
            slots[i] = i < count ? source[i] : ChordSlot {};
    customLabel = label;
    slotsCustom = custom;
}
std::vector<int> MirrowenAudioProcessor::getSlotMidiNotes (int) const { return {}; }
juce::String MirrowenAudioProcessor::getSlotChordName (int, int& root) const { root = -1; return {}; }
PadChordInfo MirrowenAudioProcessor::getPadChord (int) const { return {}; }
int MirrowenAudioProcessor::getPadTriggerNote (int) const { return 48; }
int MirrowenAudioProcessor::getScaleDegreeNote (int) const { return 48; }
ChordSlot MirrowenAudioProcessor::getLiveChordForDegree (int) const { return {}; }
void MirrowenAudioProcessor::setSlotNotes (int, const std::vector<int>&) {}
void MirrowenAudioProcessor::generateSlotsFromScale() {}
void MirrowenAudioProcessor::snapshotSlots() {}
bool MirrowenAudioProcessor::undoSlotEdit() { return false; }
juce::String MirrowenAudioProcessor::getCurrentSourceName() const { return {}; }
