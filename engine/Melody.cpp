#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::handleMelodyNote (int, int, std::uint8_t, int) {}
void MirrowenAudioProcessor::renderPhrases (juce::MidiBuffer&, int) {}
void MirrowenAudioProcessor::releaseDuePhraseNotes (Phrase&, int, int) {}
void MirrowenAudioProcessor::stopPhrase (Phrase&, int) {}
void MirrowenAudioProcessor::stopPhrasesForKey (int, int) {}
void MirrowenAudioProcessor::removeFinishedPhrases() {}
