/*
 * Declares the plug-in's host parameters with their ids, names, ranges and defaults.
 * createParameterLayout collects the choice lists from the theory tables and adds each parameter
 * through a small helper for its type. The ids are the keys under which values are saved and
 * looked up, so changing one cuts it off from saved sessions.
 */
#include "engine/MirrowenAudioProcessor.h"

#include "theory/Chords.h"
#include "theory/Scales.h"
#include "theory/SeqPatterns.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The 1 is JUCE's version hint for the parameter, which Audio Unit hosts use to order parameters.
juce::ParameterID pid (const char* id) { return { id, 1 }; }

// JUCE's int parameter does not call itself discrete, so hosts would show it as a
// continuous 0..1 range and interpolate its automation between the steps.
class SteppedIntParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex));
}

void addInt (Layout& layout, const char* id, const char* name, int lo, int hi, int defaultValue)
{
    layout.add (std::make_unique<SteppedIntParameter> (pid (id), name, lo, hi, defaultValue));
}

void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue));
}

// A 0 to 1 amount in steps of 0.01 that starts at 0.
void addUnit (Layout& layout, const char* id, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), 0.0f));
}
} // namespace

// Choices are handled by index, so their order has meaning: the pad code tests mode for 1, the
// second entry. Inserting an entry in the middle would shift the meaning of the indices behind it.
juce::AudioProcessorValueTreeState::ParameterLayout MirrowenAudioProcessor::createParameterLayout()
{
    Layout layout;

    juce::StringArray keys;
    for (int i = 0; i < 12; ++i)
        keys.add (noteName (i));

    juce::StringArray scales;
    // Converted explicitly because juce::String's plain constructor expects ASCII. The loop bound
    // must match the indices getScaleName accepts, as the position in this list becomes the scale
    // index passed to getScaleDefinition.
    for (int i = 0; i < 27; ++i)
        scales.add (juce::String::fromUTF8 (getScaleName (i)));

    juce::StringArray chordTypes;
    for (int i = 0; i < 10; ++i)
        chordTypes.add (juce::String::fromUTF8 (getChordTypeName (i)));

    juce::StringArray patterns;
    // Taken from the table itself, so a new row appears here without a change to this loop.
    for (const auto& row : seqPatterns)
        patterns.add (juce::String::fromUTF8 (row.name));

    addChoice (layout, "mode", "Mode", { "Live Scale", "Chord Presets" }, 1);
    addChoice (layout, "key", "Key", keys, 0);
    addChoice (layout, "scale", "Scale", scales, 0);
    addChoice (layout, "chordType", "Chord Type", chordTypes, 0);
    addInt (layout, "chordNotes", "Chord Notes", 3, 10, 4);
    addInt (layout, "inversion", "Inversion", 0, 3, 0);
    addBool (layout, "harmonize", "Auto Harmonize", false);
    // The default of 1 cancels the fixed -12 in padNoteShift, so stored pads sound at their
    // written octave.
    addInt (layout, "chordOctave", "Chord Octave Offset", -4, 4, 1);
    addInt (layout, "noteOctave", "Note Octave Offset", -4, 4, 0);
    addChoice (layout, "voicing", "Voicing", { "Close", "Open", "Spread" }, 0);
    addChoice (layout, "smartScale", "Smart Scale", { "Scale Snap", "Chord Tones" }, 0);
    addBool (layout, "snapOn", "Scale Snap On", true);
    addUnit (layout, "humanize", "Humanize");
    addUnit (layout, "strumRate", "Strum");
    addBool (layout, "arpOn", "Arp On", false);
    addChoice (layout, "arpPattern", "Arp Direction", { "Up", "Down", "Up-Down", "Random" }, 0);
    addChoice (layout, "arpRate", "Arp Rate", { "1/8", "1/16", "1/16T", "1/32" }, 1);
    // Starts at 1, so the value can be read as a number of octaves and is never 0.
    addInt (layout, "arpOctaves", "Arp Octaves", 1, 3, 1);
    addBool (layout, "arpLatch", "Arp Latch", false);
    addBool (layout, "seqOn", "Sequencer On", false);
    addChoice (layout, "seqPattern", "Seq Pattern", patterns, 0);
    addChoice (layout, "seqRate", "Seq Rate", { "1/8", "1/16" }, 1);
    addBool (layout, "orbitOn", "Orbit On", false);
    addChoice (layout, "orbitRate", "Orbit Speed", { "1/2x", "1x", "2x" }, 1);

    return layout;
}
