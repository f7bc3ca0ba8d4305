#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::getPlanets (Orbital::Planet out[8]) const
{
    for (int i = 0; i < numPlanets; ++i)
        out[i] = planets[i];
}

void MirrowenAudioProcessor::setPlanets (const Orbital::Planet in[8])
{
    for (int i = 0; i < numPlanets; ++i)
        planets[i] = in[i];
    savePlanetsToState();
    ++planetsVersion;
}

void MirrowenAudioProcessor::runOrbit (int) {}
void MirrowenAudioProcessor::rebuildOrbitPoolFromScale (int, int) {}
void MirrowenAudioProcessor::setOrbitPoolFromChord (const ChordNotes&) {}
void MirrowenAudioProcessor::emitOrbitNoteOffs (int) {}
