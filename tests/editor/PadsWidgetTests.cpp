/*
 * Tests the pad widgets on their own, with no editor or processor behind them. Hand-made mouse
 * events go straight into the handlers, and counting callbacks show how often a press, release or
 * edit was reported. For file drags, a fake drag system records each start and keeps its end
 * callback, so a test decides when, or whether, the drag finishes. The central rule is that one
 * press yields one release, whichever of mouse-up and drag end comes first. Painting is checked by
 * comparing pixels.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "editor/look/Palette.h"
#include "editor/widgets/TwPad.h"
#include "tests/editor/WidgetTestSupport.h"

#include <memory>

using namespace wtest;

namespace
{
    // The corner cases below are written relative to this width, so with 120 the edit corner
    // starts at column 76.
    constexpr int padW = 120, padH = 180;

    // The topmost row in which a bright, nearly white pixel appears inside the columns.
    int firstCreamRow (const juce::Image& image, int x0, int x1)
    {
        // Scanning row by row makes the first hit the topmost one. Column x1 itself is not
        // searched.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 190)
                    return y;
            }
        // No bright pixel found; callers have to rule this value out before subtracting rows.
        return -1;
    }
}

// Holds one pad with counters on its callbacks. The file provider is left unset, so each drag test
// chooses its own.
class TwPadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pad.setBounds (0, 0, padW, padH);
        pad.onPress = [this] { ++presses; };
        pad.onRelease = [this] { ++releases; };
        pad.onEdit = [this] { ++edits; };
        file.file = tempFile.getFile();
        // The file has to exist on disk, because a pad starts no drag for a path without a file.
        tempFile.getFile().replaceWithText ("MThd");
    }

    // The distance is measured from the press at (40, 90), not from the previous move: dragBy (7)
    // followed by dragBy (8) is a drag of 8 pixels in total, not 15.
    void dragBy (float distance)
    {
        pad.mouseDrag (mouseAt (pad, { 40.0f + distance, 90.0f }, { 40.0f, 90.0f }));
    }

    TwPad pad;
    int presses = 0, releases = 0, edits = 0;
    juce::TemporaryFile tempFile { ".mid" };
    CountingProvider file;
    FakeDragSystem drags;
};

TEST_F (TwPadTest, EditCornerRightClickAndPressesSplitAsDocumented)
{
    struct Case { float x, y; bool editable; bool rightButton; bool withEdit; bool expectEdit; };
    // With a width of 120, the corner covers columns 76 to 117: 120 - 44 = 76 is in and 75 is out,
    // 120 - 3 = 117 is in and 118 is out.
    const Case cases[] {
        { padW - 44.0f, 4.0f,  true,  false, true,  true  },  // corner's first pixel
        { padW - 45.0f, 4.0f,  true,  false, true,  false },  // just left of it
        { padW - 2.0f,  10.0f, true,  false, true,  false },  // just right of it
        { padW - 3.0f,  25.0f, true,  false, true,  true  },  // corner's last pixel
        { padW - 44.0f, 4.0f,  false, false, true,  false },  // corner hidden
        { 40.0f,        90.0f, false, true,  true,  true  },  // right-click edits even when not editable
        { padW - 44.0f, 4.0f,  true,  false, false, false },  // no edit callback: an ordinary press
        { 40.0f,        90.0f, true,  true,  false, false },
    };

    for (const auto& c : cases)
    {
        // A new pad for each case, so that no pressed state or callback carries over from the one
        // before.
        TwPad p;
        p.setBounds (0, 0, padW, padH);
        int pressCount = 0, editCount = 0;
        p.onPress = [&] { ++pressCount; };
        if (c.withEdit)
            p.onEdit = [&] { ++editCount; };
        p.setEditable (c.editable);

        p.mouseDown (pressAt (p, c.x, c.y, c.rightButton ? juce::ModifierKeys::rightButtonModifier
                                                         : juce::ModifierKeys::leftButtonModifier));

        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y) + (c.rightButton ? " right" : ""));
        EXPECT_EQ (editCount, c.expectEdit ? 1 : 0);
        EXPECT_EQ (pressCount, c.expectEdit ? 0 : 1);
        // An edit click must not leave the pad pressed, or its mouse-up would report a release for
        // a chord that was not started.
        EXPECT_EQ (p.pressed, ! c.expectEdit);
    }
}

TEST_F (TwPadTest, DragAsksProviderFromEightPixelsAndEmptyFileKeepsThePress)
{
    // Counts the call but hands back an empty File, which is how a provider says it has nothing to
    // drag.
    pad.fileProvider = [this] { ++file.calls; return juce::File(); };
    pad.mouseDown (pressAt (pad, 40, 90));

    dragBy (7.0f);
    EXPECT_EQ (file.calls, 0);

    dragBy (8.0f);
    dragBy (12.0f);
    EXPECT_EQ (file.calls, 1);  // one ask per press: providers export on every call
    EXPECT_TRUE (drags.started.empty());
    EXPECT_TRUE (pad.pressed);
    EXPECT_EQ (releases, 0);

    // Since no drag took over, the ordinary mouse-up still has to end the chord.
    pad.mouseUp (mouseAt (pad, { 52, 90 }, { 40, 90 }));
    EXPECT_EQ (releases, 1);
    EXPECT_FALSE (pad.pressed);
}

TEST_F (TwPadTest, MissingFileStartsNoDrag)
{
    // Here the provider does return a path, but nothing exists there. The pad asks once and then
    // leaves the drag system alone.
    file.file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-chord.mid");
    pad.fileProvider = file.make();
    pad.mouseDown (pressAt (pad, 40, 90));
    dragBy (20.0f);

    EXPECT_EQ (file.calls, 1);
    EXPECT_TRUE (drags.started.empty());
    EXPECT_FALSE (pad.dragging);
}

TEST_F (TwPadTest, CompletedDragReleasesTheChordOnceEvenWithoutMouseUp)
{
    pad.fileProvider = file.make();
    pad.mouseDown (pressAt (pad, 40, 90));
    dragBy (8.0f);

    // Must stop the test on failure, as the next lines index the first entry.
    ASSERT_EQ (drags.started.size(), 1u);
    EXPECT_EQ (drags.started[0], juce::StringArray (file.file.getFullPathName()));
    EXPECT_EQ (drags.sources[0], &pad);
    EXPECT_TRUE (pad.dragging);
    EXPECT_TRUE (pad.pressed);  // the chord goes on sounding during the drag

    dragBy (30.0f);
    EXPECT_EQ (drags.started.size(), 1u);  // one drag per gesture

    // Runs the stored end callback. It has to release the chord itself, because a system drag can
    // swallow the mouse-up.
    drags.finishLast();
    EXPECT_FALSE (pad.dragging);
    EXPECT_FALSE (pad.pressed);
    EXPECT_EQ (releases, 1);

    // A mouse-up that does arrive late finds the pad no longer pressed and must not release again.
    pad.mouseUp (mouseAt (pad, { 70, 90 }, { 40, 90 }));
    EXPECT_EQ (releases, 1);
}

TEST_F (TwPadTest, MouseUpBeforeDragEndsReleasesOnce)
{
    pad.fileProvider = file.make();
    pad.mouseDown (pressAt (pad, 40, 90));
    dragBy (9.0f);
    pad.mouseUp (mouseAt (pad, { 49, 90 }, { 40, 90 }));
    // The reverse order of the test above: the mouse-up has already released, so the drag's end
    // must add nothing.
    drags.finishLast();
    EXPECT_EQ (releases, 1);
}

TEST_F (TwPadTest, RefusedDragDoesNotAskForANewFileOnEveryMove)
{
    pad.fileProvider = file.make();
    // The fake still records a refused attempt, which is why started holds one entry below
    // although no drag is running.
    drags.accept = false;
    pad.mouseDown (pressAt (pad, 40, 90));
    // Twenty moves from 9 to 28 pixels, all beyond the threshold, so each of them could have asked
    // again.
    for (int i = 0; i < 20; ++i)
        dragBy (9.0f + (float) i);

    EXPECT_EQ (file.calls, 1);
    EXPECT_EQ (drags.started.size(), 1u);
    EXPECT_FALSE (pad.dragging);
    EXPECT_TRUE (pad.pressed);  // the chord sounds on until the release

    pad.mouseUp (mouseAt (pad, { 60, 90 }, { 40, 90 }));
    EXPECT_EQ (releases, 1);

    // The next press may try again.
    drags.accept = true;
    pad.mouseDown (pressAt (pad, 40, 90));
    dragBy (9.0f);
    // The count rises from 1 to 2: a new press clears the mark that the provider was already
    // asked.
    EXPECT_EQ (file.calls, 2);
    EXPECT_TRUE (pad.dragging);
}

// A closure that reached the deleted pad would read freed memory (the sanitizer build stops
// there) and report a release of a pad that no longer exists.
TEST_F (TwPadTest, DragEndAfterThePadIsGoneDoesNothing)
{
    // Lives outside the pad, so it can still be read after the pad is destroyed.
    int doomedReleases = 0;
    auto doomed = std::make_unique<TwPad>();
    doomed->setBounds (0, 0, padW, padH);
    doomed->onRelease = [&] { ++doomedReleases; };
    doomed->fileProvider = file.make();
    doomed->mouseDown (pressAt (*doomed, 40, 90));
    // Twenty pixels is past the threshold, so this starts a drag whose end callback outlives the
    // pad.
    doomed->mouseDrag (mouseAt (*doomed, { 60, 90 }, { 40, 90 }));
    ASSERT_EQ (drags.endings.size(), 1u);
    ASSERT_TRUE (doomed->pressed);

    // The pad has to go before the ending runs; that order is the case under test.
    doomed.reset();
    drags.endings[0]();

    EXPECT_EQ (doomedReleases, 0);
}

TEST_F (TwPadTest, SettersRepaintOnlyOnChange)
{
    auto& repaints = RepaintCounter::attachTo (pad);
    pad.setContent ("03", "Am", "vi", "A C E", Palette::lavender);
    // take() returns the count and resets it, so this discards the repaints of the first
    // setContent.
    repaints.take();

    pad.setContent ("03", "Am", "vi", "A C E", Palette::lavender);
    pad.setHeld (false);
    pad.setEditable (false);
    EXPECT_EQ (repaints.take(), 0);

    // Only the colour differs from the last call, which is enough to need one repaint.
    pad.setContent ("03", "Am", "vi", "A C E", Palette::gold);
    EXPECT_EQ (repaints.take(), 1);
    pad.setHeld (true);
    EXPECT_EQ (repaints.take(), 1);
    pad.setEditable (true);
    EXPECT_EQ (repaints.take(), 1);

    pad.mouseDown (pressAt (pad, 40, 90));  // the held flag shows the press, not the click
    EXPECT_EQ (repaints.take(), 0);
}

TEST (TwPadNumber, OutlineSeedComesFromLeadingDigits)
{
    struct Case { const char* text; int value; };
    // Digits are read up to the first other character: "12b" gives 12, while "x1" starts with a
    // letter and gives 0. A leading zero makes no difference.
    for (auto c : { Case { "07", 7 }, Case { "", 0 }, Case { "03", 3 }, Case { "12b", 12 }, Case { "x1", 0 } })
    {
        TwPad p;
        p.setContent (c.text, {}, {}, {}, Palette::gold);
        EXPECT_EQ (p.getNumberValue(), c.value) << c.text;
    }
}

TEST (TwPadPaint, HeldPadLiftsItsTextsByThreePixelsAndPadsWobbleByNumber)
{
    auto make = [] (const char* number, bool held)
    {
        auto p = std::make_unique<TwPad>();
        p->setBounds (0, 0, padW, padH);
        p->setContent (number, "C", "I", "C E G", Palette::padColours[0]);
        p->setHeld (held);
        return p;
    };

    auto idle = make ("01", false), held = make ("01", true);
    const auto idleImage = paintOf (*idle), heldImage = paintOf (*held);

    // Columns 20 to 99 leave out the pad's side edges, so the outline there cannot count as text.
    const auto idleNameTop = firstCreamRow (idleImage, 20, padW - 20);
    const auto heldNameTop = firstCreamRow (heldImage, 20, padW - 20);
    // Makes sure a row was found, and one low enough on the pad; the -1 for "nothing found" fails
    // here as well.
    ASSERT_GT (idleNameTop, 40);
    // Rows grow downwards, so a lifted name has the smaller row and the difference is positive.
    EXPECT_EQ (idleNameTop - heldNameTop, 3);

    // Same number, same outline; another number, another outline.
    const auto again = paintOf (*make ("01", false));
    const auto other = paintOf (*make ("02", false));
    // Each comparison adds 0 or 1, so these end up as numbers of differing pixels.
    int sameDiff = 0, otherDiff = 0;
    for (int y = 0; y < padH; ++y)
        for (int x = 0; x < padW; ++x)
        {
            sameDiff += again.getPixelAt (x, y) != idleImage.getPixelAt (x, y);
            // Rows 0 to 30 are skipped because the printed numbers differ there anyway; what
            // remains must come from the outline.
            otherDiff += other.getPixelAt (x, y) != idleImage.getPixelAt (x, y) && y > 30;  // below the number
        }
    EXPECT_EQ (sameDiff, 0);
    EXPECT_GT (otherDiff, 20);

    held->setEditable (true);
    dumpPng (paintOf (*held), "pad-held");
}

TEST (MiniPadTest, PressAndReleaseReportOnceAndStrayReleaseIsIgnored)
{
    MiniPad mini;
    mini.setBounds (0, 0, 80, 34);
    int presses = 0, releases = 0;
    mini.onPress = [&] { ++presses; };
    mini.onRelease = [&] { ++releases; };

    // Nothing was pressed yet, so this release has no chord to end.
    mini.mouseUp (pressAt (mini, 10, 10));
    EXPECT_EQ (releases, 0);

    mini.mouseDown (pressAt (mini, 10, 10));
    EXPECT_TRUE (mini.pressed);
    mini.mouseUp (pressAt (mini, 10, 10));
    // The first mouse-up already cleared the pressed flag, so this second one is a stray.
    mini.mouseUp (pressAt (mini, 10, 10));
    EXPECT_EQ (presses, 1);
    EXPECT_EQ (releases, 1);
    EXPECT_FALSE (mini.pressed);
}

TEST (MiniPadTest, ActiveFillTakesThePadColourAndSettersRepaintOnChange)
{
    MiniPad mini;
    mini.setBounds (0, 0, 80, 34);
    auto& repaints = RepaintCounter::attachTo (mini);
    mini.setContent ("Dm", Palette::padColours[1]);
    repaints.take();
    mini.setContent ("Dm", Palette::padColours[1]);
    mini.setHeld (false);
    EXPECT_EQ (repaints.take(), 0);

    // The same point is sampled idle and held, so the difference between the two is the fill.
    const auto idle = paintOf (mini).getPixelAt (6, 28);
    mini.setHeld (true);
    EXPECT_EQ (repaints.take(), 1);
    const auto lit = paintOf (mini).getPixelAt (6, 28);

    EXPECT_LT (idle.getFloatAlpha(), 0.1f);
    // The tolerance leaves room for 8-bit alpha, where 0.22 is about 56 of 255.
    EXPECT_NEAR (lit.getFloatAlpha(), 0.22f, 0.02f);
    EXPECT_GT (lit.getRed(), lit.getBlue());  // gold, not cream
}
