#include "engine/MirrowenAudioProcessor.h"

std::vector<ChordSlot> MirrowenAudioProcessor::readMidiFileChords (const juce::File&) { return {}; }
bool MirrowenAudioProcessor::importMidiFileToSlots (const juce::File&) { return false; }
