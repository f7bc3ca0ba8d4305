#include "tests/engine/TempHome.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/SmfBytes.h"

#include "theory/ChordNaming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vtest;

namespace
{
// One note of a fixture. The defaults let a case give just tick and pitch; channels count from 1
// and tracks from 0. With velocity 0 no note-off is written for it.
struct Hit
{
    double tick;
    int note;
    int velocity = 100;
    int channel = 1;
    int track = 0;
};

// Either a list of hits or raw text. When rawText is set, the other fields are ignored.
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

    // Starting with one track means that a fixture without hits still has an empty track, which
    // the "empty track" case needs.
    std::vector<juce::MidiMessageSequence> tracks (1);
    for (const auto& h : content.hits)
    {
        // The list has to grow before the reference below is taken, since resizing may move the
        // sequences.
        if ((int) tracks.size() <= h.track)
            tracks.resize ((size_t) h.track + 1);

        auto& t = tracks[(size_t) h.track];
        // Channels are 1 to 16 here but 0 to 15 in the status byte, hence the minus one.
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

    // A JUCE FileOutputStream continues at the end of an existing file, so old content would end
    // up in front of the new header.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
    // function returning void.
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

// Joins the parts as they are, without sorting. Ticks are absolute, so the order of the parts does
// not change when the notes sound.
std::vector<Hit> join (std::initializer_list<std::vector<Hit>> parts)
{
    std::vector<Hit> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

// Takes the name from the function in ChordNaming.h, so expectations built with this follow its
// naming rules instead of repeating them.
ChordSlot named (std::vector<int> notes)
{
    return { chordNameFromNotes (notes, -1, false), notes };
}

// Comparing one text for all pads shows the whole set at once when a test fails. An empty pad
// reads "[:]", so a pad with a name and no notes is still told apart from it.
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

// The pads in place before an import. They include gaps and a filled last pad, so a partial
// overwrite or a shift would be visible.
const ChordSlot before[7] {
    { "Am", { 57, 60, 64 } }, { "Dm", { 62, 65, 69 } }, {}, {}, {}, {}, { "E", { 64, 68, 71 } },
};

// Starts in mode 0 because a successful import switches to mode 1 and a refused one must not. The
// last argument leaves slotsCustom false, which the checks after a refusal rely on.
void prepare (ProcessorHarness& h, int key, int chordOctave)
{
    h.setParam ("mode", 0);
    h.setParam ("key", (float) key);
    h.setParam ("chordOctave", (float) chordOctave);
    h->applySlots (before, 7, "Before", false);
}

// The list may be shorter than seven: the pads it leaves out are expected to be empty, so chords
// left over from before an import make this fail.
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
        // Import takes away what key and octave add when a pad plays. Key 2 stores 62 as 60, but
        // key 7 stores 67 as 72, five up instead of seven down. Chord octave 1 is neutral and each
        // octave above it takes off 12, so octave 2 stores 60 as 48.
        int key, chordOctave;
        std::vector<ChordSlot> slots;  // empty: no chords found
    };

    const std::vector<int> c { 60, 64, 67 };
    const std::vector<int> f { 65, 69, 72 };

    // Notes belong together when they start within 240 ticks of the group's first note: 0, 100 and
    // 240 form one chord, 241 opens the next, and that one still takes 481. Only a chord equal to
    // the one just before it is dropped, so C C F C gives three pads. The fourteen-note chord is
    // named from all its notes but keeps the lowest twelve. At octave 4, 20 would become -16, so
    // that pad keeps its name with no notes.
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
        { "a chord of fourteen notes keeps the twelve a pad holds",
          { chordAt (0, { 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61 }) }, 0, 1,
          { { chordNameFromNotes ({ 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61 }, -1, false),
              { 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59 } } } },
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

        // The import uses the file name as its label, so a different name for each case also shows
        // that the label was really replaced.
        const auto file = folder.getChildFile (juce::String (tc.label).replaceCharacter (' ', '-') + ".mid");
        writeFixture (file, tc.file);

        const bool ok = h->importMidiFileToSlots (file);
        EXPECT_EQ (ok, ! tc.slots.empty());

        if (ok)
        {
            expectSlots (h.processor(), tc.slots);
            EXPECT_EQ (h->customLabel, file.getFileNameWithoutExtension());
            // The label must reach the state tree as well as the member, since the two are kept
            // separately.
            EXPECT_EQ (h->apvts.state["customLabel"].toString(), file.getFileNameWithoutExtension());
            EXPECT_TRUE (h->slotsCustom);
            EXPECT_EQ (modeOf (h), 1.0f);
        }
        else
        {
            // A refusal must leave pads, label, custom flag and mode exactly as prepare set them.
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
    // The reader does find two chords, so the failure below comes from storing them: 70 plus five
    // octaves is 130, above the highest MIDI note, 127. In the table above one playable chord was
    // enough to let the import through.
    ASSERT_EQ (MirrowenAudioProcessor::readMidiFileChords (file).size(), 2u);

    EXPECT_FALSE (h->importMidiFileToSlots (file));
    expectSlots (h.processor(), { std::begin (before), std::end (before) });
    EXPECT_EQ (h->customLabel, "Before");
    // No undo snapshot may be taken for an import that fails, or the next undo would act on an
    // edit that did not happen.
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

    // Undo swaps the pads with the snapshot and does not use it up, so the second call below works
    // as a redo. Label and custom flag travel with the pads.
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
    // With key 2 the file holds 62, 66, 69 for the stored 60, 64, 67. The pads come back unchanged
    // only if export and import shift by the same amount in opposite directions.
    h.setParam ("key", 2);
    h.setParam ("chordOctave", 1);

    // All seven pads are filled, because an empty one would leave no bar and the later chords
    // would move up. No two neighbours are equal either, since the import would merge them. Names
    // are not stored in the file and must be worked out again from the notes.
    const ChordSlot song[7] {
        named ({ 60, 64, 67 }), named ({ 62, 65, 69 }), named ({ 64, 67, 71 }), named ({ 65, 69, 72, 76 }),
        named ({ 55, 59, 62, 65 }), named ({ 57, 60, 64 }), named ({ 59, 62, 65 }),
    };
    h->applySlots (song, 7, "Round Trip", true);

    const auto file = h->exportProgressionToMidiFile();
    ASSERT_NE (file, juce::File());

    // Clearing the pads first makes sure that the comparison sees imported chords and not the ones
    // applied above.
    ChordSlot empty[7];
    h->applySlots (empty, 7, "Empty", true);
    ASSERT_TRUE (h->importMidiFileToSlots (file));

    expectSlots (h.processor(), { std::begin (song), std::end (song) });
    EXPECT_EQ (h->customLabel, file.getFileNameWithoutExtension());
    file.deleteFile();
}

//==============================================================================
namespace
{
using Bytes = SmfBytes::Bytes;

// C E G at tick 0, then F A C a bar later.
Bytes twoChords()
{
    // Each entry is a delta time and its bytes. Events after the first leave out the 0x90 and rely
    // on running status, and only the first F note carries the 3840 ticks. There are no note-offs,
    // so chords must be found from the note-ons alone.
    return trackEvents ({ { 0, { 0x90, 60, 100 } }, { 0, { 64, 100 } }, { 0, { 67, 100 } },
                          { 3840, { 65, 100 } }, { 0, { 69, 100 } }, { 0, { 72, 100 } } });
}

const std::vector<ChordSlot> cAndF { { "C", { 60, 64, 67 } }, { "F", { 65, 69, 72 } } };

// A file given by its first bytes and, if wanted, a different size on disk.
struct FileCase
{
    const char* label;
    Bytes bytes;
    std::int64_t size = -1;  // the file is cut or extended with zeros to this size
};

juce::File writeCase (const TempHome& home, const FileCase& c)
{
    const auto f = home.folder().getChildFile ("case.mid");
    EXPECT_TRUE (f.replaceWithData (c.bytes.data(), c.bytes.size()));
    // Extending with truncate adds zeros without writing them, so where the file system supports
    // sparse files even the 4 GB case takes up hardly any space.
    if (c.size >= 0)
        EXPECT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) c.size), 0);
    return f;
}

// The start of a valid file of `total` bytes (2 to 256 MB): its one track ends in a
// text event whose body, the zeros that extending the file adds, runs to the end of the file.
Bytes startOfFileOfSize (std::int64_t total)
{
    auto events = twoChords();
    events.resize (events.size() - 4);  // no end-of-track: the text event ends the track
    // Takes off the 14-byte header chunk, the 8-byte track chunk header, the events, the three
    // bytes that open the text event and four bytes for its length. Four length bytes are right
    // only for values from 2,097,152 to 268,435,455, which is where the range of 2 to 256 MB comes
    // from.
    const auto textBytes = (std::uint32_t) (total - 14 - 8 - (std::int64_t) events.size() - 3 - 4);
    events.insert (events.end(), { 0x00, 0xff, 0x01 });
    SmfBytes::appendVarLen (events, textBytes);

    SmfBytes smf;
    // The chunk declares the text body as part of its length although the body is not written
    // here. The result is a valid file only after the caller extends it to the full size.
    smf.header (0, 1, 960).chunk ("MTrk", events, (std::int64_t) events.size() + textBytes);
    return smf.bytes;
}

// Everything a refused import must leave alone.
struct Untouched
{
    // Records the state at construction, so it must be created after prepare and before the
    // import.
    explicit Untouched (ProcessorHarness& harness) : h (harness), state (h->apvts.state.toXmlString()) {}

    void check()
    {
        expectSlots (h.processor(), { std::begin (before), std::end (before) });
        EXPECT_EQ (h->customLabel, "Before");
        EXPECT_FALSE (h->slotsCustom);
        EXPECT_FALSE (h->hasSnapshot);
        EXPECT_EQ (modeOf (h), 0.0f);
        EXPECT_EQ (h->apvts.state.toXmlString(), state);
    }

    // Must stay declared ahead of state, whose initialiser reads through this reference; members
    // are initialised in the order of their declaration.
    ProcessorHarness& h;
    juce::String state;
};
} // namespace

TEST (MidiImport, FifoNamedLikeAMidiFileIsRefusedInsteadOfBlocking)
{
    TempHome home;
    const auto fifo = home.folder().getChildFile ("x.mid");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    ProcessorHarness h;
    prepare (h, 0, 1);
    Untouched untouched (h);

    // Should the reader wait for a writer, this one turns up after a while with a file,
    // so that the test ends and fails instead of hanging.
    std::atomic<bool> done { false }, rescued { false };
    // Waits up to 100 times 50 ms, about five seconds, and gives up early once the import has
    // returned. What it then writes is a complete file, so a reader that was stuck can finish.
    std::thread writer ([&]
    {
        for (int i = 0; i < 100 && ! done; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        if (done)
            return;

        rescued = true;
        SmfBytes smf;
        smf.header (0, 1, 960).track (twoChords());
        // Opening a pipe for writing blocks until there is a reader. With O_NONBLOCK it fails
        // instead, so this thread cannot hang if the import returned in the meantime.
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
        {
            [[maybe_unused]] auto written = ::write (fd, smf.bytes.data(), smf.bytes.size());
            ::close (fd);
        }
    });

    const bool ok = h->importMidiFileToSlots (fifo);
    // Set before the join, so the thread stops after its current sleep instead of waiting out the
    // five seconds. Reading rescued is settled only after the join.
    done = true;
    writer.join();

    EXPECT_FALSE (rescued) << "the import waited for a writer";
    EXPECT_FALSE (ok);
    untouched.check();
}

TEST (MidiImport, HostileFilesAreRefusedAndChangeNothing)
{
    // The track count in the header is given separately from the chunks, so a case can declare
    // more or fewer tracks than it contains.
    const auto file = [] (int format, int tracks, std::initializer_list<Bytes> trackChunks)
    {
        SmfBytes smf;
        smf.header (format, tracks, 960);
        for (const auto& t : trackChunks)
            smf.track (t);
        return smf.bytes;
    };

    const auto whole = file (0, 1, { twoChords() });
    // Drops the four end-of-track bytes and the last two of the final note, while the track chunk
    // still declares its full length.
    const auto cut = Bytes (whole.begin(), whole.end() - 6);

    // Many of these contain both chords in full, so a reader that skipped the structural check
    // would return them and fail the test. The last size is 2^32 bytes, which a 32-bit count would
    // take for 0.
    const FileCase cases[] {
        { "track cut short", cut },
        { "declared second track missing", file (1, 2, { twoChords() }) },
        { "header cut short", Bytes (whole.begin(), whole.begin() + 12) },
        { "header shorter than six bytes", SmfBytes().header (0, 1, 960, 4).track (twoChords()).bytes },
        { "format 0 declaring two tracks", file (0, 2, { twoChords(), twoChords() }) },
        { "format 3", file (3, 1, { twoChords() }) },
        { "no header", SmfBytes().track (twoChords()).bytes },
        { "one byte over the size limit", startOfFileOfSize (MirrowenAudioProcessor::maxMidiFileBytes + 1),
          (std::int64_t) MirrowenAudioProcessor::maxMidiFileBytes + 1 },
        { "a huge sparse file", whole, std::int64_t (4) << 30 },
    };

    TempHome home;
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        const auto f = writeCase (home, tc);
        ProcessorHarness h;
        prepare (h, 0, 1);
        Untouched untouched (h);

        // The reader is tried on its own as well, to show that the refusal happens there and not
        // only when the pads are stored.
        EXPECT_TRUE (MirrowenAudioProcessor::readMidiFileChords (f).empty());
        EXPECT_FALSE (h->importMidiFileToSlots (f));
        untouched.check();
    }

    // A folder named like a MIDI file is no file either.
    const auto folder = home.folder().getChildFile ("folder.mid");
    ASSERT_TRUE (folder.createDirectory());
    ProcessorHarness h;
    prepare (h, 0, 1);
    Untouched untouched (h);
    EXPECT_FALSE (h->importMidiFileToSlots (folder));
    untouched.check();
}

TEST (MidiImport, ChunksAfterTheDeclaredTracksAndOtherLayoutsStillImport)
{
    // Builds a new SmfBytes for each call, because the cases go on appending to the one they get.
    const auto oneTrack = [] { SmfBytes smf; smf.header (0, 1, 960).track (twoChords()); return smf; };
    const Bytes alien { 'a', 'b', 'c', 'd', 0, 1, 2 };

    SmfBytes riff;
    const auto inner = oneTrack().bytes;
    // The outer length covers the four bytes of "RMID", the eight-byte header of the "data" chunk
    // and the inner file, hence the 12.
    riff.chunk ("RIFF", {}, (std::int64_t) inner.size() + 12).raw ({ 'R', 'M', 'I', 'D' }).chunk ("data", inner);

    // The extra track starts note 40 at tick 0. If it were read, the note would join C E G and
    // change the first pad, so the plain C shows that it was ignored. The last case and its
    // neighbour one byte larger in the test above pin down the size limit from both sides.
    const FileCase cases[] {
        { "zero padding after the track", oneTrack().raw (Bytes (100, 0)).bytes },
        { "padding shorter than a chunk header", oneTrack().raw ({ 0, 0, 0 }).bytes },
        { "unknown chunk after the track", oneTrack().chunk ("XFIH", alien).bytes },
        { "second track beyond the declared one", oneTrack().track (trackEvents ({ { 0, { 0x90, 40, 100 } } })).bytes },
        { "unknown chunk before the track", SmfBytes().header (0, 1, 960).chunk ("XFIH", alien).track (twoChords()).bytes },
        { "header longer than six bytes", SmfBytes().header (0, 1, 960, 10).track (twoChords()).bytes },
        { "wrapped in a RIFF file", riff.bytes },
        { "exactly at the size limit", startOfFileOfSize (MirrowenAudioProcessor::maxMidiFileBytes),
          (std::int64_t) MirrowenAudioProcessor::maxMidiFileBytes },
    };

    TempHome home;
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        const auto f = writeCase (home, tc);
        ProcessorHarness h;
        prepare (h, 0, 1);
        ASSERT_TRUE (h->importMidiFileToSlots (f));
        expectSlots (h.processor(), cAndF);
    }
}

TEST (MidiImport, NoteOnWithACorruptDataByteIsNoNote)
{
    // A data byte of 0x80 or above, as the note or as the velocity, with and without
    // running status; each such event still takes its two bytes, so the events after
    // it read as before.
    const auto events = trackEvents ({
        { 0, { 0x90, 60, 100 } }, { 0, { 0x90, 0xb0, 100 } }, { 0, { 64, 0xa0 } }, { 0, { 67, 100 } },
        { 0, { 0x90, 0xec, 0x7f } }, { 0, { 0x90, 108, 0x80 } },
        { 3840, { 0x90, 65, 100 } }, { 0, { 69, 100 } }, { 0, { 72, 100 } },
    });

    TempHome home;
    const auto f = home.folder().getChildFile ("corrupt.mid");
    ASSERT_TRUE (SmfBytes().header (0, 1, 960).track (events).writeTo (f));

    ProcessorHarness h;
    prepare (h, 0, 1);
    ASSERT_TRUE (h->importMidiFileToSlots (f));
    // Of the first group only 60 and 67 have both data bytes below 0x80. Masking the high bit
    // instead of dropping the event would add notes: 0xb0 would become 48, 0xec would become 108,
    // and 64 would return with a velocity of 32.
    expectSlots (h.processor(), { named ({ 60, 67 }), { "F", { 65, 69, 72 } } });
}

//==============================================================================
namespace
{
struct BetweenCase
{
    const char* label;
    Bytes between;                       // delta-timed events between the first note and the rest
    bool runningStatusAfter = false;     // the next note-on leaves out its status byte
};

// Note 60, the events under test, then 64 and 67 at the same tick (C E G), and F A C a bar later.
// At 96 ticks per quarter the chord window is 24 ticks, so a data byte misread as a delta
// time splits the C chord.
Bytes chordsAround (const BetweenCase& c)
{
    Bytes events { 0x00, 0x90, 60, 100 };
    events.insert (events.end(), c.between.begin(), c.between.end());
    if (c.runningStatusAfter)
        events.insert (events.end(), { 0x00, 64, 100, 0x00, 67, 100 });
    else
        events.insert (events.end(), { 0x00, 0x90, 64, 100, 0x00, 67, 100 });
    events.insert (events.end(), { 0x83, 0x00, 0x90, 65, 100, 0x00, 69, 100, 0x00, 72, 100, 0x00, 0xff, 0x2f, 0x00 });
    return events;
}

void expectChordsAroundImport (const std::vector<BetweenCase>& cases)
{
    TempHome home;
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        const auto f = home.folder().getChildFile ("kinds.mid");
        ASSERT_TRUE (SmfBytes().header (0, 1, 96).track (chordsAround (tc)).writeTo (f));

        ProcessorHarness h;
        prepare (h, 0, 1);
        EXPECT_TRUE (h->importMidiFileToSlots (f));
        expectSlots (h.processor(), cAndF);
    }
}
} // namespace

TEST (MidiImport, EveryMessageKindIsReadWithItsOwnNumberOfDataBytes)
{
    // Each kind once with its status byte and once in running status, so that a kind
    // read with one data byte too many or too few puts the chords after it out of step.
    expectChordsAroundImport ({
        { "note-off", { 0x00, 0x80, 60, 64, 0x00, 60, 0 } },
        { "note-on of velocity 0", { 0x00, 0x91, 60, 0, 0x00, 61, 0 } },
        { "poly pressure", { 0x00, 0xa0, 60, 80, 0x00, 60, 81 } },
        { "controller", { 0x00, 0xb0, 7, 100, 0x00, 10, 64 } },
        { "program change", { 0x00, 0xc0, 5, 0x00, 6 } },
        { "program change on channel 16", { 0x00, 0xcf, 0x7f, 0x00, 0x7f } },
        { "channel pressure", { 0x00, 0xd0, 64, 0x00, 80 } },
        { "channel pressure on channel 10", { 0x00, 0xd9, 0x7f, 0x00, 0 } },
        { "pitch bend", { 0x00, 0xe0, 0, 64, 0x00, 0x7f, 0x7f } },
        { "every channel message in a row",
          { 0x00, 0xa0, 60, 80, 0x00, 0xb0, 7, 100, 0x00, 0xc0, 5, 0x00, 0xd0, 64, 0x00, 0xe0, 0, 64, 0x00, 0x80, 60, 0 } },
        { "text meta event", { 0x00, 0xff, 0x01, 0x04, 'a', 'b', 'c', 'd' }, true },
        { "tempo, time and key signature", { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x58, 0x04, 4, 2, 24, 8,
                                             0x00, 0xff, 0x59, 0x02, 0xfd, 0x01 }, true },
        { "sequencer-specific meta event holding status bytes", { 0x00, 0xff, 0x7f, 0x04, 0x90, 0x3e, 0x64, 0xf7 }, true },
        { "meta event of zero length", { 0x00, 0xff, 0x06, 0x00 }, true },
        { "SysEx with its length", { 0x00, 0xf0, 0x08, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 }, true },
        { "SysEx in two packets", { 0x00, 0xf0, 0x03, 0x43, 0x10, 0x4c, 0x00, 0xf7, 0x05, 0x00, 0x00, 0x7e, 0x00, 0xf7 }, true },
        { "escape event holding status bytes", { 0x00, 0xf7, 0x04, 0xf7, 0xf2, 0x00, 0x00, 0x00, 0xf7, 0x01, 0xfa }, true },
        { "escape event of zero length", { 0x00, 0xf7, 0x00 }, true },
    });
}

TEST (MidiImport, SysExWithoutItsLengthOrCountingItsF0NoLongerEndsTheTrack)
{
    // Sloppy writers leave the length out or count the F0 in it; such an event ends at
    // its F7, and the running status set before it still holds after it.
    expectChordsAroundImport ({
        { "XG on without its length", { 0x00, 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 }, true },
        { "XG on without its length, a long text after it", [] {
              Bytes b { 0x00, 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7, 0x00, 0xff, 0x01, 0x50 };
              b.resize (b.size() + 0x50, 'a');
              return b; }(), true },
        { "XG on with a length that counts the F0", { 0x00, 0xf0, 0x09, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 }, true },
        { "GM on without its length, longer than the rest of the track", { 0x00, 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, true },
        { "three-byte manufacturer ID without its length", { 0x00, 0xf0, 0x00, 0x20, 0x29, 0x02, 0x11, 0xf7 }, true },
        { "two in a row without their lengths", { 0x00, 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7, 0x00, 0xf0, 0x43, 0x10, 0x4c, 0x00,
                                                 0x00, 0x7e, 0x00, 0xf7 }, true },
        { "without its length, then a channel message",
          { 0x00, 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7, 0x00, 0xc0, 0x05 } },
    });
}

TEST (MidiImport, SysExWithoutAnF7BeforeTheTrackEndsDoesNotReadIntoWhatFollows)
{
    // The last declared track ends inside a SysEx that has no F7; after the track comes
    // an F7 and a D minor chord that must not be read, since it lies outside any track.
    const Bytes first = trackEvents ({ { 3840, { 0x90, 65, 100 } }, { 0, { 69, 100 } }, { 0, { 72, 100 } } });
    const Bytes second { 0x00, 0x90, 60, 100, 0x00, 64, 100, 0x00, 67, 100, 0x00, 0xf0, 0x43, 0x10, 0x4c, 0x00 };
    const Bytes after { 0xf7, 0x00, 0x90, 62, 100, 0x00, 65, 100, 0x00, 69, 100 };

    TempHome home;
    const auto f = home.folder().getChildFile ("unterminated.mid");
    ASSERT_TRUE (SmfBytes().header (1, 2, 960).track (first).track (second).raw (after).writeTo (f));

    ProcessorHarness h;
    prepare (h, 0, 1);
    EXPECT_TRUE (h->importMidiFileToSlots (f));
    expectSlots (h.processor(), cAndF);
}

TEST (MidiImport, SysExWithoutItsLengthWhoseFirstDataByteIsShorterThanItsBodyNoLongerSplitsTheChord)
{
    // The first data byte used to be taken for a length that fits, the body it spans
    // (without F7) for the first packet of a split SysEx, and the rest read as events:
    // here a delta time of 100 or 60 ticks, beyond the chord window.
    expectChordsAroundImport ({
        { "Roland data set of 6", { 0x00, 0xf0, 0x06, 0x00, 0x41, 0x10, 0x00, 0x00, 0x3c, 0x64, 0x01, 0xf7 }, true },
        { "first data byte 2", { 0x00, 0xf0, 0x02, 0x00, 0x00, 0x3c, 0x64, 0xf7 }, true },
    });
}

namespace
{
// C E G, then a bar later a broken event and, past it, D F A: once the track has ended
// at the broken event, D F A is not read.
Bytes chordThenBroken (const Bytes& broken)
{
    Bytes events { 0x00, 0x90, 60, 100, 0x00, 64, 100, 0x00, 67, 100, 0x83, 0x00 };
    events.insert (events.end(), broken.begin(), broken.end());
    events.insert (events.end(), { 0x00, 62, 100, 0x00, 65, 100, 0x00, 69, 100, 0xf7, 0x00, 0xff, 0x2f, 0x00 });
    return events;
}
} // namespace

TEST (MidiImport, SysExWithoutItsLengthThatMeetsAStatusByteBeforeItsF7EndsTheTrack)
{
    // Where a SysEx written without its length ends is unknown once another status byte
    // comes before its F7: the track ends there, as at any broken event, rather than
    // going on from that byte or after it. A body without F7 that no escape event goes
    // on with is such a SysEx, not the first packet of a split one.
    const FileCase cases[] {
        { "note-on status", chordThenBroken ({ 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x90 }) },
        { "meta event status", chordThenBroken ({ 0xf0, 0x43, 0x10, 0x4c, 0x00, 0xff }) },
        { "another SysEx's F0", chordThenBroken ({ 0xf0, 0x43, 0x10, 0x4c, 0x00, 0xf0 }) },
        { "a delta time's first byte", chordThenBroken ({ 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x81 }) },
        { "packet without F7 that no escape event goes on with", chordThenBroken ({ 0xf0, 0x03, 0x7e, 0x7f, 0x09 }) },
    };

    TempHome home;
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        SmfBytes smf;
        smf.header (0, 1, 96).track (tc.bytes);
        const auto f = writeCase (home, { tc.label, smf.bytes });

        ProcessorHarness h;
        prepare (h, 0, 1);
        EXPECT_TRUE (h->importMidiFileToSlots (f));
        expectSlots (h.processor(), { { "C", { 60, 64, 67 } } });
    }
}
