#include "engine/MirrowenAudioProcessor.h"

juce::File MirrowenAudioProcessor::exportPadChordToMidiFile (int) { return {}; }
juce::File MirrowenAudioProcessor::exportProgressionToMidiFile() { return {}; }
juce::File MirrowenAudioProcessor::exportTakeToMidiFile() { return {}; }
void MirrowenAudioProcessor::startTakeRecording()
{
    takeEventCount.store (0);
    takeResetPending.store (true);
    takeRecording.store (true);
}
juce::File MirrowenAudioProcessor::makeExportFile (const juce::String&, const juce::String&) { return {}; }
bool MirrowenAudioProcessor::writeChordsMidiFile (const ChordSlot[7], double, const juce::File&) { return false; }
