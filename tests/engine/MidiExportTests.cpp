/*
 * Checks the MIDI files the processor writes from chord pads and from recorded takes, mostly by
 * reading them back from disk and comparing them with an expected list. eventsOf turns a file into
 * text lines with ticks, bytesOf gives its raw bytes, and chordBar and append build the expected
 * lines of a progression. Ticks count 960 to the quarter note, so a take event at beat 0.5 is
 * expected at tick 480. A refused export shows as false from the chord writer and as an empty
 * juce::File from the other exports. Tests that export into the documents folder construct a
 * TempHome first and compare paths with it.
 */
#include "tests/engine/TempHome.h"
#include "tests/support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <sys/resource.h>

using namespace vtest;

namespace
{
// Where the exports of one kind land: Documents/Vellodrin/<kind>.
juce::File kindFolder (const TempHome& home, const char* kind)
{
    return home.documents().getChildFile ("Vellodrin").getChildFile (kind);
}

// The cast through uint8_t keeps bytes of 0x80 and above positive where char is signed; 0xC0 would
// otherwise become -64 and never equal the expected 192. A file that can't be read gives an empty
// vector, which then fails the comparison.
std::vector<int> bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<int> bytes;
    for (size_t i = 0; i < data.getSize(); ++i)
        bytes.push_back ((int) (std::uint8_t) data[i]);
    return bytes;
}

// The file as JUCE reads it back: one line per event of its single track.
std::vector<std::string> eventsOf (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    int type = -1;
    // Passing false stops JUCE from adding note-offs of its own, so a note the exporter left open
    // shows up as a missing "off" line.
    if (! in.openedOk() || ! midi.readFrom (in, false, &type))
        return { "unreadable" };

    std::vector<std::string> lines;
    // A header line is added only when something differs from type 1, 960 ticks and one track. The
    // expected lists contain no such line, so a wrong header fails the comparison without each
    // test having to ask for it.
    if (type != 1 || midi.getTimeFormat() != 960 || midi.getNumTracks() != 1)
        lines.push_back ("header type " + std::to_string (type) + " tpq " + std::to_string (midi.getTimeFormat())
                         + " tracks " + std::to_string (midi.getNumTracks()));

    // While reading, JUCE sorts note-offs ahead of note-ons of the same tick. A restart at tick
    // 960 is therefore listed as "off" then "on", whichever came first in the file.
    for (const auto* e : *midi.getTrack (0))
    {
        const auto& m = e->message;
        const auto at = " @" + std::to_string (juce::roundToInt (m.getTimeStamp()));

        // The tempo is given in microseconds per quarter, so 120 bpm reads as 500000. JUCE counts
        // a note-on of velocity 0 as a note-off, so both ways of ending a note give an "off" line.
        // Anything unexpected, other than the end of the track, becomes "other" and breaks the
        // comparison.
        if (m.isTempoMetaEvent())
            lines.push_back ("tempo " + std::to_string (juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6)) + at);
        else if (m.isNoteOn())
            lines.push_back ("on " + std::to_string (m.getNoteNumber()) + " v" + std::to_string (m.getVelocity())
                             + " ch" + std::to_string (m.getChannel()) + at);
        else if (m.isNoteOff())
            lines.push_back ("off " + std::to_string (m.getNoteNumber()) + " ch" + std::to_string (m.getChannel()) + at);
        else if (! m.isEndOfTrackMetaEvent())
            lines.push_back ("other" + at);
    }
    return lines;
}

// The parameter bar is the tick at which the bar starts, not its index. A bar lasts 4 * 960 = 3840
// ticks and the notes end 10 ticks before the next one: chordBar (notes, 3840) starts them at 3840
// and ends them at 7670. Notes are listed in the order given, so callers pass them in the order
// the file should have.
std::vector<std::string> chordBar (const std::vector<int>& notes, int bar)
{
    std::vector<std::string> lines;
    for (const int n : notes)
        lines.push_back ("on " + std::to_string (n) + " v96 ch1 @" + std::to_string (bar));
    for (const int n : notes)
        lines.push_back ("off " + std::to_string (n) + " ch1 @" + std::to_string (bar + 3830));
    return lines;
}

void append (std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert (to.end(), more.begin(), more.end());
}

// The chord writer test and the pad export test compare whole files with this table, so a change
// of encoding that still reads back as the same events fails there. The chord writer test also
// overwrites bytes 26 to 28 of a copy, so inserting bytes before them would shift the tempo it
// patches.
const std::vector<int> cMajorAt120 {
    0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x01, 0x03, 0xC0,
    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x20,
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
    0x00, 0x90, 0x3C, 0x60, 0x00, 0x40, 0x60, 0x00, 0x43, 0x60,
    0x9D, 0x76, 0x80, 0x3C, 0x00, 0x00, 0x40, 0x00, 0x00, 0x43, 0x00,
    0x00, 0xFF, 0x2F, 0x00
};

// Looks at the folder itself, not at subfolders, and takes files of whatever name, so a leftover
// without the .mid ending is counted too. A folder that doesn't exist gives an empty list.
std::vector<juce::File> filesIn (const juce::File& folder)
{
    std::vector<juce::File> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        files.push_back (f);
    return files;
}
} // namespace

TEST (MidiExport, ChordWriterProducesTheExactBytesAndFloorsTheTempo)
{
    TempHome home;
    const auto file = home.folder().getChildFile ("chord.mid");

    ChordSlot chords[7];
    chords[0].notes = { 60, 64, 67 };

    ASSERT_TRUE (MirrowenAudioProcessor::writeChordsMidiFile (chords, 120.0, file));
    EXPECT_EQ (bytesOf (file), cMajorAt120);

    // 10 bpm is written as 20: 3,000,000 microseconds per quarter.
    ASSERT_TRUE (file.deleteFile());
    // The first file had to go before this call, because the writer refuses a file that already
    // has content.
    ASSERT_TRUE (MirrowenAudioProcessor::writeChordsMidiFile (chords, 10.0, file));
    auto slow = cMajorAt120;
    // 60,000,000 / 20 bpm = 3,000,000 = 0x2DC6C0, stored with the high byte first. Nothing else in
    // the file may change with the tempo, since positions are in ticks.
    slow[26] = 0x2D, slow[27] = 0xC6, slow[28] = 0xC0;
    EXPECT_EQ (bytesOf (file), slow);

    auto expected = std::vector<std::string> { "tempo 3000000 @0" };
    append (expected, chordBar ({ 60, 64, 67 }, 0));
    EXPECT_EQ (eventsOf (file), expected);
}

TEST (MidiExport, ChordWriterSkipsEmptyPadsAndOutOfRangeNotes)
{
    TempHome home;
    const auto file = home.folder().getChildFile ("progression.mid");

    ChordSlot chords[7];
    chords[0].notes = { 60, 64, 67 };
    chords[2].notes = { 62, 128, 65 };  // 128 is dropped, the bar stays
    chords[3].notes = { -1 };           // only an unplayable note: still a (silent) bar
    chords[5].notes = { 67, 71 };
    chords[6].notes = { 57, 60, 64 };

    ASSERT_TRUE (MirrowenAudioProcessor::writeChordsMidiFile (chords, 120.0, file));

    // Pads 1 and 4 are empty and take no time, while pad 3 holds a note that can't be written and
    // still takes its bar. So pads 0, 2, 3, 5 and 6 fill bars 0 to 4, and pad 5 starts at 3 * 3840
    // = 11520 after the silent bar at 7680.
    std::vector<std::string> expected { "tempo 500000 @0" };
    append (expected, chordBar ({ 60, 64, 67 }, 0));
    append (expected, chordBar ({ 62, 65 }, 3840));
    append (expected, chordBar ({ 67, 71 }, 11520));
    append (expected, chordBar ({ 57, 60, 64 }, 15360));
    EXPECT_EQ (eventsOf (file), expected);

    // With seven empty pads there is nothing to write, and the writer must find that out before it
    // creates the file. The last check uses a playable progression, so its refusal comes from the
    // empty path.
    ChordSlot none[7];
    const auto unused = home.folder().getChildFile ("none.mid");
    EXPECT_FALSE (MirrowenAudioProcessor::writeChordsMidiFile (none, 120.0, unused));
    EXPECT_FALSE (unused.exists());
    EXPECT_FALSE (MirrowenAudioProcessor::writeChordsMidiFile (chords, 120.0, juce::File()));
}

TEST (MidiExport, TakeClosesOpenNotesInAscendingOrderOneBeatAfterTheLatestEvent)
{
    TempHome home;
    ProcessorHarness h;
    auto& p = h.processor();

    // The times are beats from the start of the take. Notes 64, 60 and 72 have no note-off: the
    // latest event is at beat 3.5, tick 3360, so they close at 3360 + 960 = 4320, ordered by note
    // number and not by when they began.
    const TakeEvent events[] {
        { 0.0f, true, 64, 100 },
        { 0.5f, true, 60, 90 },
        { 1.0f, true, 67, 80 },
        { 2.0f, false, 67, 0 },
        { 3.5f, true, 72, 200 },  // velocity byte above 127 is written as 127
    };
    for (int i = 0; i < 5; ++i)
        p.takeBuffer[(size_t) i] = events[i];
    // Were this event counted, the open notes would close at (9 + 1) * 960 = 9600 instead of 4320.
    p.takeBuffer[5] = { 9.0f, true, 50, 100 };  // beyond the count: not exported
    p.takeEventCount.store (5);

    const auto file = p.exportTakeToMidiFile();
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file.getParentDirectory(), kindFolder (home, "Takes"));
    EXPECT_TRUE (file.getFileName().startsWith ("Take_"));

    const std::vector<std::string> expected {
        "tempo 500000 @0",
        "on 64 v100 ch1 @0",
        "on 60 v90 ch1 @480",
        "on 67 v80 ch1 @960",
        "off 67 ch1 @1920",
        "on 72 v127 ch1 @3360",
        "off 60 ch1 @4320",
        "off 64 ch1 @4320",
        "off 72 ch1 @4320",
    };
    EXPECT_EQ (eventsOf (file), expected);

    // An empty take returns no file and leaves none behind, so the folder still holds just the
    // first export.
    p.takeEventCount.store (0);
    EXPECT_EQ (p.exportTakeToMidiFile(), juce::File());
    EXPECT_EQ (filesIn (kindFolder (home, "Takes")).size(), 1u);
}

// Traced for the first case: channel 1 starts 60 at tick 0, and channel 2 starts it again at 960,
// which ends the first note there and begins a second. Channel 1's note-off at 1920 writes nothing
// because channel 2 still holds the note; its note-off at 2880 ends it.
TEST (MidiExport, TakeFileHeldZeroLengthNotesAndNoteOffsWithoutTheirNoteOns)
{
    // The file has one channel, so what sounded on several channels must still come
    // out as notes that start, last and end; each note-off belongs to its own channel.
    struct Case
    {
        const char* what;
        // Events that leave out the channel take the default of TakeEvent. The expected lines in
        // file leave out the tempo line, which the loop puts in front.
        std::vector<TakeEvent> take;
        std::vector<std::string> file;
    };

    // Beats are rounded to ticks before lengths are judged: 1.0002 * 960 = 960.19 and 1.0003 * 960
    // = 960.29 both land on 960, so that first note has no length and is dropped. When two
    // channels start a note on one tick, the later event's velocity is kept, here 90.
    const Case cases[] {
        { "one note from two channels: the second restarts it, the last note-off ends it",
          { { 0.0f, true, 60, 100, 1 }, { 1.0f, true, 60, 90, 2 }, { 2.0f, false, 60, 0, 1 }, { 3.0f, false, 60, 0, 2 } },
          { "on 60 v100 ch1 @0", "off 60 ch1 @960", "on 60 v90 ch1 @960", "off 60 ch1 @2880" } },
        { "two channels starting on one tick: one note",
          { { 1.0f, true, 60, 100, 1 }, { 1.0f, true, 60, 90, 2 }, { 2.0f, false, 60, 0, 1 }, { 2.0f, false, 60, 0, 2 } },
          { "on 60 v90 ch1 @960", "off 60 ch1 @1920" } },
        { "a note-off on a channel whose note began before the take does not end another channel's note",
          { { 1.0f, true, 40, 100, 2 }, { 1.021875f, false, 40, 0, 1 }, { 1.4479167f, false, 40, 0, 2 } },
          { "on 40 v100 ch1 @960", "off 40 ch1 @1390" } },
        { "a note held twice on one channel ends with its second note-off",
          { { 0.0f, true, 60, 100, 3 }, { 0.5f, true, 60, 100, 3 }, { 1.0f, false, 60, 0, 3 }, { 1.0f, false, 60, 0, 4 },
            { 2.0f, false, 60, 0, 3 } },
          { "on 60 v100 ch1 @0", "off 60 ch1 @480", "on 60 v100 ch1 @480", "off 60 ch1 @1920" } },
        { "a restart on the wire keeps both notes",
          { { 0.0f, true, 60, 100 }, { 1.0f, false, 60, 0 }, { 1.0f, true, 60, 80 }, { 2.0f, false, 60, 0 } },
          { "on 60 v100 ch1 @0", "off 60 ch1 @960", "on 60 v80 ch1 @960", "off 60 ch1 @1920" } },
        { "on, off, on within one tick: the first note has no length",
          { { 1.0f, true, 60, 100 }, { 1.0002f, false, 60, 0 }, { 1.0003f, true, 60, 80 }, { 2.0f, false, 60, 0 } },
          { "on 60 v80 ch1 @960", "off 60 ch1 @1920" } },
        { "a note that started before the take",
          { { 0.5f, false, 60, 0 }, { 1.0f, true, 64, 100 }, { 2.0f, false, 64, 0 } },
          { "on 64 v100 ch1 @960", "off 64 ch1 @1920" } },
        { "a note shorter than a tick is left out; an open one closes a beat after the latest event",
          { { 1.0f, true, 62, 100 }, { 1.0001f, false, 62, 0 }, { 1.5f, true, 60, 70 }, { 1.75f, true, 60, 70 } },
          { "on 60 v70 ch1 @1440", "off 60 ch1 @1680", "on 60 v70 ch1 @1680", "off 60 ch1 @2640" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempHome home;
        ProcessorHarness h;
        auto& p = h.processor();
        for (size_t i = 0; i < c.take.size(); ++i)
            p.takeBuffer[i] = c.take[i];
        p.takeEventCount.store ((int) c.take.size());

        auto expected = c.file;
        expected.insert (expected.begin(), "tempo 500000 @0");
        EXPECT_EQ (eventsOf (p.exportTakeToMidiFile()), expected);
    }
}

TEST (MidiExport, TakeNoteIsNotEndedByAnotherChannelsNoteOff)
{
    // Channel 1 holds 40 from before the take, channel 2 plays 40 inside it, and channel
    // 1 lets go first, 21 ticks later (525 samples at 120 bpm and 48 kHz): the file's
    // note lasts until channel 2 lets go, 430 ticks after its start.
    TempHome home;
    ProcessorHarness h (48000.0, 512);
    // This note-on is processed before the recording starts, so it isn't part of the take; the
    // count of 3 further down confirms that only its note-off is.
    h.noteOn (1000, 40, 100, 1);
    h.processUntil (5000);

    h->startTakeRecording();
    const auto start = h.now();
    // At 120 bpm and 48 kHz a beat is 24000 samples and a tick 25. The note therefore starts at
    // tick 960, channel 1 lets go at 960 + 525 / 25 = 981, and channel 2 at 960 + 10750 / 25 =
    // 1390.
    h.noteOn (start + 24000, 40, 90, 2);
    h.noteOff (start + 24000 + 525, 40, 1);
    h.noteOff (start + 24000 + 10750, 40, 2);
    h.processUntil (start + 48000);
    ASSERT_EQ (h->takeEventCount.load(), 3);

    const std::vector<std::string> expected { "tempo 500000 @0", "on 40 v90 ch1 @960", "off 40 ch1 @1390" };
    EXPECT_EQ (eventsOf (h->exportTakeToMidiFile()), expected);
}

TEST (MidiExport, FileNamesStayLegalAndInsideTheirFolder)
{
    TempHome home;

    struct Case
    {
        const char* kind;
        juce::String item;
        std::string prefix;
    };

    // A slash becomes "_on_", so "../../x" can't climb out of the folder: it turns into
    // ".._on_.._on_x" and loses the dots and underscore in front. Where no usable character is
    // left, as with "...", the kind serves as the name. Long names are cut to 128 characters,
    // before the time stamp and digits are added.
    const Case cases[] {
        { "Chords", "C#m7/G#", "Csharpm7_on_Gsharp" },
        { "Chords", "@,;:<>*^|?\"\\", "Chords" },
        { "Progressions", "  Live C  ", "Live_C" },
        { "Progressions", "../../x", "on_.._on_x" },
        { "Progressions", ".hidden", "hidden" },
        { "Progressions", "...", "Progressions" },
        { "Progressions", "~root", "~root" },
        { "Takes", juce::String::repeatedString ("a", 200), std::string (128, 'a') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item.toStdString());
        const auto file = MirrowenAudioProcessor::makeExportFile (c.kind, c.item);
        ASSERT_NE (file, juce::File());
        EXPECT_EQ (file.getParentDirectory(), kindFolder (home, c.kind));

        // The prefix is escaped before it goes into the pattern, since the dots in "on_.._on_x"
        // would otherwise match any character.
        const std::regex pattern ("^" + std::regex_replace (c.prefix, std::regex ("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&")
                                  + "_[0-9]{8}-[0-9]{6}_[0-9a-f]{4}\\.mid$");
        EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(), pattern)) << file.getFileName();

        // The name is reserved by creating the file, empty.
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getSize(), 0);
    }

    // Two names in a row differ; within one second only in the four hex digits.
    const auto a = MirrowenAudioProcessor::makeExportFile ("Chords", "C").getFileName();
    const auto b = MirrowenAudioProcessor::makeExportFile ("Chords", "C").getFileName();
    EXPECT_NE (a, b);
    // For the item "C" the first 17 characters are "C_", the date, a hyphen and the time. Index 17
    // is an underscore, 18 to 21 are the hex digits and the rest is ".mid". If the second changes
    // between the two calls the stamps already differ, and the digits are free to repeat.
    if (a.substring (0, 17) == b.substring (0, 17))
    {
        EXPECT_NE (a.substring (18, 22), b.substring (18, 22));
        EXPECT_EQ (a.substring (22), b.substring (22));
    }
}

TEST (MidiExport, FollowsTheDocumentsFolderOfTheUserDirsSetting)
{
    TempHome home;
    const auto docs = home.folder().getChildFile ("Papers");
    docs.createDirectory();
    home.appData().createDirectory();
    // The folder isn't called Documents, so the path below can match only if this setting was read
    // and $HOME resolved to the test's home folder.
    home.appData().getChildFile ("user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");

    const auto file = MirrowenAudioProcessor::makeExportFile ("Chords", "C");
    EXPECT_EQ (file.getParentDirectory(), docs.getChildFile ("Vellodrin/Chords"));
}

TEST (MidiExport, ExportsFailWithAnEmptyFileWhenTheFolderCannotBeMade)
{
    TempHome home;
    ProcessorHarness h;
    auto& p = h.processor();
    // The take needs an event, because an empty take returns an empty file as well and would hide
    // whether the folder was the cause.
    p.takeBuffer[0] = { 0.0f, true, 60, 100 };
    p.takeEventCount.store (1);

    const juce::File blockers[] {
        home.documents(),                                // Documents is a regular file
        home.documents().getChildFile ("Vellodrin"),     // so is the app folder inside it
        kindFolder (home, "Takes"),                       // and the kind folder itself
    };

    for (const auto& blocker : blockers)
    {
        SCOPED_TRACE (blocker.getFullPathName());
        // Clears the previous round's blocker, which may be a plain file at Documents itself, so
        // that the parent folders of the next one can be made.
        home.documents().deleteRecursively();
        blocker.getParentDirectory().createDirectory();
        ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

        EXPECT_EQ (MirrowenAudioProcessor::makeExportFile ("Takes", "Take"), juce::File());
        EXPECT_EQ (p.exportTakeToMidiFile(), juce::File());
        EXPECT_TRUE (blocker.existsAsFile());
        EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    }
}

TEST (MidiExport, ChordWriterReportsAFailedWriteAsFailure)
{
    // Every write to /dev/full fails with "no space", also for root.
    ChordSlot chords[7];
    // A playable chord is needed here, as seven empty pads would return false without a write
    // being tried. With a buffered stream a file this short meets the error only when it is
    // flushed, so the result of the flush matters too.
    chords[0].notes = { 60, 64, 67 };
    EXPECT_FALSE (MirrowenAudioProcessor::writeChordsMidiFile (chords, 120.0, juce::File ("/dev/full")));
}

TEST (MidiExport, FailedTakeWriteIsNotReportedAsSuccessAndLeavesNoPartialFile)
{
    TempHome home;
    ProcessorHarness h;
    auto& p = h.processor();
    // Even events start a note and odd ones end that same note a quarter of a beat later: events 0
    // and 1 are on and off for 40, events 2 and 3 for 41. No note stays open, so the export adds
    // no closing events, and the file is far longer than the 64 bytes allowed below.
    for (int i = 0; i < 200; ++i)
        p.takeBuffer[(size_t) i] = { (float) i * 0.25f, (i % 2) == 0, (std::uint8_t) (40 + (i / 2) % 40), 100 };
    p.takeEventCount.store (200);

    // A file size limit makes the write come up short, whatever the user's rights.
    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the exporter can handle.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto file = p.exportTakeToMidiFile();

    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own. The signal handler comes back after it, since a write in between would
    // otherwise kill the process.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (file, juce::File());
    EXPECT_TRUE (filesIn (kindFolder (home, "Takes")).empty());

    // Without the limit the same take is written whole.
    const auto written = p.exportTakeToMidiFile();
    ASSERT_NE (written, juce::File());
    // One tempo line plus the 200 note events.
    EXPECT_EQ (eventsOf (written).size(), 1u + 200u);
}

TEST (MidiExport, ChordWriterDoesNotAppendToAnExistingFile)
{
    TempHome home;
    const auto file = home.folder().getChildFile ("someone-elses.mid");
    ASSERT_TRUE (file.replaceWithText ("keep"));

    ChordSlot chords[7];
    chords[0].notes = { 60, 64, 67 };
    EXPECT_FALSE (MirrowenAudioProcessor::writeChordsMidiFile (chords, 120.0, file));
    EXPECT_EQ (file.loadFileAsString(), "keep");
}

TEST (MidiExport, PadChordExportWritesTheSoundingChordUnderItsName)
{
    TempHome home;
    ProcessorHarness h;
    auto& p = h.processor();
    // In mode 1 the stored pads sound. With key 0 and chord octave 1 they come out at the pitches
    // stored, which lets the export equal the byte table.
    h.setParam ("mode", 1);
    h.setParam ("key", 0);
    h.setParam ("chordOctave", 1);

    ChordSlot slots[7];
    slots[0] = { "C", { 60, 64, 67 } };
    slots[3] = { "Am", { 57, 60, 64 } };
    p.applySlots (slots, 7, "Test", true);

    const auto file = p.exportPadChordToMidiFile (0);
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file.getParentDirectory(), kindFolder (home, "Chords"));
    EXPECT_TRUE (file.getFileName().startsWith ("C_")) << file.getFileName();
    EXPECT_EQ (bytesOf (file), cMajorAt120);

    // Key D moves the stored chord up to D F# A; the name follows.
    h.setParam ("key", 2);
    const auto d = p.exportPadChordToMidiFile (0);
    EXPECT_TRUE (d.getFileName().startsWith ("D_")) << d.getFileName();
    auto expected = std::vector<std::string> { "tempo 500000 @0" };
    append (expected, chordBar ({ 62, 66, 69 }, 0));
    EXPECT_EQ (eventsOf (d), expected);

    EXPECT_EQ (p.exportPadChordToMidiFile (1), juce::File());   // empty pad
    EXPECT_EQ (p.exportPadChordToMidiFile (7), juce::File());
    EXPECT_EQ (p.exportPadChordToMidiFile (-1), juce::File());
    // The two good exports are the only files: the empty pad and the two indices outside 0 to 6
    // left none.
    EXPECT_EQ (filesIn (kindFolder (home, "Chords")).size(), 2u);
}

TEST (MidiExport, ProgressionLeavesNoBarForEmptyPads)
{
    TempHome home;
    ProcessorHarness h;
    auto& p = h.processor();
    h.setParam ("mode", 1);

    ChordSlot slots[7] {
        { "C", { 60, 64, 67 } }, {}, { "Em", { 64, 67, 71 } }, { "F", { 65, 69, 72 } },
        {}, { "Am", { 57, 60, 64 } }, { "G", { 55, 59, 62 } },
    };
    p.applySlots (slots, 7, "My Song", true);

    const auto file = p.exportProgressionToMidiFile();
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file.getParentDirectory(), kindFolder (home, "Progressions"));
    EXPECT_TRUE (file.getFileName().startsWith ("My_Song_")) << file.getFileName();

    // Pads 1 and 4 are empty, so the five chords follow each other without a gap: pad 6 holds the
    // fifth chord and starts at 4 * 3840 = 15360, not at six bars.
    std::vector<std::string> expected { "tempo 500000 @0" };
    append (expected, chordBar ({ 60, 64, 67 }, 0));
    append (expected, chordBar ({ 64, 67, 71 }, 3840));
    append (expected, chordBar ({ 65, 69, 72 }, 7680));
    append (expected, chordBar ({ 57, 60, 64 }, 11520));
    append (expected, chordBar ({ 55, 59, 62 }, 15360));
    EXPECT_EQ (eventsOf (file), expected);

    ChordSlot empty[7];
    p.applySlots (empty, 7, "Nothing", true);
    EXPECT_EQ (p.exportProgressionToMidiFile(), juce::File());
    EXPECT_EQ (filesIn (kindFolder (home, "Progressions")).size(), 1u);
}

TEST (MidiExport, LiveScaleExportsTheChordsOfTheScaleDegrees)
{
    TempHome home;
    ProcessorHarness h;
    auto& p = h.processor();
    h.setParam ("mode", 0);

    const auto pad = p.exportPadChordToMidiFile (4);
    ASSERT_NE (pad, juce::File());
    // The expected notes and name come from the processor itself, so this checks that the export
    // agrees with the live chord, not which chord belongs to the degree. The name can be compared
    // unchanged as long as it has no character that file names replace, such as "#".
    const auto chord = p.getLiveChordForDegree (4);
    ASSERT_FALSE (chord.notes.empty());
    EXPECT_TRUE (pad.getFileName().startsWith (juce::String::fromUTF8 (chord.name.c_str()) + "_")) << pad.getFileName();

    std::vector<std::string> expected { "tempo 500000 @0" };
    append (expected, chordBar (chord.notes, 0));
    EXPECT_EQ (eventsOf (pad), expected);

    const auto progression = p.exportProgressionToMidiFile();
    ASSERT_NE (progression, juce::File());
    EXPECT_TRUE (progression.getFileName().startsWith ("Live_C_")) << progression.getFileName();
    size_t notes = 0;
    for (int i = 0; i < 7; ++i)
        notes += p.getLiveChordForDegree (i).notes.size();
    // One tempo line, then an on and an off for each note; seven triads would give 1 + 2 * 21 = 43
    // lines.
    EXPECT_EQ (eventsOf (progression).size(), 1u + 2u * notes);
}
