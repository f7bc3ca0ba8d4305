#include "engine/MirrowenAudioProcessor.h"

void MirrowenAudioProcessor::startPreviewVoice (int, float) {}
void MirrowenAudioProcessor::stopPreviewVoices (int) {}
void MirrowenAudioProcessor::freeAllPreviewVoices()
{
    for (auto& v : previewVoices)
        v.note = -1;
}
void MirrowenAudioProcessor::captureTake (int) {}
void MirrowenAudioProcessor::publishDisplayState (int) {}
void MirrowenAudioProcessor::renderPreview (juce::AudioBuffer<float>&) {}
