#include "EditorFixture.h"
#include "WidgetTestSupport.h"

#include "editor/look/LayerCache.h"
#include "editor/look/Palette.h"

namespace
{
    // Every layer drawn straight into the target, as if nothing were cached.
    juce::Image paintAfresh (juce::Component& c)
    {
        LayerCache::setDrawingAfresh (true);
        auto image = wtest::paintOf (c);
        LayerCache::setDrawingAfresh (false);
        return image;
    }

    // The window as a screen keeps it: only what was asked to repaint is drawn again.
    struct Screen
    {
        explicit Screen (juce::Component& c) : window (c)
        {
            window.setVisible (true);
            window.setBufferedToImage (true);
        }

        juce::Image show()
        {
            juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
            juce::Graphics g (image);
            window.getCachedComponentImage()->paint (g);
            return image;
        }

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
        ASSERT_EQ (shown.getBounds(), fresh.getBounds()) << what;
        // Gradients drawn into a cached copy round a level or two differently from one drawn in place.
        EXPECT_TRUE (alike (shown, fresh)) << what << " first difference at " << firstDifference (shown, fresh);
    }

    int countGold (const juce::Image& image, juce::Rectangle<int> area) { return wtest::countNear (image, area, Palette::gold, 60.0f); }

    const juce::Rectangle<int> orbitStatusArea (570, 140, 400, 14);
}

class EditorPaintingTest : public EditorFixture
{
protected:
    void SetUp() override { openEditor(); }

    // A chord on pad 2 with a few rings alive, and on ORBIT a selected, flashing, hovered-over set of planets.
    void liven()
    {
        processor->lastChordNotes[0].store (62);
        processor->lastChordNotes[1].store (65);
        processor->lastChordNotes[2].store (69);
        processor->lastChordSize.store (3);
        processor->lastPadIndex.store (1);
        tick();
        for (int i = 0; i < 5; ++i)
            readoutFrame();
        editor->readout.phase = 1.7f;
    }

    void readoutFrame() { static_cast<juce::Timer&> (editor->readout).timerCallback(); }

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

    for (const int width : { 1000, 1300, 2000, 650 })
    {
        editor->setSize (width, juce::roundToInt (width * 0.772));

        for (const int tab : { 0, 2 })
        {
            editor->tabs.onChange (tab);
            tick();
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
    screen.show();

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

TEST_F (EditorPaintingTest, StillOrbitAsksForNoFrames)
{
    editor->tabs.onChange (2);
    Screen screen (*editor);
    orbitFrame (2.0);
    screen.show();

    auto& counter = wtest::RepaintCounter::attachTo (editor->orbitCanvas);
    for (int frame = 0; frame < 30; ++frame)
        orbitFrame (2.0);   // clock standing still, nothing fired, nothing fading
    EXPECT_EQ (counter.take(), 0);

    orbitFrame (2.1);
    EXPECT_GT (counter.take(), 0);
}

//============================================================================== over the children
TEST_F (EditorPaintingTest, DropOverlayCoversTheChildrenOnBothTabs)
{
    for (const int tab : { 0, 2 })
    {
        // "DROP MIDI TO KOLVE CHORDS", over the pads, or on ORBIT below the canvas's centre disc.
        const juce::Rectangle<int> caption (380, tab == 0 ? 376 : 412, 240, 20);
        editor->tabs.onChange (tab);
        Screen screen (*editor);
        screen.show();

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
        orbitFrame (0.6);

        const auto under = paintAfresh (*editor);
        editor->fileDragEnter ({ "/tmp/a.mid" }, 10, 10);
        const auto over = paintAfresh (*editor);
        editor->fileDragExit ({ "/tmp/a.mid" });
        wtest::dumpPng (over, ("drop-overlay-orbit-" + juce::String (width)).toRawUTF8());

        // Over the disc the overlay is only its dark veil: every pixel there is the disc dimmed.
        const auto transform = editor->getCanvasTransform();
        const auto& canvas = editor->orbitCanvas;
        const auto centre = (canvas.getPosition().toFloat() + canvas.centre()).transformedBy (transform);
        const float radius = OrbitCanvas::sunRadius * transform.mat00;
        const auto veil = Palette::night.withAlpha ((juce::uint8) 140);

        int covered = 0, inside = 0;
        juce::String first;
        for (int y = (int) (centre.y - radius); y <= (int) (centre.y + radius); ++y)
            for (int x = (int) (centre.x - radius); x <= (int) (centre.x + radius); ++x)
            {
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) > radius)
                    continue;
                ++inside;
                const auto dimmed = under.getPixelAt (x, y).overlaidWith (veil);
                if (wtest::colourDistance (over.getPixelAt (x, y), dimmed) > 6.0f && covered++ == 0)
                    first = juce::String (x) + "," + juce::String (y) + ": " + over.getPixelAt (x, y).toString();
            }

        EXPECT_GT (inside, 2500) << width;
        EXPECT_EQ (covered, 0) << "width " << width << ", first at " << first;

        // The caption still shows, centred on the window below the disc.
        const auto row = editor->canvasToWindow ({ 380.0f, 412.0f, 240.0f, 24.0f });
        EXPECT_GT (countGold (over, row), 150) << width;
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
        editor->toastExpiryMs = 0;
        tick();
        EXPECT_EQ (countGold (screen.show(), orbitStatusArea), 0) << c.name;

        c.act();
        tick();
        EXPECT_EQ (editor->getStatusText(), c.text) << c.name;
        EXPECT_GT (countGold (screen.show(), orbitStatusArea), 20) << c.name;
    }

    // Once the toast is over, the default status is back in pink.
    editor->toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
    tick();
    const auto after = screen.show();
    EXPECT_EQ (countGold (after, orbitStatusArea), 0);
    EXPECT_GT (wtest::countNear (after, orbitStatusArea, Palette::pink, 60.0f), 20);
}

TEST_F (EditorPaintingTest, PresetsOverlayToastsShowAboveItsScrim)
{
    Screen screen (*editor);
    editor->openPresetsModal();
    auto& modal = *editor->presetsModal;
    const auto panel = modal.panelBounds;
    const juce::Rectangle<int> statusArea (panel.getX() + 178, panel.getY() + 27, 400, 14);

    tick();
    EXPECT_EQ (countGold (screen.show(), statusArea), 0);   // no message, no line

    modal.undoChip.onClick();   // nothing was changed
    tick();
    EXPECT_EQ (editor->getStatusText(), "NOTHING TO UNDO");
    EXPECT_GT (countGold (screen.show(), statusArea), 20);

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
    key->setValueNotifyingHost (key->convertTo0to1 (5.0f));
    tick();
    expectSame (screen.show(), paintAfresh (*editor), "key changed");
}
