/*
 * Drives the take chip and the MIDI drag chip with synthetic mouse events and checks which
 * gestures count as a click, ask for a file or start a system drag. CountingProvider counts the
 * file requests, and FakeDragSystem takes the place of the operating system's drag, so a test can
 * refuse a drag or report its end when it chooses. The fixture's click handler flips the recording
 * flag that the chip reads back, which closes the loop between gesture and state. Painting is
 * checked on single pixels of an offscreen image.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "editor/look/Palette.h"
#include "editor/widgets/DragMidiChip.h"
#include "editor/widgets/TakeChip.h"
#include "tests/editor/WidgetTestSupport.h"

#include <memory>

using namespace wtest;

namespace
{
    // A take chip wired like the editor's: the "processor" is three plain values.
    struct TakeChipFixture : public ::testing::Test
    {
        TakeChipFixture()
        {
            chip.setBounds (0, 0, 128, 34);
            // The chip only reports the click; the flag changes here, so two clicks start and stop
            // a take.
            chip.onClick = [this] { ++clicks; recording = ! recording; };
            chip.isRecording = [this] { return recording; };
            chip.eventCount = [this] { return events; };
            chip.isFull = [this] { return events > 65535; };
            file.file = tempFile.getFile();
            // TemporaryFile only picks a name, so the file has to be written before the provider
            // can offer one that exists.
            tempFile.getFile().replaceWithText ("MThd");
            chip.fileProvider = file.make();
            chip.refreshState();
        }

        // One whole press, move and release along x, starting at 40. The distance is measured from
        // the press point, so 6 means a drag event at x 46; 0 still sends a drag event, but
        // without movement.
        void gesture (float distance)
        {
            chip.mouseDown (pressAt (chip, 40, 17));
            chip.mouseDrag (mouseAt (chip, { 40.0f + distance, 17.0f }, { 40.0f, 17.0f }));
            chip.mouseUp (mouseAt (chip, { 40.0f + distance, 17.0f }, { 40.0f, 17.0f }));
        }

        TakeChip chip;
        bool recording = false;
        int events = 0;
        int clicks = 0;
        juce::TemporaryFile tempFile { ".mid" };
        CountingProvider file;
        FakeDragSystem drags;
    };
}

TEST_F (TakeChipFixture, FivePixelsIsAClickSixPixelsIsADrag)
{
    events = 12;
    gesture (5.0f);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (file.calls, 0);

    // The click above switched recording on, and a move made while recording would end as another
    // click.
    recording = false;
    gesture (6.0f);
    EXPECT_EQ (clicks, 1);  // the drag cancelled the click
    EXPECT_EQ (file.calls, 1);
    ASSERT_EQ (drags.started.size(), 1u);
    EXPECT_EQ (drags.started[0], juce::StringArray (file.file.getFullPathName()));
}

// 80 pixels is far past the six-pixel threshold, so only the recording state can keep this from
// becoming a drag. The click then stops the take through the fixture's handler.
TEST_F (TakeChipFixture, WhileRecordingAnyMoveEndsInAClickWithoutAskingForAFile)
{
    recording = true;
    gesture (80.0f);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (recording);
    EXPECT_EQ (file.calls, 0);
    EXPECT_TRUE (drags.started.empty());
}

TEST_F (TakeChipFixture, MissingFileStartsNothingAndIsAskedForOncePerPress)
{
    // Still counts the requests but returns an empty File. The event count stays 0 here, and the
    // provider is asked all the same.
    chip.fileProvider = [this] { ++file.calls; return juce::File(); };
    for (int press = 1; press <= 2; ++press)
    {
        chip.mouseDown (pressAt (chip, 40, 17));
        // These moves lie 6, 10 and 20 pixels from the press, all past the threshold, yet only the
        // first may ask for the file.
        for (float x : { 46.0f, 50.0f, 60.0f })
            chip.mouseDrag (mouseAt (chip, { x, 17.0f }, { 40.0f, 17.0f }));
        chip.mouseUp (mouseAt (chip, { 60.0f, 17.0f }, { 40.0f, 17.0f }));
        // The second press asks once more, so a failed attempt is remembered only until the next
        // mouseDown.
        EXPECT_EQ (file.calls, press);
    }

    EXPECT_TRUE (drags.started.empty());
    EXPECT_FALSE (chip.dragging);
    EXPECT_EQ (clicks, 0);  // still drag gestures, not clicks
}

TEST_F (TakeChipFixture, RefusedDragLeavesTheChipClickable)
{
    events = 3;
    drags.accept = false;
    chip.mouseDown (pressAt (chip, 40, 17));
    for (float x : { 50.0f, 60.0f, 70.0f })
        chip.mouseDrag (mouseAt (chip, { x, 17.0f }, { 40.0f, 17.0f }));
    EXPECT_FALSE (chip.dragging);
    EXPECT_EQ (file.calls, 1);
    // The fake records the attempt even though it refuses it, so 1 means the two later moves did
    // not try again.
    EXPECT_EQ (drags.started.size(), 1u);
    chip.mouseUp (mouseAt (chip, { 70.0f, 17.0f }, { 40.0f, 17.0f }));
    // The release after a refused drag must not fall back to a click, or a failed drag would start
    // a take.
    EXPECT_EQ (clicks, 0);

    gesture (0.0f);  // starts a take
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (recording);
    gesture (0.0f);  // and stops it
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (recording);
}

// The chip is idle after the fixture's refreshState. A click has to update the timer by itself,
// because the test makes no further refreshState call.
TEST_F (TakeChipFixture, TimerRunsOnlyWhileRecording)
{
    EXPECT_FALSE (chip.isTimerRunning());
    gesture (0.0f);  // starts recording
    EXPECT_TRUE (chip.isTimerRunning());
    EXPECT_EQ (chip.getTimerInterval(), 250);
    gesture (0.0f);  // stops it
    EXPECT_FALSE (chip.isTimerRunning());
}

TEST_F (TakeChipFixture, DragTintsUntilTheSystemReportsItsEnd)
{
    events = 3;
    chip.mouseDown (pressAt (chip, 40, 17));
    chip.mouseDrag (mouseAt (chip, { 50, 17 }, { 40, 17 }));
    chip.mouseDrag (mouseAt (chip, { 70, 17 }, { 40, 17 }));
    EXPECT_TRUE (chip.dragging);
    // Two moves past the threshold start one drag, not two.
    EXPECT_EQ (drags.started.size(), 1u);

    // The same pixel is read during and after the drag. Only its opacity is compared, so the test
    // does not depend on the exact tint colour.
    const auto tinted = paintOf (chip).getPixelAt (110, 27);
    drags.finishLast();
    EXPECT_FALSE (chip.dragging);
    const auto plain = paintOf (chip).getPixelAt (110, 27);
    EXPECT_GT (tinted.getAlpha(), plain.getAlpha());

    // The button comes up after the system has already ended the drag, and that release is no
    // click either.
    chip.mouseUp (mouseAt (chip, { 70, 17 }, { 40, 17 }));
    EXPECT_EQ (clicks, 0);
}

// While recording, a full take hides the count. When idle, only the count matters: full with 0
// events still reads REC TAKE, and a single event is enough for DRAG TAKE.
TEST (TakeChipText, FollowsRecordingFullAndCount)
{
    struct Case { bool rec, full; int count; const char* text; };
    const Case cases[] {
        { false, false, 0, "REC TAKE" },
        { false, true, 0, "REC TAKE" },
        { false, false, 1, "DRAG TAKE" },
        { false, true, 65536, "DRAG TAKE" },
        { true, true, 65536, "TAKE FULL" },
        { true, false, 42, "REC 42" },
        { true, false, 0, "REC 0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TakeChip::textFor (c.rec, c.full, c.count), juce::String (c.text));
}

TEST (TakeChipPaint, EmptyCallbacksPaintTheIdleChipInGold)
{
    TakeChip chip;
    chip.setBounds (0, 0, 128, 34);
    chip.refreshState();  // no queries set: not recording
    EXPECT_FALSE (chip.isTimerRunning());

    const auto idle = paintOf (chip);
    dumpPng (idle, "take-idle");
    const auto dot = idle.getPixelAt (18, 17);
    // Alpha is forced to 255 on the sampled pixel so that only its colour is compared, whatever
    // its opacity.
    EXPECT_EQ (dot.withAlpha ((juce::uint8) 255), Palette::gold);

    bool rec = true;
    // No refreshState follows, so the second picture can only be right if painting asks the
    // callbacks itself.
    chip.isRecording = [&] { return rec; };
    chip.eventCount = [] { return 42; };
    const auto recording = paintOf (chip);
    dumpPng (recording, "take-recording");
    EXPECT_EQ (recording.getPixelAt (15, 14).withAlpha ((juce::uint8) 255), Palette::lavender);  // square corner
}

// Only the sanitizer build sees a closure that touches its deleted chip; the chip that
// stays shows the closures do their work.
TEST (ChipDragEnd, ClosureOutlivingItsChipDoesNothing)
{
    FakeDragSystem drags;
    juce::TemporaryFile temp (".mid");
    temp.getFile().replaceWithText ("MThd");
    const auto path = temp.getFile();

    auto take = std::make_unique<TakeChip>();
    take->setBounds (0, 0, 128, 34);
    take->fileProvider = [path] { return path; };
    take->mouseDown (pressAt (*take, 40, 17));
    take->mouseDrag (mouseAt (*take, { 60, 17 }, { 40, 17 }));

    auto midi = std::make_unique<DragMidiChip>();
    midi->setBounds (0, 0, 128, 34);
    midi->fileProvider = [path] { return path; };
    // This chip needs no mouseDown first; the drag event carries its own press position.
    midi->mouseDrag (mouseAt (*midi, { 60, 17 }, { 40, 17 }));

    auto stays = std::make_unique<DragMidiChip>();
    stays->setBounds (0, 0, 128, 34);
    stays->fileProvider = [path] { return path; };
    stays->mouseDrag (mouseAt (*stays, { 60, 17 }, { 40, 17 }));

    ASSERT_EQ (drags.endings.size(), 3u);
    // All three drags must be under way before two chips are deleted, otherwise the endings below
    // would prove nothing.
    ASSERT_TRUE (take->dragging && midi->dragging && stays->dragging);

    // The order is the point of the test: the chips go first, then their end reports arrive.
    take.reset();
    midi.reset();
    for (auto& ending : drags.endings)
        ending();

    EXPECT_FALSE (stays->dragging);
}

//==============================================================================
TEST (DragMidiChipTest, ClickDoesNothingAndSixPixelDragWithAFileStartsTheDrag)
{
    FakeDragSystem drags;
    juce::TemporaryFile temp (".mid");
    temp.getFile().replaceWithText ("MThd");
    CountingProvider file;
    file.file = temp.getFile();

    DragMidiChip chip;
    chip.setBounds (0, 0, 128, 34);
    chip.fileProvider = file.make();

    chip.mouseDown (pressAt (chip, 40, 17));
    chip.mouseUp (pressAt (chip, 40, 17));
    // Five pixels, one short of the threshold.
    chip.mouseDrag (mouseAt (chip, { 45, 17 }, { 40, 17 }));
    EXPECT_EQ (file.calls, 0);
    EXPECT_FALSE (chip.dragging);

    // Six pixels straight down: the distance counts in any direction, not just along x.
    chip.mouseDrag (mouseAt (chip, { 40, 23 }, { 40, 17 }));
    EXPECT_TRUE (chip.dragging);
    ASSERT_EQ (drags.started.size(), 1u);
    EXPECT_EQ (drags.sources[0], &chip);

    chip.mouseDrag (mouseAt (chip, { 40, 30 }, { 40, 17 }));
    EXPECT_EQ (drags.started.size(), 1u);

    chip.mouseUp (mouseAt (chip, { 40, 30 }, { 40, 17 }));  // released before the system's report
    EXPECT_FALSE (chip.dragging);
    // The late report finds the drag already ended by mouseUp and must leave it so.
    drags.finishLast();
    EXPECT_FALSE (chip.dragging);

    // A refused drag is not retried, and so not exported again, until the next press.
    drags.accept = false;
    chip.mouseDown (pressAt (chip, 40, 17));
    for (float y : { 23.0f, 30.0f, 40.0f })
        chip.mouseDrag (mouseAt (chip, { 40, y }, { 40, 17 }));
    // One request from the accepted drag and one from the refused press, although that press moved
    // three times.
    EXPECT_EQ (file.calls, 2);
    EXPECT_EQ (drags.started.size(), 2u);
    chip.mouseUp (mouseAt (chip, { 40, 40 }, { 40, 17 }));
    EXPECT_FALSE (chip.dragging);

    dumpPng (paintOf (chip), "drag-midi");
}
