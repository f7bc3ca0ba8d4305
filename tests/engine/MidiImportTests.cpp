#include "tests/support/ProcessorHarness.h"

#include "theory/ChordNaming.h"

#include <gtest/gtest.h>

using namespace vtest;

namespace
{
struct Hit
{
    double tick;
    int note;
    int velocity = 100;
    int channel = 1;
    int track = 0;
};

struct FixtureContent
{
    std::vector<Hit> hits;
    bool smpte = false;
    const char* rawText = nullptr;  // written instead of a MIDI file
};

// A Standard MIDI File built in memory: each hit sounds for 120 ticks.
void writeFixture (const juce::File& file, const FixtureContent& content)
{
    if (content.rawText != nullptr)
    {
        file.replaceWithText (content.rawText);
        return;
    }

    std::vector<juce::MidiMessageSequence> tracks (1);
    for (const auto& h : content.hits)
    {
        if ((int) tracks.size() <= h.track)
            tracks.resize ((size_t) h.track + 1);

        auto& t = tracks[(size_t) h.track];
        t.addEvent (juce::MidiMessage (0x90 | (h.channel - 1), h.note, h.velocity), h.tick);
        if (h.velocity > 0)
            t.addEvent (juce::MidiMessage::noteOff (h.channel, h.note), h.tick + 120);
    }

    juce::MidiFile midi;
    if (content.smpte)
        midi.setSmpteTimeFormat (25, 40);
    else
        midi.setTicksPerQuarterNote (960);

    for (auto& t : tracks)
    {
        t.updateMatchedPairs();
        midi.addTrack (t);
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (midi.writeTo (out, 1));
}

std::vector<Hit> chordAt (double tick, const std::vector<int>& notes)
{
    std::vector<Hit> hits;
    for (const int n : notes)
        hits.push_back ({ tick, n });
    return hits;
}

std::vector<Hit> join (std::initializer_list<std::vector<Hit>> parts)
{
    std::vector<Hit> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

ChordSlot named (std::vector<int> notes)
{
    return { chordNameFromNotes (notes, -1, false), notes };
}

std::string describeSlots (const ChordSlot* slots, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += "[" + slots[i].name + ":";
        for (const int n : slots[i].notes)
            text += " " + std::to_string (n);
        text += "] ";
    }
    return text;
}

const ChordSlot before[7] {
    { "Am", { 57, 60, 64 } }, { "Dm", { 62, 65, 69 } }, {}, {}, {}, {}, { "E", { 64, 68, 71 } },
};

void prepare (ProcessorHarness& h, int key, int chordOctave)
{
    h.setParam ("mode", 0);
    h.setParam ("key", (float) key);
    h.setParam ("chordOctave", (float) chordOctave);
    h->applySlots (before, 7, "Before", false);
}

void expectSlots (const MirrowenAudioProcessor& p, const std::vector<ChordSlot>& expected)
{
    ChordSlot wanted[7];
    for (size_t i = 0; i < expected.size() && i < 7; ++i)
        wanted[i] = expected[i];

    EXPECT_EQ (describeSlots (p.slots, 7), describeSlots (wanted, 7));
}

float modeOf (ProcessorHarness& h) { return h.param ("mode"); }
} // namespace

TEST (MidiImport, FindsChordsInFilesAndStoresThemForTheKey)
{
    struct Case
    {
        const char* label;
        FixtureContent file;
        int key, chordOctave;
        std::vector<ChordSlot> slots;  // empty: no chords found
    };

    const std::vector<int> c { 60, 64, 67 };
    const std::vector<int> f { 65, 69, 72 };

    const Case cases[] {
        { "triad in C", { chordAt (0, c) }, 0, 1, { { "C", { 60, 64, 67 } } } },
        { "triad in D", { chordAt (0, { 62, 66, 69 }) }, 2, 1, { { "C", { 60, 64, 67 } } } },
        { "triad in G", { chordAt (0, { 67, 71, 74 }) }, 7, 1, { { "C", { 72, 76, 79 } } } },
        { "chord octave 2", { chordAt (0, c) }, 0, 2, { { "C", { 48, 52, 55 } } } },
        { "sixteenth window from the group's first note",
          { { { 0, 60 }, { 100, 64 }, { 240, 67 }, { 241, 65 }, { 300, 69 }, { 481, 72 } } }, 0, 1,
          { { "C", { 60, 64, 67 } }, { "F", { 65, 69, 72 } } } },
        { "repeated chord taken once", { join ({ chordAt (0, c), chordAt (960, c), chordAt (1920, f), chordAt (2880, c) }) }, 0, 1,
          { { "C", { 60, 64, 67 } }, { "F", { 65, 69, 72 } }, { "C", { 60, 64, 67 } } } },
        { "repeats within a chord and unsorted notes", { chordAt (0, { 67, 60, 64, 60 }) }, 0, 1, { { "C", { 60, 64, 67 } } } },
        { "nine chords fill seven pads",
          { join ({ chordAt (0, c), chordAt (960, { 62, 66, 69 }), chordAt (1920, { 64, 68, 71 }), chordAt (2880, f),
                    chordAt (3840, { 67, 71, 74 }), chordAt (4800, { 69, 73, 76 }), chordAt (5760, { 71, 75, 78 }),
                    chordAt (6720, { 61, 65, 68 }), chordAt (7680, { 63, 67, 70 }) }) }, 0, 1,
          { { "C", { 60, 64, 67 } }, { "D", { 62, 66, 69 } }, { "E", { 64, 68, 71 } }, { "F", { 65, 69, 72 } },
            { "G", { 67, 71, 74 } }, { "A", { 69, 73, 76 } }, { "B", { 71, 75, 78 } } } },
        { "single-note melody", { { { 0, 60 }, { 960, 62 }, { 1920, 64 }, { 2880, 60 } } }, 0, 1, {} },
        { "velocity-0 note-ons ignored",
          { { { 0, 60 }, { 0, 64 }, { 0, 67 }, { 0, 70, 0 }, { 960, 62, 0 }, { 960, 65, 0 } } }, 0, 1,
          { { "C", { 60, 64, 67 } } } },
        { "tracks and channels merged", { { { 0, 60, 100, 1, 0 }, { 0, 67, 100, 1, 0 }, { 10, 64, 90, 10, 1 } } }, 0, 1,
          { { "C", { 60, 64, 67 } } } },
        { "chord pushed out of range keeps its name", { join ({ chordAt (0, { 20, 24, 27 }), chordAt (960, c) }) }, 0, 4,
          { { "G#", {} }, { "C", { 24, 28, 31 } } } },
        { "SMPTE time format", { chordAt (0, c), true }, 0, 1, {} },
        { "not a MIDI file", { {}, false, "MThd but not really" }, 0, 1, {} },
        { "empty track", { {} }, 0, 1, {} },
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vellodrin-import", "");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        ProcessorHarness h;
        prepare (h, tc.key, tc.chordOctave);

        const auto file = folder.getChildFile (juce::String (tc.label).replaceCharacter (' ', '-') + ".mid");
        writeFixture (file, tc.file);

        const bool ok = h->importMidiFileToSlots (file);
        EXPECT_EQ (ok, ! tc.slots.empty());

        if (ok)
        {
            expectSlots (h.processor(), tc.slots);
            EXPECT_EQ (h->customLabel, file.getFileNameWithoutExtension());
            EXPECT_EQ (h->apvts.state["customLabel"].toString(), file.getFileNameWithoutExtension());
            EXPECT_TRUE (h->slotsCustom);
            EXPECT_EQ (modeOf (h), 1.0f);
        }
        else
        {
            expectSlots (h.processor(), { std::begin (before), std::end (before) });
            EXPECT_EQ (h->customLabel, "Before");
            EXPECT_FALSE (h->slotsCustom);
            EXPECT_EQ (modeOf (h), 0.0f);
        }
    }

    folder.deleteRecursively();
}

TEST (MidiImport, ImportWithNoPlayableNoteIsNoChordsFound)
{
    const auto file = juce::File::createTempFile (".mid");
    writeFixture (file, { join ({ chordAt (0, { 70, 74, 77 }), chordAt (960, { 72, 76, 79 }) }) });

    // Chord octave -4 puts every stored note at 130 and above.
    ProcessorHarness h;
    prepare (h, 0, -4);
    ASSERT_EQ (MirrowenAudioProcessor::readMidiFileChords (file).size(), 2u);

    EXPECT_FALSE (h->importMidiFileToSlots (file));
    expectSlots (h.processor(), { std::begin (before), std::end (before) });
    EXPECT_EQ (h->customLabel, "Before");
    EXPECT_FALSE (h->hasSnapshot);
    EXPECT_EQ (modeOf (h), 0.0f);
    file.deleteFile();
}

TEST (MidiImport, UndoAfterAnImportBringsBackThePads)
{
    const auto file = juce::File::createTempFile (".mid");
    writeFixture (file, { join ({ chordAt (0, { 60, 64, 67 }), chordAt (960, { 65, 69, 72 }) }) });

    ProcessorHarness h;
    prepare (h, 0, 1);
    ASSERT_TRUE (h->importMidiFileToSlots (file));
    expectSlots (h.processor(), { { "C", { 60, 64, 67 } }, { "F", { 65, 69, 72 } } });

    ASSERT_TRUE (h->undoSlotEdit());
    expectSlots (h.processor(), { std::begin (before), std::end (before) });
    EXPECT_EQ (h->customLabel, "Before");
    EXPECT_FALSE (h->slotsCustom);

    ASSERT_TRUE (h->undoSlotEdit());
    expectSlots (h.processor(), { { "C", { 60, 64, 67 } }, { "F", { 65, 69, 72 } } });
    file.deleteFile();
}

TEST (MidiImport, ExportedProgressionImportsBackToTheSamePads)
{
    ProcessorHarness h;
    h.setParam ("mode", 1);
    h.setParam ("key", 2);
    h.setParam ("chordOctave", 1);

    const ChordSlot song[7] {
        named ({ 60, 64, 67 }), named ({ 62, 65, 69 }), named ({ 64, 67, 71 }), named ({ 65, 69, 72, 76 }),
        named ({ 55, 59, 62, 65 }), named ({ 57, 60, 64 }), named ({ 59, 62, 65 }),
    };
    h->applySlots (song, 7, "Round Trip", true);

    const auto file = h->exportProgressionToMidiFile();
    ASSERT_NE (file, juce::File());

    ChordSlot empty[7];
    h->applySlots (empty, 7, "Empty", true);
    ASSERT_TRUE (h->importMidiFileToSlots (file));

    expectSlots (h.processor(), { std::begin (song), std::end (song) });
    EXPECT_EQ (h->customLabel, file.getFileNameWithoutExtension());
    file.deleteFile();
}
