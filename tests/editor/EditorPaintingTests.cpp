/*
 * Compares what the editor shows on screen, built from cached layers and partial repaints, with
 * the same window drawn entirely anew, and measures where toasts, captions and the melody line put
 * their ink. Most tests keep a Screen, change the editor through its callbacks, run a tick or an
 * animation frame, and call show(), so a change without a repaint request leaves stale pixels and
 * fails. paintAfresh() supplies the reference with caching switched off for that one paint. Text
 * is found by colour, and positions given in canvas units go through canvasToWindow() so that one
 * test can run at several window sizes.
 */
#include "EditorFixture.h"
#include "WidgetTestSupport.h"

#include "editor/look/Fonts.h"
#include "editor/look/LabelText.h"
#include "editor/look/LayerCache.h"
#include "editor/look/Palette.h"
#include "theory/Scales.h"

#include <cmath>

namespace
{
    // Every layer drawn straight into the target, as if nothing were cached.
    juce::Image paintAfresh (juce::Component& c)
    {
        // The switch is global and not tied to the component, so it has to go back off before
        // returning; otherwise later paints would bypass the caches and the comparisons would
        // prove nothing.
        LayerCache::setDrawingAfresh (true);
        auto image = wtest::paintOf (c);
        LayerCache::setDrawingAfresh (false);
        return image;
    }

    // The window as a screen keeps it: only what was asked to repaint is drawn again.
    struct Screen
    {
        // Buffering makes JUCE keep the window's picture and redraw the invalidated parts. The
        // window must be visible for this, since JUCE drops repaint requests of a hidden component
        // and the buffer would never be marked stale.
        explicit Screen (juce::Component& c) : window (c)
        {
            window.setVisible (true);
            window.setBufferedToImage (true);
        }

        // Brings the buffer up to date and copies it out. The first call draws everything; later
        // ones draw what was invalidated since the previous call, so the moments at which a test
        // calls show() are part of what it checks.
        juce::Image show()
        {
            juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            juce::Graphics g (image);
            window.getCachedComponentImage()->paint (g);
            return image;
        }

        // Not owned, and still buffered once the Screen is gone. A test that goes on with the same
        // editor calls setBufferedToImage (false), or the next Screen would carry on with the old
        // picture.
        juce::Component& window;
    };

    // The first differing pixel, how many differ and by how much at most, for the failure message.
    juce::String firstDifference (const juce::Image& a, const juce::Image& b)
    {
        juce::String first, worst;
        int count = 0, most = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y); pa != pb)
                {
                    // Set once, at the first difference in reading order, while the worst pixel
                    // below is replaced whenever a larger distance turns up. The loops run over
                    // the size of a, so both images are expected to have equal bounds.
                    if (first.isEmpty())
                        first = juce::String (x) + "," + juce::String (y) + ": " + pa.toString() + " vs " + pb.toString();
                    ++count;
                    if ((int) wtest::colourDistance (pa, pb) > most)
                    {
                        most = (int) wtest::colourDistance (pa, pb);
                        worst = juce::String (x) + "," + juce::String (y) + ": " + pa.toString() + " vs " + pb.toString();
                    }
                }
        return first + " (" + juce::String (count) + " pixels, largest distance " + juce::String (most) + " at " + worst + ")";
    }

    // Every channel of every pixel within three levels of 255.
    bool alike (const juce::Image& a, const juce::Image& b)
    {
        // The limit applies to each channel by itself: 120 against 123 passes, 120 against 124
        // fails, however many pixels differ by three or less.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
                if (std::abs (pa.getRed() - pb.getRed()) > 3 || std::abs (pa.getGreen() - pb.getGreen()) > 3
                    || std::abs (pa.getBlue() - pb.getBlue()) > 3 || std::abs (pa.getAlpha() - pb.getAlpha()) > 3)
                    return false;
            }
        return true;
    }

    void expectSame (const juce::Image& shown, const juce::Image& fresh, const juce::String& what)
    {
        // Different sizes would leave part of one image uncompared. A failing ASSERT leaves this
        // helper alone; the calling test carries on with its next step.
        ASSERT_EQ (shown.getBounds(), fresh.getBounds()) << what;
        // Gradients drawn into a cached copy round a level or two differently from one drawn in place.
        EXPECT_TRUE (alike (shown, fresh)) << what << " first difference at " << firstDifference (shown, fresh);
    }

    int countGold (const juce::Image& image, juce::Rectangle<int> area) { return wtest::countNear (image, area, Palette::gold, 60.0f); }

    // In window pixels and not converted, so it fits the tests that stay at the default width of
    // 1000, where one canvas unit is one pixel.
    const juce::Rectangle<int> orbitStatusArea (570, 140, 400, 14);

    // The window as it shows within `area` alone (children included), for paints of one row.
    juce::Image paintWithin (juce::Component& c, juce::Rectangle<int> area)
    {
        // The image has the size of the whole window although just the area is drawn, so pixel
        // positions stay window coordinates and the same rectangle can be used to search it.
        // Outside the area it remains transparent.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        c.paintEntireComponent (g, true);
        return image;
    }

    // The status line's ink (gold or pink) against the melody line's grey, even where faint.
    bool isStatusInk (juce::Colour c) { return c.getRed() - c.getBlue() > 50; }
    // Accepts a colour that is bright enough and nearly neutral: 120, 118, 125 passes, with a
    // maximum of 125, a red to blue gap of 5 and green above 96. The limit of 25 here and that of
    // 50 for status ink mean that no pixel can count as both.
    bool isMelodyInk (juce::Colour c)
    {
        return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) > 80 && std::abs (c.getRed() - c.getBlue()) < 25
               && c.getGreen() > 0.8f * (float) c.getRed();
    }

    // The columns that the two lines of a text row cover.
    struct RowInk
    {
        // Half-open column ranges that stay empty until a first pixel is found, so the pixel
        // counts have to be checked before the ends are compared.
        juce::Range<int> melody, status;
        int melodyPixels = 0, statusPixels = 0;
    };

    RowInk inkOf (const juce::Image& image, juce::Rectangle<int> row)
    {
        RowInk ink;
        // An empty range needs its own case, because a union with the default range would stretch
        // from column 0: ink at column 50 would give 0 to 51 instead of 50 to 51.
        const auto widen = [] (juce::Range<int>& r, int x) { r = r.isEmpty() ? juce::Range<int> (x, x + 1) : r.getUnionWith (juce::Range<int> (x, x + 1)); };
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX(); x < row.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (isStatusInk (c))
                {
                    widen (ink.status, x);
                    ++ink.statusPixels;
                }
                else if (isMelodyInk (c))
                {
                    widen (ink.melody, x);
                    ++ink.melodyPixels;
                }
            }
        return ink;
    }

    // These two fonts measure how wide a text should be, and the ink found in the row is compared
    // with that. They have to match the fonts the row is drawn with; the kerning adds 1.8 units
    // per character here and 0.9 for the status line.
    juce::Font melodyFont() { return getMonoFont (10.0f, false).withExtraKerningFactor (0.18f); }
    juce::Font statusFont() { return getMonoFont (9.0f, false).withExtraKerningFactor (0.10f); }

    // Looks a scale up by its label so that the tests do not depend on its position in the table.
    // An unknown label gives -1, which is no valid parameter value.
    int scaleNamed (const char* name)
    {
        for (int i = 0; i < numScaleDefinitions; ++i)
            if (getScaleChipLabel (i) == name)
                return i;
        return -1;
    }

    const juce::String reportedFileName ("My progression from the Tuesday session - final mix v3.mid");
    // 3 * 60 + 11 = 191 characters: far more than a row has space for, yet below the 255 that
    // common file systems allow, so that a file of this name can really be written.
    const juce::String hugeFileName (juce::String::repeatedString ("Late night rehearsal, second room, everyone playing at once ", 3) + "take 12.mid");
}

class EditorPaintingTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }

    // A chord on pad 2 with a few rings alive, and on ORBIT a selected, flashing, hovered-over set of planets.
    void liven()
    {
        // Notes, size and pad index are stored before the tick, which is what carries them from
        // the processor to the editor. The readout frames after it then have a chord to animate.
        processor->lastChordNotes[0].store (62);
        processor->lastChordNotes[1].store (65);
        processor->lastChordNotes[2].store (69);
        processor->lastChordSize.store (3);
        processor->lastPadIndex.store (1);
        tick();
        for (int i = 0; i < 5; ++i)
            readoutFrame();
        // A set phase replaces whatever the animation reached, so the picture starts from a known
        // moment.
        editor->readout.phase = 1.7f;
    }

    // Called through juce::Timer, where timerCallback() is public, whatever access the readout
    // gives its override. One call advances the animation by one step without waiting for a real
    // timer.
    void readoutFrame() { static_cast<juce::Timer&> (editor->readout).timerCallback(); }

    // The clock is stored first, because the canvas works out the planets' positions from it
    // during the callback. Passing the same value twice makes a frame in which time stands still.
    void orbitFrame (double clock)
    {
        processor->orbitPosition.store (clock);
        editor->orbitCanvas.timerCallback();
    }
};

//============================================================================== cached and fresh
TEST_F (EditorPaintingTest, CachedWindowIsTheFreshDrawingOnEveryTabAndWidth)
{
    liven();

    // The widths run up to the largest and then down to the smallest, so layers cached for one
    // scale would show up wrongly if they were kept for the next.
    for (const int width : { 1000, 1300, 2000, 650 })
    {
        editor->setSize (width, juce::roundToInt (width * 0.772));

        for (const int tab : { 0, 2 })
        {
            editor->tabs.onChange (tab);
            tick();
            // Selection, hover and flash are set after the tab change and the tick, just before
            // the frame, so that the orbit picture contains all three highlights.
            editor->orbitCanvas.selectedIndex = 1;
            editor->orbitCanvas.hoverIndex = 2;
            editor->orbitCanvas.flash[0] = 0.6f;
            orbitFrame (1.37);

            const auto what = "width " + juce::String (width) + " tab " + juce::String (tab);
            wtest::paintOf (*editor);   // builds the caches
            expectSame (wtest::paintOf (*editor), paintAfresh (*editor), what);
        }
    }
}

TEST_F (EditorPaintingTest, FramesRepaintedPieceByPieceMatchAFreshDrawing)
{
    liven();
    editor->setSize (1300, 1004);
    Screen screen (*editor);
    // Fills the buffer once. From here on the screen knows about changes through repaint requests
    // alone.
    screen.show();

    // Nothing is shown during these 40 frames, so their invalidated areas add up and are drawn in
    // one go. The ORBIT loop further down shows each frame separately and tests the areas one at a
    // time.
    for (int frame = 0; frame < 40; ++frame)
    {
        readoutFrame();
        tick();
    }
    expectSame (screen.show(), paintAfresh (*editor), "LIVE after 40 readout frames");

    editor->tabs.onChange (2);
    screen.show();

    for (int frame = 0; frame < 30; ++frame)
    {
        // Raising the fire count is how the audio side reports that a planet has sounded, so a
        // flash starts and fades within the remaining frames. The hover change at frame 20 adds a
        // highlight that has to be repainted too.
        if (frame == 10)
            processor->planetFireCounts[1].fetch_add (1);
        if (frame == 20)
            editor->orbitCanvas.hoverIndex = 0;
        orbitFrame (0.05 * frame);
        tick();
        screen.show();
    }
    expectSame (screen.show(), paintAfresh (*editor), "ORBIT after 30 moving frames");
}

// The tab's first paint reads the engine's clock itself, before any tick has. However far the
// clock has moved on when the ticks start, the planets it drew there must not stay behind.
TEST_F (EditorPaintingTest, PlanetsOfTheOrbitTabsFirstPaintLeaveNoGhostsWhenTheClockMovesOnBeforeItsFirstTick)
{
    constexpr double beatsPerFrame = 0.04;   // a 20 ms frame at 120 beats a minute

    struct Case { bool returning; int framesBeforeFirstTick; };
    for (const auto c : { Case { false, 1 }, Case { false, 2 }, Case { true, 1 }, Case { true, 2 } })
    {
        const auto what = juce::String (c.returning ? "return to ORBIT, " : "first visit to ORBIT, ")
                        + juce::String (c.framesBeforeFirstTick) + " frame(s) before the first tick";
        // Each case starts with a new editor, otherwise ORBIT would already have been visited in
        // the second one.
        openEditor();
        editor->setSize (1300, 1004);
        Screen screen (*editor);
        tick();
        screen.show();

        // The earlier visit leaves the canvas with positions from a clock of 0.3 to 0.46. If the
        // first tick after the return cleared those places and not the ones painted at 1.1, ghosts
        // would remain.
        if (c.returning)
        {
            editor->tabs.onChange (2);
            screen.show();
            for (int frame = 0; frame < 5; ++frame)
            {
                orbitFrame (0.3 + beatsPerFrame * frame);
                screen.show();
            }
            editor->tabs.onChange (0);
            tick();
            screen.show();
        }

        const double firstPaintClock = 1.1;
        // Only the processor's clock is moved, with no canvas callback, so the paint caused by the
        // tab change is what reads 1.1.
        processor->orbitPosition.store (firstPaintClock);
        editor->tabs.onChange (2);
        screen.show();

        // Three frames from the first tick on. With two frames skipped the clock goes straight
        // from 1.1 to 1.1 + 0.04 * 2 = 1.18, and the planets drawn at 1.1 must be gone at once.
        for (int frame = c.framesBeforeFirstTick; frame <= c.framesBeforeFirstTick + 2; ++frame)
        {
            orbitFrame (firstPaintClock + beatsPerFrame * frame);
            tick();
            expectSame (screen.show(), paintAfresh (*editor), what + ", frame " + juce::String (frame));
        }

        editor->setBufferedToImage (false);
    }
}

TEST_F (EditorPaintingTest, StillOrbitAsksForNoFrames)
{
    editor->tabs.onChange (2);
    Screen screen (*editor);
    // One frame at 2.0 before the count starts, so that the canvas has already taken in this clock
    // value and repeating it is no movement.
    orbitFrame (2.0);
    screen.show();

    auto& counter = wtest::RepaintCounter::attachTo (editor->orbitCanvas);
    for (int frame = 0; frame < 30; ++frame)
        orbitFrame (2.0);   // clock standing still, nothing fired, nothing fading
    EXPECT_EQ (counter.take(), 0);

    // Moving the clock by a tenth must be counted; without this check a counter that saw nothing
    // at all would pass the test as well.
    orbitFrame (2.1);
    EXPECT_GT (counter.take(), 0);
}

//============================================================================== over the children
TEST_F (EditorPaintingTest, DropOverlayCoversTheChildrenOnBothTabs)
{
    for (const int tab : { 0, 2 })
    {
        // "DROP MIDI TO KOLVE CHORDS", over the pads, or on ORBIT below the canvas's centre disc.
        const juce::Rectangle<int> caption (tab == 0 ? 380 : 528, tab == 0 ? 376 : 412, 240, 20);
        editor->tabs.onChange (tab);
        Screen screen (*editor);
        screen.show();

        // The path names no file that the test has made; the overlay appears for the path alone.
        editor->fileDragEnter ({ "/tmp/a.mid" }, 10, 10);
        for (int frame = 0; frame < 5; ++frame)   // the animated children keep repainting under the overlay
        {
            readoutFrame();
            orbitFrame (0.1 * frame);
        }

        const auto during = screen.show();
        EXPECT_GT (countGold (during, caption), 150) << tab;
        EXPECT_GT (countGold (during, { 400, 5, 200, 3 }), 150) << tab;
        expectSame (during, paintAfresh (*editor), "hover on tab " + juce::String (tab));

        editor->fileDragExit ({ "/tmp/a.mid" });
        EXPECT_EQ (countGold (screen.show(), caption), 0) << tab;
        // Drops the buffer, so that the Screen of the next tab begins with a full drawing of its
        // own.
        editor->setBufferedToImage (false);
    }
}

TEST_F (EditorPaintingTest, DropCaptionRanIntoTheOrbitDisc)
{
    for (const int width : { 1000, 1300 })
    {
        editor->setSize (width, juce::roundToInt (width * 0.772));
        editor->tabs.onChange (2);
        tick();
        // Both pictures below are taken at this one clock value, so the planets stand in the same
        // places and the overlay is the one difference between them.
        orbitFrame (0.6);

        const auto under = paintAfresh (*editor);
        editor->fileDragEnter ({ "/tmp/a.mid" }, 10, 10);
        const auto over = paintAfresh (*editor);
        editor->fileDragExit ({ "/tmp/a.mid" });
        wtest::dumpPng (over, ("drop-overlay-orbit-" + juce::String (width)).toRawUTF8());

        // Over the disc the overlay is only its dark veil: every pixel there is the disc dimmed.
        const auto transform = editor->getCanvasTransform();
        // The canvas position and its centre are logical, so they are added before the transform
        // is applied. The radius needs the scale alone, which mat00 holds.
        const auto& canvas = editor->orbitCanvas;
        const auto centre = (canvas.getPosition().toFloat() + canvas.centre()).transformedBy (transform);
        const float radius = OrbitCanvas::sunRadius * transform.mat00;
        // An alpha of 140 out of 255 lets 45 percent of the picture through: a channel of 200
        // contributes about 90 to the dimmed colour.
        const auto veil = Palette::night.withAlpha ((juce::uint8) 140);

        int covered = 0, inside = 0;
        juce::String first;
        for (int y = (int) (centre.y - radius); y <= (int) (centre.y + radius); ++y)
            for (int x = (int) (centre.x - radius); x <= (int) (centre.x + radius); ++x)
            {
                // Measures from the middle of the pixel, hence the added half, so the border of
                // the disc is treated alike on all sides.
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) > radius)
                    continue;
                ++inside;
                const auto dimmed = under.getPixelAt (x, y).overlaidWith (veil);
                // The counter is raised after the comparison and just for pixels that differ, so
                // covered++ == 0 holds once and the message names the first of them. The distance
                // of 6 allows for rounding in the blend.
                if (wtest::colourDistance (over.getPixelAt (x, y), dimmed) > 6.0f && covered++ == 0)
                    first = juce::String (x) + "," + juce::String (y) + ": " + over.getPixelAt (x, y).toString();
            }

        // Makes sure that a real disc was searched; with a radius near zero the check for covered
        // pixels would pass without looking at any. 2500 pixels correspond to a radius of about
        // 28.
        EXPECT_GT (inside, 2500) << width;
        EXPECT_EQ (covered, 0) << "width " << width << ", first at " << first;

        // The caption still shows, below the disc.
        const auto row = editor->canvasToWindow ({ 528.0f, 412.0f, 240.0f, 24.0f });
        EXPECT_GT (countGold (over, row), 150) << width;
    }
}

// With the disc at x 648 the caption stood in the middle of the window, at x 500, and the
// planets of the inner rings passed under its left half.
TEST_F (EditorPaintingTest, OrbitDropCaptionWasCentredOnTheWindowNotUnderTheDisc)
{
    // 800 x 600 and 1600 x 1080 do not have the canvas ratio. In the second the scale is 1080 /
    // 772 = 1.399 and about 100 pixels remain at each side, so the position must include the
    // offset and not just the scale.
    for (const auto size : { juce::Point<int> (800, 600), juce::Point<int> (1000, 772), juce::Point<int> (1600, 1080) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        editor->tabs.onChange (2);
        Screen screen (*editor);
        orbitFrame (0.2);
        tick();
        screen.show();

        editor->fileDragEnter ({ "/tmp/a.mid" }, 10, 10);
        juce::Image shown;
        for (int frame = 1; frame <= 5; ++frame)   // the planets move on under the overlay
        {
            orbitFrame (0.2 + 0.04 * frame);
            tick();
            shown = screen.show();
        }
        editor->fileDragExit ({ "/tmp/a.mid" });
        editor->setBufferedToImage (false);
        wtest::dumpPng (shown, ("drop-caption-orbit-" + juce::String (size.x)).toRawUTF8());

        // The caption's row below the disc, across the canvas and clear of the overlay's edges.
        const auto& canvas = editor->orbitCanvas;
        const auto disc = canvas.getPosition().toFloat() + canvas.centre();
        // The row starts six units below the disc and spans the canvas area from 312 to 984, so a
        // caption centred elsewhere would still be found and its midpoint compared.
        const auto row = editor->canvasToWindow ({ 312.0f, disc.y + OrbitCanvas::sunRadius + 6.0f, 672.0f, 36.0f });
        juce::Range<int> ink;
        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX(); x < row.getRight(); ++x)
                if (wtest::colourDistance (shown.getPixelAt (x, y), Palette::gold) < 60.0f)
                    ink = ink.isEmpty() ? juce::Range<int> (x, x + 1) : ink.getUnionWith ({ x, x + 1 });

        const float scale = editor->getUiScale();
        const float discX = disc.transformedBy (editor->getCanvasTransform()).x;
        // A minimum width comes first, since a few stray gold pixels near the disc could otherwise
        // have the right midpoint.
        EXPECT_GT ((float) ink.getLength(), 200.0f * scale);
        // The midpoint of the ink is compared with the disc's centre, with three canvas units to
        // spare. A caption centred on the canvas at 500 would be 148 units off.
        EXPECT_NEAR ((float) (ink.getStart() + ink.getEnd()) * 0.5f, discX, 3.0f * scale)
            << "caption ink " << ink.getStart() << ".." << ink.getEnd();
    }
}

TEST_F (EditorPaintingTest, OrbitToastsShowOnTheOrbitTab)
{
    editor->tabs.onChange (2);
    Screen screen (*editor);
    screen.show();

    struct Case { const char* name; std::function<void()> act; juce::String text; };
    const Case cases[] {
        { "remove without a planet", [this] { editor->orbitCanvas.selectedIndex = -1; editor->removeChip.onClick(); },
          "SELECT A PLANET FIRST: CLICK ONE" },
        { "freeze", [this] { editor->freezeChip.onClick(); }, "ORBIT FROZEN: EDIT PLANETS FREELY" },
        { "clear", [this] { editor->clearChip.onClick(); }, "ALL PLANETS CLEARED" },
    };

    for (const auto& c : cases)
    {
        // An expiry of zero ends the previous toast, so the gold counted after act() belongs to
        // the message of this case.
        editor->toastExpiryMs = 0;
        tick();
        EXPECT_EQ (countGold (screen.show(), orbitStatusArea), 0) << c.name;

        c.act();
        tick();
        // The text is compared as well as the pixels, because gold ink shows that a toast is up
        // but not which one.
        EXPECT_EQ (editor->getStatusText(), c.text) << c.name;
        EXPECT_GT (countGold (screen.show(), orbitStatusArea), 20) << c.name;
    }

    editor->toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
    tick();
    EXPECT_EQ (countGold (screen.show(), orbitStatusArea), 0);
}

TEST_F (EditorPaintingTest, OrbitTabDrawsNoDefaultStatusLineOnlyAShowingToast)
{
    editor->tabs.onChange (2);
    Screen screen (*editor);
    const auto pink = [] (const juce::Image& image) { return wtest::countNear (image, orbitStatusArea, Palette::pink, 60.0f); };

    // Both snap settings are tried because the editor's idle text depends on the parameter, and
    // neither setting may bring a default line to this tab.
    for (const float snap : { 1.0f, 0.0f })
    {
        setParam ("snapOn", snap);
        tick();
        const auto idle = screen.show();
        EXPECT_EQ (pink (idle), 0) << snap;
        EXPECT_EQ (countGold (idle, orbitStatusArea), 0) << snap;
    }

    editor->showToast ("ORBIT RUNNING", 2200);
    tick();
    EXPECT_GT (countGold (screen.show(), orbitStatusArea), 20);

    editor->toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
    tick();
    const auto after = screen.show();
    EXPECT_EQ (pink (after), 0);
    EXPECT_EQ (countGold (after, orbitStatusArea), 0);
    expectSame (after, paintAfresh (*editor), "after the toast");
}

// A planet of the outer ring, at full size, flashing, hovered and selected, swept across
// the top of its ring: every pixel it changes, at this window width.
TEST_F (EditorPaintingTest, LongOrbitToastsStayClearOfThePlanetsOfTheOuterRing)
{
    const juce::String toasts[] {
        "ORBIT FROZEN: EDIT PLANETS FREELY",
        "STILL RECORDING: CLICK THE CHIP TO STOP FIRST",
        "KOLVED FROM: " + reportedFileName.toUpperCase(),
        "NO CHORDS FOUND IN " + hugeFileName.toUpperCase(),
    };

    editor->tabs.onChange (2);
    auto& canvas = editor->orbitCanvas;

    for (const int width : { 650, 1000, 1300, 2000 })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, juce::roundToInt (width * 0.772));
        // With all planets off and no toast, the next paint shows the bare band, against which
        // each planet position is compared.
        for (auto& planet : canvas.planets)
            planet.active = false;
        // The clock is held at zero, so the phase set in the sweep alone decides where the planet
        // stands.
        processor->orbitPosition.store (0.0);
        editor->toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
        tick();

        const auto band = editor->canvasToWindow ({ 312.0f, 128.0f, 672.0f, 60.0f });
        const auto without = paintWithin (*editor, band);

        // One flag per pixel of the band, stored row by row and relative to the band's corner:
        // pixel x, y is at y * width + x.
        std::vector<bool> underPlanets ((size_t) (band.getWidth() * band.getHeight()), false);
        // 45 positions, two degrees apart, around the top of the ring at 270 degrees, which is a
        // phase of 0.75. The flags are collected over the whole sweep and are not cleared between
        // positions.
        for (int degrees = 226; degrees <= 314; degrees += 2)
        {
            auto& planet = canvas.planets[0];
            planet.active = true;
            planet.ring = OrbitCanvas::numRings - 1;
            planet.velocity = 1.0f;
            planet.phase = (float) degrees / 360.0f;
            canvas.selectedIndex = canvas.hoverIndex = 0;
            canvas.flash[0] = 1.0f;

            const auto with = paintWithin (*editor, band);
            for (int y = 0; y < band.getHeight(); ++y)
                for (int x = 0; x < band.getWidth(); ++x)
                    if (with.getPixelAt (band.getX() + x, band.getY() + y) != without.getPixelAt (band.getX() + x, band.getY() + y))
                        underPlanets[(size_t) (y * band.getWidth() + x)] = true;
        }
        // The planet goes off again before the toasts are painted, since its warm colours could be
        // taken for status ink.
        canvas.planets[0].active = false;
        canvas.selectedIndex = canvas.hoverIndex = -1;

        for (const auto& toast : toasts)
        {
            editor->showToast (toast, 3000);
            tick();
            const auto shown = paintWithin (*editor, band);
            // The index of the toast comes from its address within the array, so each picture gets
            // its own name.
            const auto pictureName = "orbit-toast-" + juce::String (width) + "-" + juce::String ((int) (&toast - toasts));
            wtest::dumpPng (shown.getClippedImage (band), pictureName.toRawUTF8());

            int ink = 0, inkUnderPlanets = 0;
            for (int y = 0; y < band.getHeight(); ++y)
                for (int x = 0; x < band.getWidth(); ++x)
                    if (isStatusInk (shown.getPixelAt (band.getX() + x, band.getY() + y)))
                    {
                        ++ink;
                        inkUnderPlanets += underPlanets[(size_t) (y * band.getWidth() + x)] ? 1 : 0;
                    }

            // Some ink must be there at all, or a toast that was not drawn would pass the overlap
            // check below.
            EXPECT_GT (ink, 60) << toast;
            EXPECT_EQ (inkUnderPlanets, 0) << toast;
        }
    }
}

// Beside the outer ring the ORBIT row had about 190 units: a long toast was set at the smallest
// size and its file name cut, where the LIVE panel showed the same toast larger and whole.
// Set no smaller than on LIVE, it shows as much ink across its rows as LIVE does in its line.
TEST_F (EditorPaintingTest, LongOrbitToastWasSetSmallerThanOnLiveAndCutItsFileName)
{
    const juce::String toasts[] {
        "KOLVED FROM: " + reportedFileName.toUpperCase(),
        "KOLVED FROM: MY_VERY_LONG_CHORD_PROGRESSION_FROM_THE_TUESDAY_SESSION.MID",
        "NO CHORDS FOUND IN " + hugeFileName.toUpperCase(),
    };

    // The columns the status ink spans in the area, and whether there is any.
    const auto inkSpan = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Half-open and empty when the area holds no status ink. It covers everything between the
        // first and last inked column, gaps between words included.
        juce::Range<int> span;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isStatusInk (image.getPixelAt (x, y)))
                    span = span.isEmpty() ? juce::Range<int> (x, x + 1) : span.getUnionWith ({ x, x + 1 });
        return span;
    };

    for (const auto size : { juce::Point<int> (800, 600), juce::Point<int> (1000, 772), juce::Point<int> (1600, 1080) })
        for (const bool snap : { false, true })   // "MELODY: free play" leaves the LIVE line the most room
            for (const auto& toast : toasts)
            {
                const auto what = size.toString() + (snap ? ", snap on, " : ", snap off, ") + toast.substring (0, 24);
                SCOPED_TRACE (what);
                editor->setSize (size.x, size.y);
                const float s = editor->getUiScale();
                // With snap on, key 9 and this scale make a long melody line that takes room from
                // the LIVE toast; with snap off the line is short and LIVE sets the harder
                // standard.
                setParam ("key", 9.0f);
                setParam ("scale", (float) scaleNamed ("Arabic / Byzantine (Dbl Harmonic)"));
                setParam ("snapOn", snap ? 1.0f : 0.0f);

                editor->tabs.onChange (0);
                editor->showToast (toast, 3000);
                tick();
                const auto live = inkSpan (paintWithin (*editor, editor->canvasToWindow ({ 321.0f, 475.0f, 654.0f, 18.0f })),
                                           editor->canvasToWindow ({ 321.0f, 475.0f, 654.0f, 18.0f }));

                // On ORBIT, the planets moving on between the paints.
                editor->tabs.onChange (2);
                // The toast raised on LIVE is still up here, so one message is measured on both
                // tabs. Its 3000 ms run on the real clock and have to outlast the paints in
                // between.
                Screen screen (*editor);
                juce::Image shown;
                for (int frame = 0; frame < 4; ++frame)
                {
                    orbitFrame (0.3 + 0.04 * frame);
                    tick();
                    shown = screen.show();
                }
                editor->setBufferedToImage (false);
                wtest::dumpPng (shown, ("orbit-long-toast-" + juce::String (size.x) + "-" + juce::String ((int) (&toast - toasts))
                                        + (snap ? "-snap" : "")).toRawUTF8());

                // Each row's ink, clear of the rows above and below it.
                int orbitInk = 0, rows = 0;
                // The rows lie 14 units apart, from 141 to 169, and 12 of each are searched, which
                // leaves two units between them so that ink is not counted twice.
                for (int row = 0; row < 3; ++row)
                    if (const auto span = inkSpan (shown, editor->canvasToWindow ({ 560.0f, 141.0f + 14.0f * (float) row, 412.0f, 12.0f }));
                        ! span.isEmpty())
                    {
                        orbitInk += span.getLength();
                        ++rows;
                    }

                // A row broken at a blank leaves that blank out, and each row adds its end glyphs' bearings.
                ASSERT_GT (live.getLength(), 0);
                // Allows nine canvas units for each break: three rows at scale 1 may show 18
                // pixels less than LIVE. A file name cut short would cost far more than that.
                EXPECT_GE ((float) orbitInk, (float) live.getLength() - (float) (rows - 1) * 9.0f * s)
                    << "ORBIT ink " << orbitInk << " over " << rows << " rows, LIVE ink " << live.getLength();
            }
}

TEST_F (EditorPaintingTest, PresetsOverlayToastsShowAboveItsScrim)
{
    Screen screen (*editor);
    editor->openPresetsModal();
    auto& modal = *editor->presetsModal;
    const auto panel = modal.panelBounds;
    // Taken from the panel's own bounds, so the area moves along if the panel is placed
    // differently. It holds at the default size, where units and pixels agree.
    const juce::Rectangle<int> statusArea (panel.getX() + 178, panel.getY() + 27, 400, 14);

    tick();
    EXPECT_EQ (countGold (screen.show(), statusArea), 0);   // no message, no line

    modal.undoChip.onClick();   // nothing was changed
    tick();
    EXPECT_EQ (editor->getStatusText(), "NOTHING TO UNDO");
    EXPECT_GT (countGold (screen.show(), statusArea), 20);

    // Undo now has a snapshot to go back to, and the same chip that had nothing to undo must
    // report success.
    processor->snapshotSlots();
    modal.undoChip.onClick();
    tick();
    EXPECT_EQ (editor->getStatusText(), "SLOTS RESTORED");
    EXPECT_GT (countGold (screen.show(), statusArea), 20);
}

//============================================================================== tabs
TEST_F (EditorPaintingTest, TabSwitchLeavesNoPixelsOfTheOtherTab)
{
    Screen screen (*editor);
    tick();
    screen.show();

    // Nothing is shown between the switch and the comparison, so the repaint requests of this one
    // change must cover all that the old tab had drawn, background as well as children.
    editor->tabs.onChange (2);
    tick();
    expectSame (screen.show(), paintAfresh (*editor), "LIVE to ORBIT");

    editor->tabs.onChange (0);
    tick();
    expectSame (screen.show(), paintAfresh (*editor), "ORBIT to LIVE");
}

TEST_F (EditorPaintingTest, ToastAndKeyChangeReachTheScreenOnLive)
{
    Screen screen (*editor);
    tick();
    screen.show();

    editor->showToast ("PADS FILLED FROM SCALE", 3000);
    tick();
    expectSame (screen.show(), paintAfresh (*editor), "toast raised");

    auto* key = editor->audioProcessor->apvts.getParameter ("key");
    // setValueNotifyingHost() takes a value from 0 to 1, so the key number is converted first. The
    // editor is not told directly; it has to notice the changed parameter at the next tick.
    key->setValueNotifyingHost (key->convertTo0to1 (5.0f));
    tick();
    expectSame (screen.show(), paintAfresh (*editor), "key changed");
}

//============================================================================== the LIVE panel's text row
struct TextRowCase
{
    const char* name;
    int width;
    int key;
    const char* scale;   // null: snap off, "MELODY: free play"
    // The toast shows this name in capitals, and a file of this name is written to disk, so it
    // must be valid as one.
    juce::String fileName;
    bool chords;            // "KOLVED FROM: ", else "NO CHORDS FOUND IN "
    // True when both texts fit next to each other, so the melody line must start at x 325 and keep
    // its full measured width. When false it may be moved or shortened.
    bool bothWhereThePartPutsThem;
    // True when the toast must be as wide as its text measures. False is for names too long for
    // the row, where just the right end and the gap are checked.
    bool toastInFull;
};

inline void PrintTo (const TextRowCase& c, std::ostream* os) { *os << c.name; }

class LiveTextRowTest : public EditorFixture, public ::testing::WithParamInterface<TextRowCase>
{
protected:
    void SetUp() override { openEditor(); }
};

TEST_P (LiveTextRowTest, ToastAndMelodyLineNeverPrintOverEachOther)
{
    const auto& c = GetParam();
    editor->setSize (c.width, juce::roundToInt (c.width * 0.772));
    const float s = editor->getUiScale();

    setParam ("key", (float) c.key);
    if (c.scale != nullptr)
    {
        const int scale = scaleNamed (c.scale);
        // Stops a misspelt label here: the lookup gives -1 for it, and the test would otherwise
        // run with another scale than its case names.
        ASSERT_GE (scale, 0) << c.scale;
        setParam ("scale", (float) scale);
    }
    setParam ("snapOn", c.scale != nullptr ? 1.0f : 0.0f);
    tick();

    const auto row = editor->canvasToWindow ({ 321.0f, 475.0f, 654.0f, 18.0f });
    // Taken before the drop, so the end of the test can check that the toast leaves no trace in
    // the row.
    const auto before = paintWithin (*editor, row);

    // Two major triads give the importer chords to find. The empty list writes a file without
    // notes, which leads to the other message.
    const auto file = writeMidiFile (c.fileName, c.chords ? std::vector<std::vector<int>> { { 57, 61, 64 }, { 62, 66, 69 } }
                                                          : std::vector<std::vector<int>> {});
    editor->filesDropped ({ file.getFullPathName() }, 5, 5);
    // The file can go at once because the drop is handled before filesDropped() returns; the
    // status text is checked right afterwards without a wait.
    file.deleteFile();
    const auto toast = (c.chords ? "KOLVED FROM: " : "NO CHORDS FOUND IN ") + c.fileName.toUpperCase();
    ASSERT_EQ (editor->getStatusText(), toast);
    tick();

    const auto during = paintWithin (*editor, row);
    wtest::dumpPng (during.getClippedImage (row), c.name);
    const auto ink = inkOf (during, row);

    // Both texts must be present before their ranges are compared, since an empty range would make
    // the gap meaningless.
    ASSERT_GT (ink.melodyPixels, 40);
    ASSERT_GT (ink.statusPixels, 40);
    // A clear gap between the two, whatever their lengths.
    EXPECT_GE (ink.status.getStart() - ink.melody.getEnd(), (int) (6.0f * s))
        << "melody ink " << ink.melody.getStart() << ".." << ink.melody.getEnd()
        << ", status ink " << ink.status.getStart() << ".." << ink.status.getEnd();

    // The melody line keeps at least its start, with the key; the toast keeps its right end.
    const auto melodyText = "MELODY: " + (c.scale != nullptr ? "locked to " + getKeyScaleCaption (c.key, scaleNamed (c.scale))
                                                             : juce::String ("free play"));
    // The expected width is capped at 400 units, the most that is demanded of a melody line even
    // where its text measures more.
    const float melodyWidth = juce::jmin (melodyFont().getStringWidthFloat (melodyText), 400.0f);
    // A shortened line must still show up to 200 units less 14, so one of 300 units has to keep
    // 186, while a line of 100 units has to keep 86.
    EXPECT_GE ((float) ink.melody.getLength(), (juce::jmin (melodyWidth, 200.0f) - 14.0f) * s);
    // The status line is aligned to the right at 971 in all cases, so a toast that is too long
    // gives way at its left.
    EXPECT_NEAR ((float) ink.status.getEnd(), 971.0f * s, 4.0f * s);

    if (c.bothWhereThePartPutsThem)
    {
        EXPECT_NEAR ((float) ink.melody.getStart(), 325.0f * s, 3.0f * s);
        EXPECT_GE ((float) ink.melody.getLength(), (melodyWidth - 6.0f) * s);
    }

    if (c.toastInFull)
        EXPECT_LE ((float) ink.status.getStart(), (971.0f - statusFont().getStringWidthFloat (toast) + 4.0f) * s);

    // Once the toast is over, the row is as it was before.
    editor->toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
    tick();
    EXPECT_TRUE (wtest::sameImages (paintWithin (*editor, row), before));
}

// The cases pair long and short melody lines with long and short file names, at widths from 650 to
// 2000, with both kinds of message and once with snap off. Case names consist of letters alone, as
// they serve as test names and as picture names.
INSTANTIATE_TEST_SUITE_P (WidthsScalesAndFileNames, LiveTextRowTest, ::testing::Values (
    TextRowCase { "ReportedCase", 1000, 9, "Arabic / Byzantine (Dbl Harmonic)", reportedFileName, true, false, true },
    TextRowCase { "WidestMelodySmallestWindow", 650, 10, "Arabic / Byzantine (Dbl Harmonic)", reportedFileName, false, false, true },
    TextRowCase { "HugeNameLargestWindow", 2000, 9, "Arabic / Byzantine (Dbl Harmonic)", hugeFileName, true, false, false },
    TextRowCase { "HugeNameShortMelody", 1300, 0, "Major", hugeFileName, false, false, false },
    TextRowCase { "HugeNameSnapOff", 650, 2, nullptr, hugeFileName, true, false, false },
    TextRowCase { "ReportedNameShortMelody", 1300, 0, "Major", reportedFileName, true, true, true },
    TextRowCase { "ShortNameLongMelody", 1000, 9, "Arabic / Byzantine (Dbl Harmonic)", "a.mid", true, true, true },
    TextRowCase { "ShortNameShortMelody", 2000, 2, "Dorian", "Verse.mid", true, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });
