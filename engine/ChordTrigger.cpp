#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::triggerChord (const ChordNotes&, int, int, std::uint8_t, int, int) {}
void MirrowenAudioProcessor::releaseChord (int, int, int) {}
void MirrowenAudioProcessor::recomputeChordToneMask() {}
void MirrowenAudioProcessor::emitDelayedNotes (int) {}
std::uint8_t MirrowenAudioProcessor::humanizeVelocity (std::uint8_t v) { return v; }
int MirrowenAudioProcessor::humanizeOffset (double) { return 0; }
int MirrowenAudioProcessor::getStrumDelaySamples() const { return 0; }
