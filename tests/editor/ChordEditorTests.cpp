/*
 * Runs the chord editor overlay against a real processor. A test opens the overlay on one pad,
 * presses keys or buttons or calls a method directly, then compares the overlay's notes, the notes
 * stored in the pad and the events queued for sounding. The queue is shared by all steps of a test
 * and drainQueue empties it, so each check sees only what happened since the last drain. Auditions
 * are released by a timer, which fires only while runMessageLoop is running.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "editor/look/Palette.h"
#include "editor/overlays/ChordEditorModal.h"
#include "engine/MirrowenAudioProcessor.h"
#include "tests/editor/WidgetTestSupport.h"

#include <memory>
#include <vector>

namespace
{
    using wtest::pressAt;

    struct Sent
    {
        int note;
        bool on;
        float velocity;
        // Comparing floats exactly works here because 0.75 and 0 have exact binary forms and pass
        // through the queue unchanged.
        bool operator== (const Sent& o) const { return note == o.note && on == o.on && velocity == o.velocity; }
    };

    // GoogleTest finds this by name and prints failed vectors readably, for example "on 61 @0.75".
    void PrintTo (const Sent& s, std::ostream* os) { *os << (s.on ? "on " : "off ") << s.note << " @" << s.velocity; }

    // Takes everything the editor queued for the audio thread; all of it must be direct.
    std::vector<Sent> drainQueue (MirrowenAudioProcessor& p)
    {
        std::vector<Sent> out;
        // The scoped read marks the events as consumed when it is destroyed, so it must live until
        // both blocks are copied.
        const auto scope = p.uiEventFifo.read (p.uiEventFifo.getNumReady());
        auto take = [&] (int start, int size)
        {
            for (int i = start; i < start + size; ++i)
            {
                EXPECT_TRUE (p.uiEvents[i].direct);
                out.push_back ({ p.uiEvents[i].note, p.uiEvents[i].noteOn, p.uiEvents[i].velocity });
            }
        };
        // The ring buffer may wrap, which splits the events in two blocks; taking the first block
        // first keeps their order.
        take (scope.startIndex1, scope.blockSize1);
        take (scope.startIndex2, scope.blockSize2);
        return out;
    }

    // Expected events for an audition, at the fixed velocity of 0.75 the editor uses.
    std::vector<Sent> ons (const std::vector<int>& notes)
    {
        std::vector<Sent> out;
        for (int n : notes)
            out.push_back ({ n, true, 0.75f });
        return out;
    }

    std::vector<Sent> offs (const std::vector<int>& notes)
    {
        std::vector<Sent> out;
        for (int n : notes)
            out.push_back ({ n, false, 0.0f });
        return out;
    }

    // Blocks the test for this long while timers and asynchronous calls run.
    void runMessageLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
}

// Key C, chord octave +1: a pad's stored notes are its sounding MIDI notes.
class ChordEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { open (2, { 48, 52, 55 }); }

    // Replaces the overlay and all seven pads; the pads other than the given one become empty. The
    // slots are applied before the overlay is built because it loads its notes from the pad when
    // it opens. The final drain removes events left by the previous overlay, so a test starts with
    // an empty queue.
    void open (int pad, const std::vector<int>& padNotes)
    {
        modal.reset();
        ChordSlot chord;
        chord.notes = padNotes;
        ChordSlot pads[7];
        pads[pad] = chord;
        processor.applySlots (pads, 7, "Test", false);

        modal = std::make_unique<ChordEditorModal> (processor, pad);
        modal->setBounds (0, 0, 1000, 772);
        drainQueue (processor);
    }

    void clickNote (int note) { modal->mouseDown (pressAt (*modal, modal->getKeyBounds (note).getCentre())); }

    // Reads the processor's copy, so a change that stays inside the overlay is noticed.
    std::vector<int> padNotes() const { return processor.getSlotMidiNotes (modal->padIndex); }

    MirrowenAudioProcessor processor;
    // Declared after the processor so that it is destroyed first, while the processor it uses
    // still exists.
    std::unique_ptr<ChordEditorModal> modal;
};

TEST_F (ChordEditorTest, LoadsThePadsNotesSortedAndLaysOutThePanel)
{
    open (4, { 67, 60, 64 });
    EXPECT_EQ (modal->notes, (std::vector<int> { 60, 64, 67 }));

    // Centred in 1000 by 772: (1000 - 540) / 2 = 230 and (772 - 500) / 2 = 136.
    EXPECT_EQ (modal->panelBounds, juce::Rectangle<int> (230, 136, 540, 500));
    EXPECT_EQ (modal->keyboardBounds, juce::Rectangle<int> (252, 458, 496, 150));
    EXPECT_EQ (modal->closeButton.getBounds(), juce::Rectangle<int> (722, 154, 28, 28));
    EXPECT_EQ (modal->hearButton.getBounds(), juce::Rectangle<int> (252, 284, 378, 46));
    EXPECT_EQ (modal->flatButton.getBounds(), juce::Rectangle<int> (638, 284, 52, 46));
    EXPECT_EQ (modal->sharpButton.getBounds(), juce::Rectangle<int> (696, 284, 52, 46));
    ASSERT_EQ (modal->qualityChips.size(), 4u);
    // Chips are 119 wide with a gap of 6, hence the step of 125.
    EXPECT_EQ (modal->qualityChips[3]->getBounds(), juce::Rectangle<int> (252 + 3 * 125, 374, 119, 32));
    for (auto& chip : modal->qualityChips)
    {
        EXPECT_EQ (chip->colour, Palette::padColours[4]);
        EXPECT_FALSE (chip->selected);
    }
}

TEST_F (ChordEditorTest, KeyboardGeometryCoversFiveOctavesAndBlackKeysWin)
{
    const auto kb = modal->keyboardBounds.toFloat();
    // Notes 36 to 96 are five octaves of seven white keys plus the top C, which makes 36 white
    // keys.
    const float u = kb.getWidth() / 36.0f;

    EXPECT_FLOAT_EQ (modal->getKeyBounds (36).getX(), kb.getX());
    EXPECT_NEAR (modal->getKeyBounds (96).getRight(), kb.getRight(), 0.01f);
    // A black key is centred on the border between its two white neighbours, here one white key
    // width from the left.
    EXPECT_NEAR (modal->getKeyBounds (37).getCentreX(), kb.getX() + u, 0.01f);
    // Black keys take 60 percent of the keyboard's height of 150.
    EXPECT_FLOAT_EQ (modal->getKeyBounds (37).getHeight(), 90.0f);

    // A position off the keyboard gives -1; the bottom edge itself already counts as off.
    struct Case { juce::Point<float> p; int note; };
    const Case cases[] = {
        { { kb.getX() + u * 0.95f, kb.getY() + 10.0f }, 37 },    // black key over the right of C2
        { { kb.getX() + u * 0.95f, kb.getY() + 120.0f }, 36 },   // the same column below the black keys
        { { kb.getX() + u * 1.05f, kb.getY() + 10.0f }, 37 },    // black key over the left of D2
        { { kb.getX() + u * 2.95f, kb.getY() + 10.0f }, 40 },    // no black key between E and F
        { { kb.getX(), kb.getY() }, 36 },                         // left and top edges belong to the key
        { { kb.getRight() + 0.5f, kb.getY() + 120.0f }, -1 },
        { { kb.getX() + 5.0f, kb.getBottom() }, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (modal->keyAtPosition (c.p), c.note) << c.p.toString();
}

TEST_F (ChordEditorTest, AddingANoteWritesThePadAndAuditionsOnlyThatNote)
{
    clickNote (61);

    EXPECT_EQ (modal->notes, (std::vector<int> { 48, 52, 55, 61 }));
    EXPECT_EQ (padNotes(), modal->notes);
    EXPECT_TRUE (processor.slotsCustom);
    EXPECT_EQ (drainQueue (processor), ons ({ 61 }));

    // The note must still sound after 200 ms and be released before 700 ms have passed.
    runMessageLoop (200);
    EXPECT_TRUE (drainQueue (processor).empty());
    runMessageLoop (500);
    EXPECT_EQ (drainQueue (processor), offs ({ 61 }));
    EXPECT_TRUE (modal->previewNotes.empty());
}

// Guards against a stale timer: the release scheduled for the first note must not cut the second
// one short.
TEST_F (ChordEditorTest, SecondAuditionSoundsItsFullLength)
{
    clickNote (61);
    runMessageLoop (300);
    clickNote (63);   // releases the first at once
    EXPECT_EQ (drainQueue (processor), (std::vector<Sent> { { 61, true, 0.75f }, { 61, false, 0.0f }, { 63, true, 0.75f } }));

    // Now 550 ms after the first click but only 250 ms after the second.
    runMessageLoop (250);   // past the first audition's release time
    EXPECT_TRUE (drainQueue (processor).empty());
    EXPECT_EQ (modal->previewNotes, (std::vector<int> { 63 }));

    runMessageLoop (450);
    EXPECT_EQ (drainQueue (processor), offs ({ 63 }));
}

// Pressing a key already in the chord takes the note out again.
TEST_F (ChordEditorTest, RemovingANoteSoundsNothing)
{
    clickNote (52);

    EXPECT_EQ (modal->notes, (std::vector<int> { 48, 55 }));
    EXPECT_EQ (padNotes(), modal->notes);
    EXPECT_TRUE (drainQueue (processor).empty());
}

TEST_F (ChordEditorTest, PressesInsideThePanelButOffTheKeysDoNothing)
{
    bool closed = false;
    modal->onClose = [&] { closed = true; };

    const auto kb = modal->keyboardBounds.toFloat();
    modal->mouseDown (pressAt (*modal, { 300.0f, 200.0f }));
    // Three pixels left of the keyboard at x 249, still inside the panel, which begins at 230.
    modal->mouseDown (pressAt (*modal, { kb.getX() - 3.0f, kb.getCentreY() }));

    EXPECT_FALSE (closed);
    EXPECT_EQ (modal->notes, (std::vector<int> { 48, 52, 55 }));
    // The flag would be set by any write to the pad, so false shows the pad was left alone.
    EXPECT_FALSE (processor.slotsCustom);
    EXPECT_TRUE (drainQueue (processor).empty());
}

// The root is the lowest note, and the old notes only decide between major and minor. Shape 1 adds
// 10 semitones to a minor chord and 11 to a major one; shape 2 replaces the third with 5
// semitones; shape 3 adds 14. A lone note counts as major, so 50 becomes 50, 54, 57, 64. Notes
// above 127 are left out.
TEST_F (ChordEditorTest, ShapesRebuildOnTheLowestNote)
{
    struct Case { std::vector<int> start; int shape; std::vector<int> expected; };
    const Case cases[] = {
        { { 48, 51, 55 }, 1, { 48, 51, 55, 58 } },          // minor seventh
        { { 48, 52, 55 }, 1, { 48, 52, 55, 59 } },          // major seventh
        { { 48, 51, 52, 55 }, 0, { 48, 52, 55 } },          // both thirds: counts as major
        { { 48, 63 }, 0, { 48, 51, 55 } },                  // minor third an octave up
        { { 48, 51, 55 }, 2, { 48, 53, 55 } },
        { { 48, 52, 55 }, 2, { 48, 53, 55 } },
        { { 48, 51 }, 3, { 48, 51, 55, 62 } },
        { { 50 }, 7, { 50, 54, 57, 64 } },                  // any larger shape is Add9
        { { 120, 124 }, 3, { 120, 124, 127 } },             // 134 does not exist
    };

    for (const auto& c : cases)
    {
        modal->notes = c.start;
        // Must be built before setQuality, which replaces previewNotes. It is empty for the first
        // case and holds the previous case's chord afterwards.
        auto expectedEvents = offs (modal->previewNotes);   // the last shape still sounds
        for (auto s : ons (c.expected))
            expectedEvents.push_back (s);

        modal->setQuality (c.shape);

        EXPECT_EQ (modal->notes, c.expected) << "shape " << c.shape;
        EXPECT_EQ (drainQueue (processor), expectedEvents);
        EXPECT_EQ (modal->previewNotes, c.expected);
    }

    EXPECT_EQ (padNotes(), (std::vector<int> { 120, 124, 127 }));

    modal->notes.clear();
    // Emptied by hand so that no release is due, and an event found below could only come from
    // setQuality itself.
    modal->previewNotes.clear();
    drainQueue (processor);
    modal->setQuality (0);
    EXPECT_TRUE (modal->notes.empty());
    EXPECT_TRUE (drainQueue (processor).empty());
}

TEST_F (ChordEditorTest, ChipsButtonsAndTransposition)
{
    // The position is local to the chip, not to the overlay.
    modal->qualityChips[1]->mouseDown (pressAt (*modal->qualityChips[1], { 5.0f, 5.0f }));
    EXPECT_EQ (modal->notes, (std::vector<int> { 48, 52, 55, 59 }));
    EXPECT_EQ (drainQueue (processor), ons ({ 48, 52, 55, 59 }));

    // A new chord first releases the one still sounding.
    modal->sharpButton.mouseDown (pressAt (modal->sharpButton, { 5.0f, 5.0f }));
    auto expected = offs ({ 48, 52, 55, 59 });
    for (auto s : ons ({ 49, 53, 56, 60 }))
        expected.push_back (s);
    EXPECT_EQ (drainQueue (processor), expected);
    EXPECT_EQ (padNotes(), (std::vector<int> { 49, 53, 56, 60 }));

    modal->flatButton.mouseDown (pressAt (modal->flatButton, { 5.0f, 5.0f }));
    EXPECT_EQ (padNotes(), (std::vector<int> { 48, 52, 55, 59 }));
    drainQueue (processor);

    // Hearing the same chord again still releases it first, so no note is started twice without an
    // off between.
    modal->hearButton.mouseDown (pressAt (modal->hearButton, { 5.0f, 5.0f }));
    expected = offs ({ 48, 52, 55, 59 });
    for (auto s : ons ({ 48, 52, 55, 59 }))
        expected.push_back (s);
    EXPECT_EQ (drainQueue (processor), expected);
}

// One note out of range blocks the whole move: 127 + 1 = 128 is no MIDI note, so 60 stays put as
// well and the intervals survive.
TEST_F (ChordEditorTest, TranspositionThatWouldLeaveTheMidiRangeChangesNothing)
{
    open (0, { 60, 127 });
    modal->transposeChord (1);
    EXPECT_EQ (modal->notes, (std::vector<int> { 60, 127 }));
    EXPECT_FALSE (processor.slotsCustom);
    EXPECT_TRUE (drainQueue (processor).empty());

    open (0, { 0, 12 });
    // The lower end works alike: 0 - 1 would be negative.
    modal->transposeChord (-1);
    EXPECT_EQ (modal->notes, (std::vector<int> { 0, 12 }));
    EXPECT_FALSE (processor.slotsCustom);

    // An empty chord still goes to the pad.
    modal->notes.clear();
    modal->transposeChord (1);
    EXPECT_TRUE (padNotes().empty());
    EXPECT_TRUE (processor.slotsCustom);
    EXPECT_TRUE (drainQueue (processor).empty());
}

TEST_F (ChordEditorTest, PressOutsideThePanelClosesAndReleasesTheAuditionAtOnce)
{
    clickNote (40);
    drainQueue (processor);

    int closes = 0;
    // Destroys the overlay from within its own mouseDown, so nothing there may touch the overlay
    // once onClose has been called.
    modal->onClose = [&] { ++closes; modal.reset(); };
    modal->mouseDown (pressAt (*modal, { 10.0f, 10.0f }));

    EXPECT_EQ (closes, 1);
    EXPECT_EQ (modal, nullptr);
    // The release comes with closing rather than from the timer; otherwise note 40 would hang once
    // its overlay is gone.
    EXPECT_EQ (drainQueue (processor), offs ({ 40 }));

    // The release scheduled before closing finds the overlay gone.
    runMessageLoop (600);
    EXPECT_TRUE (drainQueue (processor).empty());
}

TEST_F (ChordEditorTest, CloseButtonCallsOnCloseAndEmptyCallbackIsSkipped)
{
    // onClose is not set yet, and calling an empty std::function throws, so both ways of closing
    // have to test it first.
    modal->closeButton.mouseDown (pressAt (modal->closeButton, { 5.0f, 5.0f }));
    modal->mouseDown (pressAt (*modal, { 10.0f, 10.0f }));

    int closes = 0;
    modal->onClose = [&] { ++closes; };
    modal->closeButton.mouseDown (pressAt (modal->closeButton, { 5.0f, 5.0f }));
    EXPECT_EQ (closes, 1);
}

TEST_F (ChordEditorTest, SelectedKeysArePaintedInThePadColour)
{
    // The chord has white keys and one black key, 61, so both kinds are checked.
    open (6, { 48, 52, 55, 61 });

    const auto image = wtest::paintOf (*modal);

    auto colourAt = [&] (juce::Point<float> p) { return image.getPixelAt ((int) p.x, (int) p.y); };
    // Samples a white key at 70 percent of its height, below the black keys, which end at 60
    // percent.
    auto lowerWhite = [&] (int note) { auto r = modal->getKeyBounds (note); return juce::Point<float> (r.getCentreX(), r.getY() + 0.7f * r.getHeight()); };

    const auto pad = Palette::padColours[6];
    EXPECT_EQ (colourAt (lowerWhite (52)), pad);
    // Key 53 is not in the chord and shows the plain white key colour; 63 below does the same for
    // black keys.
    EXPECT_EQ (colourAt (lowerWhite (53)), juce::Colour (0xff2a2b38));
    EXPECT_EQ (colourAt (modal->getKeyBounds (61).getCentre()), pad);
    EXPECT_EQ (colourAt (modal->getKeyBounds (63).getCentre()), juce::Colour (0xff101018));

    wtest::dumpPng (image, "chord-editor");
}
