#include "engine/MirrowenAudioProcessor.h"

int MirrowenAudioProcessor::getSeqStepSamples() const { return 1; }
void MirrowenAudioProcessor::startSeq (const ChordNotes&, int, std::uint8_t, int, int) {}
void MirrowenAudioProcessor::seqStep (int, int) {}
void MirrowenAudioProcessor::seqAdvance (int) {}
void MirrowenAudioProcessor::releaseSeqNotes (int) {}
void MirrowenAudioProcessor::applySeqStopRules() {}
void MirrowenAudioProcessor::runSeqSteps (int) {}
void MirrowenAudioProcessor::emitSeqNoteOffs (int) {}
