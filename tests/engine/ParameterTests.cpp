/*
 * Pins down the parameters a host sees: their order, ids, names, ranges, defaults, choice texts
 * and rounding. One test walks a table of expected rows beside the processor's own list, so a
 * row's position is part of what is checked. The others look parameters up by id. Ids and order
 * are what hosts and saved states refer to, so a failing row means a change they would notice.
 */
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vtest;

namespace
{
// One expected parameter. Values are in the parameter's own units, not the 0 to 1 form hosts use;
// for a choice they are indexes, so "scale" with a maximum of 26 has 27 entries.
struct ParamRow
{
    const char* id;
    const char* name;
    float defaultValue;
    float minValue;
    float maxValue;
};

// The host-visible parameter list, in order.
const ParamRow expectedParams[] = {
    { "mode", "Mode", 1, 0, 1 },
    { "key", "Key", 0, 0, 11 },
    { "scale", "Scale", 0, 0, 26 },
    { "chordType", "Chord Type", 0, 0, 9 },
    { "chordNotes", "Chord Notes", 4, 3, 10 },
    { "inversion", "Inversion", 0, 0, 3 },
    { "harmonize", "Auto Harmonize", 0, 0, 1 },
    { "chordOctave", "Chord Octave Offset", 1, -4, 4 },
    { "noteOctave", "Note Octave Offset", 0, -4, 4 },
    { "voicing", "Voicing", 0, 0, 2 },
    { "smartScale", "Smart Scale", 0, 0, 1 },
    { "snapOn", "Scale Snap On", 1, 0, 1 },
    { "humanize", "Humanize", 0, 0, 1 },
    { "strumRate", "Strum", 0, 0, 1 },
    { "arpOn", "Arp On", 0, 0, 1 },
    { "arpPattern", "Arp Direction", 0, 0, 3 },
    { "arpRate", "Arp Rate", 1, 0, 3 },
    { "arpOctaves", "Arp Octaves", 1, 1, 3 },
    { "arpLatch", "Arp Latch", 0, 0, 1 },
    { "seqOn", "Sequencer On", 0, 0, 1 },
    { "seqPattern", "Seq Pattern", 0, 0, 7 },
    { "seqRate", "Seq Rate", 1, 0, 1 },
    { "orbitOn", "Orbit On", 0, 0, 1 },
    { "orbitRate", "Orbit Speed", 1, 0, 2 },
};
} // namespace

TEST (Parameters, ListHoldsTheTwentyFourInOrderWithNamesRangesAndDefaults)
{
    ProcessorHarness h;
    const auto& list = h->getParameters();
    // Ends the test on a wrong count, since the loop indexes both lists up to 23.
    ASSERT_EQ (list.size(), 24);

    for (int i = 0; i < 24; ++i)
    {
        const auto& row = expectedParams[i];
        // The list hands out the base class; id and range belong to RangedAudioParameter.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->getParameterID(), row.id);
        // The argument is the longest length wanted, large enough here that no name is cut.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1) << row.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.minValue) << row.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maxValue) << row.id;
        EXPECT_FLOAT_EQ (h.param (row.id), row.defaultValue) << row.id;
    }
}

TEST (Parameters, ChoiceTextsComeFromTheTheoryTables)
{
    ProcessorHarness h;
    // The id must name an existing choice parameter, as the cast result is used at once.
    auto choices = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (h->apvts.getParameter (id))->choices; };

    EXPECT_EQ (choices ("mode"), juce::StringArray ({ "Live Scale", "Chord Presets" }));
    EXPECT_EQ (choices ("key"), juce::StringArray ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));
    EXPECT_EQ (choices ("scale").size(), 27);
    EXPECT_EQ (choices ("scale")[0], "Pop / Bright (Major)");
    EXPECT_EQ (choices ("scale")[26], "Gospel Blues (Maj Blues)");
    EXPECT_EQ (choices ("chordType"), juce::StringArray ({ "Stacked 3rds", "Sus2", "Sus4", "Power (5th)", "Quartal (4ths)", "Add9", "Add11", "6th", "Diminished", "Augmented" }));
    EXPECT_EQ (choices ("seqPattern"), juce::StringArray ({ "Straight 8s", "Four Floor", "Offbeats", "Trap Bounce", "Dembow", "Gospel Bounce", "Charleston", "Pulse 16s" }));
    EXPECT_EQ (choices ("arpRate"), juce::StringArray ({ "1/8", "1/16", "1/16T", "1/32" }));
    EXPECT_EQ (choices ("orbitRate"), juce::StringArray ({ "1/2x", "1x", "2x" }));
}

TEST (Parameters, UnitKnobsSnapToHundredths)
{
    ProcessorHarness h;
    for (const char* id : { "humanize", "strumRate" })
    {
        // Takes a normalised value. These ranges run from 0 to 1, so 0.333 arrives unchanged and
        // snaps to 0.33.
        h->apvts.getParameter (id)->setValueNotifyingHost (0.333f);
        EXPECT_FLOAT_EQ (h.param (id), 0.33f) << id;
    }
}
