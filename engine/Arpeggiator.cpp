#include "engine/MirrowenAudioProcessor.h"

double MirrowenAudioProcessor::getArpStepBeats() const { return 0.25; }
int MirrowenAudioProcessor::getArpStepSamples() const { return 1; }
void MirrowenAudioProcessor::startArp (const ChordNotes&, int, std::uint8_t, int, int) {}
void MirrowenAudioProcessor::arpStep (int) {}
void MirrowenAudioProcessor::advanceArpIndex (int) {}
void MirrowenAudioProcessor::applyArpStopRules() {}
void MirrowenAudioProcessor::runArpSteps (int) {}
void MirrowenAudioProcessor::releaseArp (int, int) {}
