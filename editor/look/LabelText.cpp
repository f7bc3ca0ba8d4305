#include "editor/look/LabelText.h"

#include "engine/MirrowenAudioProcessor.h"
#include "theory/Scales.h"

juce::String getScaleChipLabel (int scale)
{
    for (const auto& choice : scaleChoices)
        if (choice.scale == scale)
            return choice.name;

    return getScaleName (scale);
}

juce::String noteNameString (int pitchClass, bool flats)
{
    return noteNameSpelled (pitchClass, flats);
}

bool currentKeyPrefersFlats (MirrowenAudioProcessor& processor)
{
    const auto rawInt = [&processor] (const char* id)
    {
        const auto* value = processor.apvts.getRawParameterValue (id);
        return value != nullptr ? (int) value->load() : 0;
    };

    return prefersFlats (rawInt ("key"), rawInt ("scale"));
}
