/*
 * Turns key and scale numbers into the text the editor shows, leaving note spelling to
 * noteNameSpelled and prefersFlats.
 */
#include "editor/look/LabelText.h"

#include "engine/MirrowenAudioProcessor.h"
#include "theory/Scales.h"

juce::String getScaleChipLabel (int scale)
{
    // Searched by value, since the rows are not in scale order: scale 2 is the last entry.
    for (const auto& choice : scaleChoices)
        if (choice.scale == scale)
            return choice.name;

    return getScaleName (scale);
}

juce::String noteNameString (int pitchClass, bool flats)
{
    return noteNameSpelled (pitchClass, flats);
}

juce::String getKeyScaleCaption (int key, int scale)
{
    return noteNameString (key, prefersFlats (key, scale)) + " " + getScaleChipLabel (scale);
}

bool currentKeyPrefersFlats (const MirrowenAudioProcessor& processor)
{
    return prefersFlats (processor.paramInt (processor.params.key), processor.paramInt (processor.params.scale));
}
