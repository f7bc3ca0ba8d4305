/*
 * Tests how the editor takes files in and gives them out: MIDI files dropped on it fill the pads,
 * while the take chip, pads and drag chip hand back files through their providers. The tests call
 * the editor's drag methods and its children's callbacks directly, then read the result from the
 * processor's pads, parameters and atomics and from the editor's status and toast. Later tests
 * cover a pad's note queue and the presets modal. Many set a state by hand first, so that the
 * change they check cannot already be true.
 */
#include "EditorFixture.h"

#include "tests/engine/TempHome.h"

namespace
{
    // A real file beside the MIDI files that the drop must pass over.
    juce::File notMidi()
    {
        // The path is fixed, so each call overwrites the same file in the shared temp directory.
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("readme.txt");
        file.replaceWithText ("not a MIDI file");
        return file;
    }

    std::vector<int> padNotes (MirrowenAudioProcessor& p, int pad) { return p.getPadChord (pad).notes; }
}

class FileDropTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }
};

TEST_F (FileDropTest, OnlyDragsWithAMidiFileAreOfInterest)
{
    struct Case { juce::StringArray files; bool wanted; };

    // The extension match ignores case, and one MIDI file anywhere in the list is enough. "/x/mid"
    // has no dot, so it has no extension and is refused, as is an empty list.
    for (const auto& c : { Case { { "/x/song.mid" }, true }, Case { { "/x/SONG.MIDI" }, true },
                           Case { { "/x/notes.txt", "/x/a.Mid" }, true }, Case { { "/x/notes.txt" }, false },
                           Case { { "/x/mid" }, false }, Case { {}, false } })
        EXPECT_EQ (editor->isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (",");
}

TEST_F (FileDropTest, DroppedMidiFileFillsThePadsAndNamesTheFile)
{
    // Start from the other mode, so that the 1.0 checked below can only come from the drop.
    setParam ("mode", 0.0f);
    const auto file = writeMidiFile ("song.MIDI", { { 60, 64, 67 }, { 62, 65, 69 }, { 57, 60, 64 } });
    editor->fileDragEnter ({ file.getFullPathName() }, 5, 5);
    // Without a hover that is really on, the check that the drop clears it would prove nothing.
    ASSERT_TRUE (editor->fileDragHover);

    editor->filesDropped ({ file.getFullPathName() }, 5, 5);

    EXPECT_FALSE (editor->fileDragHover);
    EXPECT_EQ (editor->getStatusText(), "KOLVED FROM: SONG.MIDI");
    EXPECT_EQ (param ("mode"), 1.0f);
    // Pads count from 0, so pad 1 holds the second chord of the file.
    EXPECT_EQ (padNotes (*processor, 1), (std::vector<int> { 62, 65, 69 }));
    EXPECT_GE (editor->toastExpiryMs, juce::Time::getMillisecondCounter() + 2900);
}

TEST_F (FileDropTest, OnlyTheFirstMidiFileOfADropIsImported)
{
    const auto first = writeMidiFile ("first.mid", { { 60, 63, 67 } });
    const auto second = writeMidiFile ("second.mid", { { 65, 69, 72 } });

    // The text file comes first, so the import has to search the list rather than take its first
    // entry. If the last MIDI file won, pad 0 would hold 65, 69, 72.
    editor->filesDropped ({ notMidi().getFullPathName(), first.getFullPathName(), second.getFullPathName() }, 0, 0);

    EXPECT_EQ (editor->getStatusText(), "KOLVED FROM: FIRST.MID");
    EXPECT_EQ (padNotes (*processor, 0), (std::vector<int> { 60, 63, 67 }));
}

TEST_F (FileDropTest, MidiFileWithoutChordsLeavesThePadsAndSaysSo)
{
    std::vector<std::vector<int>> before;
    for (int i = 0; i < 7; ++i)
        before.push_back (padNotes (*processor, i));

    const auto empty = writeMidiFile ("empty.mid", {});
    editor->filesDropped ({ empty.getFullPathName() }, 0, 0);

    EXPECT_EQ (editor->getStatusText(), "NO CHORDS FOUND IN EMPTY.MID");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (padNotes (*processor, i), before[(size_t) i]);
}

TEST_F (FileDropTest, DropWithoutMidiFileDoesNothing)
{
    const auto status = editor->getStatusText();
    // Set by hand because no drag entered here: the drop must clear the hover even when it imports
    // nothing.
    editor->fileDragHover = true;
    editor->filesDropped ({ notMidi().getFullPathName() }, 0, 0);

    EXPECT_FALSE (editor->fileDragHover);
    EXPECT_EQ (editor->getStatusText(), status);
    EXPECT_TRUE (editor->toastText.isEmpty());
}

//============================================================================== take chip
TEST_F (FileDropTest, TakeChipClicksStartAndStopATakeThatKeepsItsEvents)
{
    // A leftover count, so that the zero below shows that starting a take discards the old one.
    processor->takeEventCount.store (7);

    editor->takeChip.onClick();
    EXPECT_TRUE (processor->takeRecording.load());
    EXPECT_TRUE (processor->takeResetPending.load());
    EXPECT_EQ (processor->takeEventCount.load(), 0);
    EXPECT_EQ (editor->getStatusText(), "RECORDING: PLAY, THEN CLICK AGAIN TO STOP");
    EXPECT_TRUE (editor->takeChip.isRecording());

    processor->takeEventCount.store (12);   // the engine captured some events
    // Drop the toast from the start click, so that an empty text shows that stopping posts none of
    // its own.
    editor->toastText.clear();
    editor->takeChip.onClick();
    EXPECT_FALSE (processor->takeRecording.load());
    EXPECT_EQ (processor->takeEventCount.load(), 12);
    EXPECT_TRUE (editor->toastText.isEmpty());
    EXPECT_EQ (editor->takeChip.eventCount(), 12);
}

TEST_F (FileDropTest, TakeProviderRefusesWhileRecordingOrEmpty)
{
    // The 40 events leave recording as the only reason to refuse; the second half turns this round
    // with recording off and a count of 0.
    processor->takeRecording.store (true);
    processor->takeEventCount.store (40);
    EXPECT_EQ (editor->takeChip.fileProvider(), juce::File());
    EXPECT_EQ (editor->getStatusText(), "STILL RECORDING: CLICK THE CHIP TO STOP FIRST");

    processor->takeRecording.store (false);
    processor->takeEventCount.store (0);
    EXPECT_EQ (editor->takeChip.fileProvider(), juce::File());
    EXPECT_EQ (editor->getStatusText(), "NOTHING RECORDED YET: CLICK REC TAKE FIRST");
}

TEST_F (FileDropTest, TakeIsFullAtCapacity)
{
    // The limit is 65536 events: one fewer still leaves room, and reaching it counts as full.
    processor->takeEventCount.store (65535);
    EXPECT_FALSE (editor->takeChip.isFull());
    processor->takeEventCount.store (65536);
    EXPECT_TRUE (editor->takeChip.isFull());
}

//============================================================================== pads and drag chip
TEST_F (FileDropTest, PadProviderExportsOnlyAPadWithNotes)
{
    // An emptied pad returns a default File and stays silent, unlike the take chip, which explains
    // its refusal in the status text.
    processor->setSlotNotes (5, {});
    EXPECT_EQ (editor->pads[5].fileProvider(), juce::File());
    EXPECT_TRUE (editor->toastText.isEmpty());

    const auto file = editor->pads[0].fileProvider();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.hasFileExtension ("mid"));

    const auto progression = editor->dragChip.fileProvider();
    EXPECT_TRUE (progression.existsAsFile());
}

TEST_F (FileDropTest, RefusedPadDragWritesOneFileNotOnePerMouseMove)
{
    const vtest::TempHome home;
    wtest::FakeDragSystem drags;
    // The fake refuses the drag but still records the attempt, which is why one start is expected
    // below.
    drags.accept = false;
    auto& pad = editor->pads[0];
    const auto chords = home.documents().getChildFile ("Vellodrin").getChildFile ("Chords");

    pad.mouseDown (pressOn (pad, { 40.0f, 90.0f }));
    // The moves run from x = 50 to 69, so the pointer is 10 to 29 pixels from the press point. A
    // pad that tried again after a refusal would export a file on each move.
    for (int i = 0; i < 20; ++i)
        pad.mouseDrag (wtest::mouseAt (pad, { 50.0f + (float) i, 90.0f }, { 40.0f, 90.0f }));
    pad.mouseUp (wtest::mouseAt (pad, { 70.0f, 90.0f }, { 40.0f, 90.0f }));

    EXPECT_EQ (drags.started.size(), 1u);
    EXPECT_EQ (chords.findChildFiles (juce::File::findFiles, false, "*.mid").size(), 1);
}

TEST_F (FileDropTest, PadPressQueuesItsTriggerNoteAndReleaseItsNoteOff)
{
    setParam ("mode", 1.0f);
    // Discard whatever is already queued, so that the two events counted below come from this
    // press and release.
    drainQueue();

    editor->pads[1].onPress();
    const int note = processor->getPadTriggerNote (1);
    EXPECT_EQ (editor->padTriggerNotes[1], note);

    editor->pads[1].onRelease();
    editor->pads[1].onRelease();   // a second release has nothing left to send
    // The press stores the note it sent and the release resets it to -1, which is how the second
    // release knows to queue nothing.
    EXPECT_EQ (editor->padTriggerNotes[1], -1);

    const auto events = drainQueue();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].noteOn);
    EXPECT_EQ (events[0].note, note);
    EXPECT_FLOAT_EQ (events[0].velocity, 0.8f);
    EXPECT_FALSE (events[0].direct);
    EXPECT_FALSE (events[1].noteOn);
    EXPECT_EQ (events[1].note, note);
}

TEST_F (FileDropTest, FillFromScaleSwitchesToChordPresetsWithAToast)
{
    setParam ("mode", 0.0f);
    editor->tabs.onChange (1);
    // The callbacks below are reached through this pointer, so stop here if the tab did not open
    // the modal.
    ASSERT_NE (editor->presetsModal, nullptr);

    editor->presetsModal->onFillFromScale();

    EXPECT_EQ (param ("mode"), 1.0f);
    EXPECT_EQ (editor->getStatusText(), "PADS FILLED FROM SCALE");
    EXPECT_LE (editor->toastExpiryMs, juce::Time::getMillisecondCounter() + 2200);
    // The expiry is fixed while the clock runs on, so delay cannot break the upper bound but does
    // eat into this one. With an expiry 2200 ms ahead, just under 200 ms may pass before this
    // check fails.
    EXPECT_GT (editor->toastExpiryMs, juce::Time::getMillisecondCounter() + 2000);
    EXPECT_NE (editor->presetsModal, nullptr);

    editor->presetsModal->onStatus ("SLOTS RESTORED");
    EXPECT_EQ (editor->getStatusText(), "SLOTS RESTORED");
}
