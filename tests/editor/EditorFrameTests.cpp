/*
 * Opens the plugin editor on a real processor and checks its window from outside: size limits,
 * canvas scale, child layout, tabs, overlays, closing and painted pixels. Nearly all tests share
 * one pattern: the fixture opens the editor, the test changes a parameter, calls a control's
 * callback directly or resizes the window, and then reads bounds, processor state or an image.
 * Child bounds are compared in logical units of a 1000 x 772 canvas, while images and the resize
 * corner are measured in window pixels. State that reaches the screen through the periodic refresh
 * needs a tick() before it is checked. After editor.reset(), references obtained from openEditor()
 * no longer refer to anything.
 */
#include "EditorFixture.h"
#include "WidgetTestSupport.h"

#include "editor/look/Palette.h"

namespace
{
    // Calls the editor's own paint() and leaves the children out, so the pixels counted in the
    // result come from the background and text that the editor draws itself. It also resizes the
    // editor, and that size stays in force after the call.
    juce::Image paintAt (MirrowenAudioProcessorEditor& editor, int width)
    {
        // The height follows the canvas ratio of 772 / 1000, rounded to whole pixels: 1300 gives
        // 1003.6, hence 1004, and 650 gives 501.8, hence 502.
        editor.setSize (width, juce::roundToInt (width * 0.772));
        juce::Image image (juce::Image::ARGB, juce::jmax (1, editor.getWidth()), juce::jmax (1, editor.getHeight()), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    using wtest::sameImages;

    // Pixels in the area that are clearly lighter than the window's dark background.
    int countLit (const juce::Image& image, juce::Rectangle<int> area) { return wtest::countBrighter (image, area, 0.3f); }

    // The tolerance of 60 lets antialiased edges of text and lines count as the target colour, so
    // callers compare against a minimum count and not an exact one.
    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour target)
    {
        return wtest::countNear (image, area, target, 60.0f);
    }
}

//============================================================================== size and scale
struct StoredWidthCase
{
    // Zero and negative values stand for no usable width and lead to the default of 1000, whereas
    // a positive value out of range is clamped to the nearer limit: 400 becomes 650 and 3000
    // becomes 2000.
    int stored;
    int width, height;
};

class EditorSizeTest : public EditorFixture, public ::testing::WithParamInterface<StoredWidthCase> {};

TEST_P (EditorSizeTest, OpensAtClampedStoredWidthAndStoresTheWidthInUse)
{
    const auto c = GetParam();
    // The width has to be stored before the editor opens, since the size is checked straight after
    // opening with no resize in between.
    processor->setEditorWidth (c.stored);

    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), c.width);
    EXPECT_EQ (e.getHeight(), c.height);
    // Opening writes the width in use back, so a stored 3000 is replaced by 2000 in the processor
    // as well as in the "editorWidth" property of the state tree.
    EXPECT_EQ (processor->getEditorWidth(), c.width);
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("editorWidth"), c.width);
}

INSTANTIATE_TEST_SUITE_P (StoredWidths, EditorSizeTest,
                          ::testing::Values (StoredWidthCase { 0, 1000, 772 }, StoredWidthCase { -5, 1000, 772 },
                                             StoredWidthCase { 3000, 2000, 1544 }, StoredWidthCase { 400, 650, 502 },
                                             StoredWidthCase { 1200, 1200, 926 }),
                          [] (const auto& testInfo)
                          {
                              // GoogleTest allows no minus sign in a test name, so -5 is written
                              // as "StoredMinus5". The word also keeps it distinct from a stored
                              // 5.
                              return "Stored" + std::string (testInfo.param.stored < 0 ? "Minus" : "") + std::to_string (std::abs (testInfo.param.stored));
                          });

TEST_F (EditorFixture, WideWindowScalesEveryChildButKeepsTheLogicalLayout)
{
    auto& e = openEditor();
    // The scale is the smaller of 1300 / 1000 = 1.3 and 1004 / 772 = 1.3005, so the width decides
    // and the transform is exactly 1.3.
    e.setSize (1300, 1004);

    EXPECT_EQ (processor->getEditorWidth(), 1300);
    // Still 304 and not 395: resizing leaves a child's bounds in logical units and puts the scale
    // in its transform. Layout code that multiplied the bounds as well would scale twice.
    EXPECT_EQ (e.pads[0].getY(), 304);
    EXPECT_EQ (e.pads[6].getX(), 312 + 97 * 6);

    const auto expected = juce::AffineTransform::scale (1.3f);
    for (auto* child : e.getChildren())
    {
        // The resize corner is a child like the others but belongs to the window and not to the
        // canvas. It keeps an identity transform and touches the window's bottom right corner in
        // real pixels.
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
        {
            EXPECT_TRUE (corner->getTransform().isIdentity());
            EXPECT_EQ (corner->getRight(), 1300);
            EXPECT_EQ (corner->getBottom(), 1004);
            EXPECT_LT (corner->getWidth(), 40);
        }
        else
        {
            EXPECT_EQ (child->getTransform(), expected) << child->getName();
        }
    }

    // getLocalArea() applies the pad's transform, which getBounds() does not, so this is the place
    // on screen: 304 * 1.3 = 395.2, rounded to 395.
    const auto padOnScreen = e.getLocalArea (&e.pads[0], e.pads[0].getLocalBounds());
    EXPECT_EQ (padOnScreen.getY(), juce::roundToInt (304 * 1.3));
}

TEST_F (EditorFixture, ConstrainerHoldsTheWidthLimitsAndAspectRatio)
{
    auto& e = openEditor();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    EXPECT_EQ (constrainer->getMinimumWidth(), 650);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMinimumHeight(), 502);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1544);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1000.0 / 772.0, 1e-9);

    // 3000 x 2316 already has the canvas ratio, so the maximum width is the limit put to the test
    // here. The last two flags tell the constrainer that the bottom and right edges are being
    // dragged.
    juce::Rectangle<int> tooWide (0, 0, 3000, 2316);
    constrainer->checkBounds (tooWide, e.getBounds(), {}, false, false, true, true);
    EXPECT_EQ (tooWide.getWidth(), 2000);
}

TEST_F (EditorFixture, LinuxStandaloneWindowTakesTheSizeItIsGiven)
{
    // Has to come before openEditor(), so that the editor is built on the standalone processor and
    // picks its constrainer settings from that.
    useStandaloneProcessor();
    auto& e = openEditor();

    EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 650);
    EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 2000);
   #if JUCE_LINUX || JUCE_BSD
    // Zero is how JUCE's constrainer reports that no aspect ratio is imposed. The width limits
    // above hold on all platforms, with or without the ratio.
    EXPECT_EQ (e.getConstrainer()->getFixedAspectRatio(), 0.0);
   #else
    EXPECT_NEAR (e.getConstrainer()->getFixedAspectRatio(), 1000.0 / 772.0, 1e-9);
   #endif
}

//============================================================================== fit and centre
// A window of any shape shows the whole canvas: scaled to fit both ways, centred on whole
// pixels, the margin left to the backdrop colour.
struct CanvasFitCase
{
    int width, height;
    // In principle the smaller of width / 1000 and height / 772: 1400 x 600 gives 600 / 772 =
    // 0.777, because 1.4 would overflow the height. A height that was merely rounded down does not
    // shrink the canvas: 1200 x 926 stays at 1.2, although 926 / 772 is 1.1995.
    float scale;
    // Half of the space left over, rounded to a whole pixel. At 1400 x 600 the canvas is 777.2
    // wide, so x is (1400 - 777.2) / 2 = 311.4, hence 311.
    int x, y;   // top-left of the canvas in the window
};

// GoogleTest finds this overload by argument lookup and prints the window size in failure messages
// instead of the raw bytes of the struct.
void PrintTo (const CanvasFitCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

class CanvasFitTest : public EditorFixture, public ::testing::WithParamInterface<CanvasFitCase> {};

TEST_P (CanvasFitTest, WholeCanvasFitsCentredAndClicksLandOnItsControls)
{
    const auto c = GetParam();
    useStandaloneProcessor();
    auto& e = openEditor();
    e.setVisible (true);   // hit tests find only what shows
    e.setSize (c.width, c.height);

    EXPECT_FLOAT_EQ (e.getUiScale(), c.scale);
    for (auto* child : e.getChildren())
    {
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
        {
            EXPECT_TRUE (child->getTransform().isIdentity());
            EXPECT_EQ (child->getRight(), c.width);
            EXPECT_EQ (child->getBottom(), c.height);
            continue;
        }

        const auto t = child->getTransform();
        EXPECT_FLOAT_EQ (t.mat00, c.scale);
        EXPECT_FLOAT_EQ (t.mat11, c.scale);
        EXPECT_EQ (t.mat01, 0.0f);
        EXPECT_EQ (t.mat10, 0.0f);
        // The offsets are compared exactly, because a canvas placed on a fraction of a pixel would
        // blur its lines and text. The scale factors above come from a division and get a float
        // tolerance.
        EXPECT_EQ (t.mat02, (float) c.x);
        EXPECT_EQ (t.mat12, (float) c.y);
    }

    // The canvas lies inside the window and fills it in one direction.
    const auto canvas = juce::Rectangle<float> (0.0f, 0.0f, 1000.0f, 772.0f).transformedBy (e.getCanvasTransform());
    EXPECT_GE (canvas.getX(), 0.0f);
    EXPECT_GE (canvas.getY(), 0.0f);
    // Half a pixel of slack is needed for windows whose height was rounded down: at 1200 x 926 the
    // canvas is 926.4 high.
    EXPECT_LE (canvas.getRight(), (float) c.width + 0.5f);
    EXPECT_LE (canvas.getBottom(), (float) c.height + 0.5f);
    // One of the two margins must be under a pixel, otherwise the canvas could have been drawn
    // larger. At 700 x 1200 the width leaves 0 while the height leaves 659.6.
    EXPECT_LT (juce::jmin (c.width - canvas.getWidth(), c.height - canvas.getHeight()), 1.0f);

    // What sits at a control's place on screen is that control, down to the bottom row.
    const auto onScreen = [&] (juce::Point<float> logical) { return logical.transformedBy (e.getCanvasTransform()).roundToInt(); };
    // The point is 123.5, 108 on the canvas: the third chip in a row that steps by 44, inside the
    // column that starts at y 56.
    EXPECT_EQ (e.getComponentAt (onScreen ({ 16 + 44 * 2 + 19.5f, 56 + 36 + 16.0f })), e.keyChips[2]);   // KEY "D"
    EXPECT_EQ (e.getComponentAt (onScreen ({ 312 + 97 * 6 + 44.0f, 304 + 75.0f })), &e.pads[6]);
    // y 752 is four units above the lower edge of the bars, which end at 716 + 40 = 756, so a
    // canvas cut off at the bottom would show here first.
    EXPECT_EQ (e.getComponentAt (onScreen ({ 312 + 336.0f, 716 + 36.0f })), &e.outputBars);

    // Overlays are placed on the same canvas.
    e.openPresetsModal();
    ASSERT_NE (e.presetsModal, nullptr);
    EXPECT_EQ (e.presetsModal->getTransform(), e.pads[0].getTransform());
    // A point near the canvas corner, clear of the controls in the layout, must hit the overlay,
    // which covers the whole 1000 x 772 canvas.
    EXPECT_EQ (e.getComponentAt (onScreen ({ 5.0f, 5.0f })), e.presetsModal.get());

    // The width remembered is the width the canvas shows at.
    EXPECT_EQ (processor->getEditorWidth(), juce::roundToInt (1000.0f * c.scale));
}

// The cases cover an exact fit, heights rounded up and down, margins left and right, margins above
// and below, and both limits of the width. In the last one 998 - 988.16 leaves 9.84 pixels, so the
// canvas starts at y 5.
INSTANTIATE_TEST_SUITE_P (WindowSizes, CanvasFitTest,
                          ::testing::Values (CanvasFitCase { 1000, 772, 1.0f, 0, 0 },
                                             CanvasFitCase { 1300, 1004, 1.3f, 0, 0 },
                                             CanvasFitCase { 1200, 926, 1.2f, 0, 0 },      // the height rounds down
                                             CanvasFitCase { 1400, 600, 600.0f / 772.0f, 311, 0 },
                                             CanvasFitCase { 2000, 502, 502.0f / 772.0f, 675, 0 },
                                             CanvasFitCase { 700, 1200, 0.7f, 0, 330 },
                                             CanvasFitCase { 650, 1544, 0.65f, 0, 521 },
                                             CanvasFitCase { 1280, 998, 1.28f, 0, 5 }),    // as a full-screen window manager sizes it
                          [] (const auto& testInfo)
                          {
                              return std::to_string (testInfo.param.width) + "x" + std::to_string (testInfo.param.height);
                          });

TEST_F (EditorFixture, MarginAroundTheCanvasIsTheBackdropColour)
{
    useStandaloneProcessor();
    auto& e = openEditor();
    e.setSize (1400, 600);
    tick();

    const auto image = paintEditor();
    wtest::dumpPng (image, "editor-wide-window");

    // Up to the canvas's edges; JUCE's resize corner keeps its place at the bottom right.
    EXPECT_EQ (e.getCanvasBounds(), juce::Rectangle<int> (311, 0, 778, 600));
    // The right margin starts at 311 + 778 = 1089 and runs to 1400. It stops at y 570 of 600 to
    // keep the resize corner out of the count, since the assertion wants every single pixel in the
    // backdrop colour.
    for (const juce::Rectangle<int> margin : { juce::Rectangle<int> (0, 0, 311, 600), juce::Rectangle<int> (1089, 0, 311, 570) })
        EXPECT_EQ (wtest::countNear (image, margin, Palette::night, 1.0f), margin.getWidth() * margin.getHeight());

    // The canvas between them is drawn: the pads (logical 312, 304, 672, 150) show at scale 0.777.
    EXPECT_GT (countLit (image, { 311 + 243, 237, 521, 116 }), 300);

    // What is drawn over the children (the drop overlay, the status line) sits on the canvas too.
    const auto dragged = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a.mid").getFullPathName();
    // No file is created for this; the drag hands over just a path with the ending .mid. The same
    // path is passed to fileDragExit() to take the overlay down again.
    e.fileDragEnter ({ dragged }, 500, 300);
    const auto hovered = paintEditor();
    e.fileDragExit ({ dragged });
    for (const juce::Rectangle<int> margin : { juce::Rectangle<int> (0, 0, 311, 600), juce::Rectangle<int> (1089, 0, 311, 570) })
        EXPECT_EQ (wtest::countNear (hovered, margin, Palette::night, 1.0f), margin.getWidth() * margin.getHeight());
    // The strip is measured from the canvas's left edge at 311 and not from the window's, and sits
    // at y 3 to 6 because the edge near logical y 5 lands close to 4 at scale 0.777.
    EXPECT_GT (countNear (hovered, { 311 + 300, 3, 200, 4 }, Palette::gold), 150);   // the overlay's top edge
}

//============================================================================== layout
TEST_F (EditorFixture, LiveAndOrbitTabsPlaceEveryChildAtItsLogicalBounds)
{
    auto& e = openEditor();
    e.setSize (1300, 1004);   // the layout is logical at any size

    expectLayout ({
        { &e.columnViewport, "column viewport", { 0, 56, 296, 716 } },
        { &e.tabs,           "tab control",     { 718, 12, 190, 32 } },
        { &e.readout,        "readout",         { 312, 72, 672, 172 } },
        { &e.presetsButton,  "presets button",  { 312, 257, 172, 34 } },
        { &e.prevButton,     "previous button", { 492, 257, 34, 34 } },
        { &e.nextButton,     "next button",     { 530, 257, 34, 34 } },
        { &e.takeChip,       "take chip",       { 720, 257, 128, 34 } },
        { &e.dragChip,       "drag chip",       { 856, 257, 128, 34 } },
        { &e.pads[0],        "pad 0",           { 312, 304, 88, 150 } },
        { &e.pads[1],        "pad 1",           { 409, 304, 88, 150 } },
        { &e.pads[2],        "pad 2",           { 506, 304, 88, 150 } },
        { &e.pads[3],        "pad 3",           { 603, 304, 88, 150 } },
        { &e.pads[4],        "pad 4",           { 700, 304, 88, 150 } },
        { &e.pads[5],        "pad 5",           { 797, 304, 88, 150 } },
        { &e.pads[6],        "pad 6",           { 894, 304, 88, 150 } },
        { &e.outputBars,     "output bars",     { 312, 716, 672, 40 } },
        { &e.keyboard,       "melody keyboard", { 325, 500, 646, 192 } },
    });

    // The callback is called directly in place of a click. Index 0 is LIVE, 1 is PRESETS and 2 is
    // ORBIT.
    e.tabs.onChange (2);
    // The take chip at the end keeps its LIVE position even though the orbit canvas now covers
    // that area, so the two overlap on this tab.
    expectLayout ({
        { &e.columnViewport,   "column viewport",   { 0, 56, 296, 716 } },
        { &e.tabs,             "tab control",       { 718, 12, 190, 32 } },
        { &e.orbitEngineCard,  "Orbit Engine card", { 312, 72, 206, 46 } },
        { e.orbitRateChips[0], "orbit-rate chip 0", { 528, 79, 52, 32 } },
        { e.orbitRateChips[1], "orbit-rate chip 1", { 584, 79, 52, 32 } },
        { e.orbitRateChips[2], "orbit-rate chip 2", { 640, 79, 52, 32 } },
        { &e.freezeChip,       "freeze chip",       { 718, 79, 86, 32 } },
        { &e.clearChip,        "clear chip",        { 810, 79, 64, 32 } },
        { &e.addPlanetChip,    "add chip",          { 880, 79, 104, 32 } },
        { &e.orbitCanvas,      "orbit canvas",      { 312, 128, 672, 484 } },
        { &e.miniPads[0],      "mini pad 0",        { 312, 622, 90, 40 } },
        { &e.miniPads[1],      "mini pad 1",        { 408, 622, 90, 40 } },
        { &e.miniPads[2],      "mini pad 2",        { 504, 622, 90, 40 } },
        { &e.miniPads[3],      "mini pad 3",        { 600, 622, 90, 40 } },
        { &e.miniPads[4],      "mini pad 4",        { 696, 622, 90, 40 } },
        { &e.miniPads[5],      "mini pad 5",        { 792, 622, 90, 40 } },
        { &e.miniPads[6],      "mini pad 6",        { 888, 622, 90, 40 } },
        { &e.planetLabel,      "planet label",      { 312, 682, 86, 14 } },
        { e.degreeChips[0],    "degree chip 0",     { 398, 674, 30, 30 } },
        { e.degreeChips[1],    "degree chip 1",     { 431, 674, 30, 30 } },
        { e.degreeChips[2],    "degree chip 2",     { 464, 674, 30, 30 } },
        { e.degreeChips[3],    "degree chip 3",     { 497, 674, 30, 30 } },
        { e.degreeChips[4],    "degree chip 4",     { 530, 674, 30, 30 } },
        { e.degreeChips[5],    "degree chip 5",     { 563, 674, 30, 30 } },
        { e.degreeChips[6],    "degree chip 6",     { 596, 674, 30, 30 } },
        { e.octaveChips[0],    "octave chip 0",     { 636, 674, 38, 30 } },
        { e.octaveChips[1],    "octave chip 1",     { 677, 674, 38, 30 } },
        { e.octaveChips[2],    "octave chip 2",     { 718, 674, 38, 30 } },
        { e.velocityChips[0],  "velocity chip 0",   { 766, 674, 40, 30 } },
        { e.velocityChips[1],  "velocity chip 1",   { 809, 674, 40, 30 } },
        { e.velocityChips[2],  "velocity chip 2",   { 852, 674, 40, 30 } },
        { &e.removeChip,       "remove chip",       { 910, 674, 74, 30 } },
        { &e.outputBars,       "output bars",       { 312, 716, 672, 40 } },
        { &e.takeChip,         "take chip",         { 720, 257, 128, 34 } },
    });

    // Returning to LIVE has to lay the pads out again where they were: pad 3 starts at 312 + 97 *
    // 3 = 603.
    e.tabs.onChange (0);
    EXPECT_EQ (e.pads[3].getBounds(), juce::Rectangle<int> (603, 304, 88, 150));
}

//============================================================================== tabs
TEST_F (EditorFixture, TabsSetModeAndSwapTheRightArea)
{
    auto& e = openEditor();
    // Starting from 1 makes the next checks tell something: ORBIT must leave the mode as it is,
    // while LIVE must change it to 0.
    setParam ("mode", 1.0f);

    e.tabs.onChange (2);   // ORBIT
    EXPECT_EQ (param ("mode"), 1.0f);
    EXPECT_TRUE (e.orbitTabVisible);
    EXPECT_TRUE (e.orbitCanvas.isVisible());
    EXPECT_FALSE (e.pads[0].isVisible());
    EXPECT_FALSE (e.keyboard.isVisible());
    EXPECT_TRUE (e.takeChip.isVisible());
    EXPECT_TRUE (e.outputBars.isVisible());
    EXPECT_EQ (e.orbitCanvas.getBounds(), juce::Rectangle<int> (312, 128, 672, 484));
    // The control's selected index is read after a refresh, because onChange was called without a
    // click that could have moved it.
    tick();
    EXPECT_EQ (e.tabs.selectedIndex, 2);

    e.tabs.onChange (0);   // LIVE
    EXPECT_EQ (param ("mode"), 0.0f);
    EXPECT_FALSE (e.orbitCanvas.isVisible());
    EXPECT_TRUE (e.pads[0].isVisible());
    EXPECT_EQ (e.presetsModal, nullptr);
    tick();
    EXPECT_EQ (e.tabs.selectedIndex, 0);

    e.tabs.onChange (1);   // PRESETS
    EXPECT_EQ (param ("mode"), 1.0f);
    ASSERT_NE (e.presetsModal, nullptr);
    // Kept to compare identity when the tab is chosen again. It must not be used after onClose(),
    // as presetsModal has then let go of the overlay.
    auto* first = e.presetsModal.get();
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 1000, 772));
    EXPECT_EQ (topChild(), first);

    e.tabs.onChange (1);   // again: the open overlay is raised, not doubled
    EXPECT_EQ (e.presetsModal.get(), first);

    first->onClose();
    EXPECT_EQ (e.presetsModal, nullptr);
}

TEST_F (EditorFixture, PresetStripButtonsStepThePreset)
{
    auto& e = openEditor();
    const auto before = processor->presetIndex.load();

    e.nextButton.onClick();
    // Stepping must change the index at all before stepping back can prove anything; two buttons
    // that did nothing would pass the second check.
    EXPECT_NE (processor->presetIndex.load(), before);
    e.prevButton.onClick();
    EXPECT_EQ (processor->presetIndex.load(), before);

    e.presetsButton.onClick();
    EXPECT_NE (e.presetsModal, nullptr);
}

//============================================================================== chord editor
TEST_F (EditorFixture, EditOutsideChordPresetsIsRefusedWithAToast)
{
    auto& e = openEditor();
    setParam ("mode", 0.0f);

    e.pads[2].onEdit();

    EXPECT_EQ (e.chordEditor, nullptr);
    // The refusal must come before the snapshot. One taken here would give the undo of the presets
    // overlay something to restore although no pad was edited.
    EXPECT_FALSE (processor->hasSnapshot);
    EXPECT_EQ (e.getStatusText(), "SWITCH TO PRESETS TO EDIT PADS");
}

TEST_F (EditorFixture, EditInChordPresetsSnapshotsAndOpensTheChordEditor)
{
    auto& e = openEditor();
    setParam ("mode", 1.0f);

    e.pads[2].onEdit();
    ASSERT_NE (e.chordEditor, nullptr);
    // The slots are saved as the editor opens, before a change can be made in it, so that the
    // state prior to editing can be brought back.
    EXPECT_TRUE (processor->hasSnapshot);
    EXPECT_EQ (e.chordEditor->padIndex, 2);
    EXPECT_EQ (e.chordEditor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 772));

    e.pads[4].onEdit();   // a newer editor replaces the open one
    ASSERT_NE (e.chordEditor, nullptr);
    EXPECT_EQ (e.chordEditor->padIndex, 4);
    EXPECT_EQ (topChild(), e.chordEditor.get());

    e.chordEditor->onClose();
    EXPECT_EQ (e.chordEditor, nullptr);
}

//============================================================================== closing
TEST_F (EditorFixture, ClosingQueuesNoteOffsForHeldPadsAndKeyAndUnfreezesTheOrbit)
{
    auto& e = openEditor();
    setParam ("mode", 1.0f);

    e.pads[3].onPress();
    // Large and mini pads share one table of sounding notes, so mini pad 5 is found in
    // padTriggerNotes[5] and released together with pad 3.
    e.miniPads[5].onPress();
    e.keyboard.mouseDown (pressOn (e.keyboard, e.keyboard.getWhiteKeyBounds (2).getCentre()));
    const int keyNote = e.keyboard.currentNote;
    ASSERT_GE (keyNote, 60);
    processor->orbitFrozen.store (true);
    // Removes the note-ons of the three presses, so that the queue read after closing holds just
    // what the closing itself put there.
    drainQueue();

    // The notes are copied out first because the next reset() destroys the editor that e refers
    // to.
    const int padNote = e.padTriggerNotes[3];
    const int miniNote = e.padTriggerNotes[5];
    editor.reset();

    const auto events = drainQueue();
    ASSERT_EQ (events.size(), 3u);
    for (const auto& ev : events)
        EXPECT_FALSE (ev.noteOn);
    // The releases come in a set order: held pads by rising index, then the key of the melody
    // keyboard.
    EXPECT_EQ (events[0].note, padNote);
    EXPECT_EQ (events[1].note, miniNote);
    EXPECT_EQ (events[2].note, keyNote);
    EXPECT_FALSE (processor->orbitFrozen.load());
}

//============================================================================== onboarding
TEST_F (EditorFixture, OnboardingShowsOnlyUntilSeenAndDismissSwitchesToLiveScale)
{
    auto& e = openEditor (false);
    ASSERT_NE (e.onboarding, nullptr);
    EXPECT_TRUE (e.onboarding->isVisible());
    EXPECT_EQ (e.onboarding->getBounds(), juce::Rectangle<int> (0, 0, 1000, 772));
    EXPECT_EQ (topChild(), e.onboarding.get());

    setParam ("mode", 1.0f);
    // Attached after mode was set to 1, so the recorder sees just the change made by the
    // dismissal. That change has to lie inside a begin and end gesture for a host to record it
    // properly as automation.
    GestureRecorder modeGestures (*processor->apvts.getParameter ("mode"));
    e.onboarding->onDismiss();

    EXPECT_TRUE (processor->onboardingSeen.load());
    EXPECT_EQ (param ("mode"), 0.0f);
    EXPECT_EQ (modeGestures.changesInsideGesture, 1);
    // Dismissing hides the overlay but keeps the object, so code that tests onboarding against
    // null must also look at its visibility.
    ASSERT_NE (e.onboarding, nullptr);
    EXPECT_FALSE (e.onboarding->isVisible());

    editor.reset();
    auto& second = openEditor (processor->onboardingSeen.load());
    EXPECT_EQ (second.onboarding, nullptr);
}

TEST_F (EditorFixture, RestoredStateNeverShowsOnboarding)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // The flag is cleared after the state was saved, so the restore alone has to bring it back.
    // The editor is then built directly, without openEditor() and its onboarding argument.
    processor->onboardingSeen.store (false);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    editor = std::make_unique<MirrowenAudioProcessorEditor> (*processor);
    EXPECT_EQ (editor->onboarding, nullptr);
}

//============================================================================== painting
TEST_F (EditorFixture, PaintingIsRepeatableAndZeroWidthPaintsAtScaleOne)
{
    auto& e = openEditor();

    const auto first = paintAt (e, 1000);
    const auto second = paintAt (e, 1000);
    EXPECT_TRUE (sameImages (first, second));

    // Painting at another width in between shows that nothing kept from 1300 leaks into the next
    // picture at 1000.
    paintAt (e, 1300);
    EXPECT_TRUE (sameImages (first, paintAt (e, 1000)));

    e.setSize (0, 0);
    // Made by hand, because paintAt() would resize the editor and clamp the image to 1 x 1. With
    // no width to derive a scale from, painting must fall back to 1 and match the first picture.
    juce::Image image (juce::Image::ARGB, 1000, 772, true);
    {
        juce::Graphics g (image);
        e.paint (g);
    }
    EXPECT_TRUE (sameImages (image, first));
}

TEST_F (EditorFixture, OrbitTabPaintsNoMelodyPanelOrStatusLine)
{
    auto& e = openEditor();
    const juce::Rectangle<int> statusArea (571, 477, 400, 14);
    const juce::Rectangle<int> captionArea (622, 257, 90, 34);

    const auto live = paintAt (e, 1000);
    EXPECT_GT (countLit (live, statusArea), 20);
    EXPECT_GT (countLit (live, captionArea), 10);

    e.tabs.onChange (2);
    const auto orbit = paintAt (e, 1000);
    // The children are not in this picture, so the orbit canvas cannot hide a leftover line; the
    // editor itself must have stopped drawing it.
    EXPECT_EQ (countLit (orbit, statusArea), 0);
    EXPECT_EQ (countLit (orbit, captionArea), 0);
}

TEST_F (EditorFixture, StatusLineIsGoldDuringAToastAndPinkAfter)
{
    auto& e = openEditor();
    const juce::Rectangle<int> statusArea (571, 477, 400, 14);

    e.showToast ("ALL PLANETS CLEARED", 2000);
    tick();   // the refresh brings it to the screen
    const auto during = paintAt (e, 1000);
    EXPECT_GT (countNear (during, statusArea, Palette::gold), 20);
    EXPECT_EQ (countNear (during, statusArea, Palette::pink), 0);

    // Moves the end of the toast one millisecond into the past instead of waiting out its two
    // seconds. The tick that follows notices it and brings the default line back.
    e.toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
    tick();
    const auto after = paintAt (e, 1000);
    EXPECT_GT (countNear (after, statusArea, Palette::pink), 20);
    EXPECT_EQ (countNear (after, statusArea, Palette::gold), 0);
}

TEST_F (EditorFixture, FileDragPaintsTheDropOverlayUntilItLeaves)
{
    auto& e = openEditor();
    // Three rows of the overlay's top border, 600 pixels in all, away from the corners.
    const juce::Rectangle<int> frameEdge (400, 5, 200, 3);

    const auto before = paintEditor();
    const auto dragged = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a.mid").getFullPathName();
    e.fileDragEnter ({ dragged }, 10, 10);
    const auto during = paintEditor();
    e.fileDragExit ({ dragged });
    const auto after = paintEditor();

    EXPECT_EQ (countNear (before, frameEdge, Palette::gold), 0);
    EXPECT_GT (countNear (during, frameEdge, Palette::gold), 150);
    EXPECT_GT (countNear (during, { 380, 376, 240, 20 }, Palette::gold), 150);   // "DROP MIDI TO KOLVE CHORDS" over the pads
    EXPECT_TRUE (sameImages (before, after));
}

// Writes the whole window as it shows, for a look by eye.
TEST_F (EditorFixture, WholeWindowRendersAtLogicalSize)
{
    auto& e = openEditor();
    tick();

    const auto image = paintEditor();
    EXPECT_EQ (image.getWidth(), 1000);
    EXPECT_EQ (image.getHeight(), 772);
    EXPECT_GT (countLit (image, { 312, 304, 672, 150 }), 500);   // the pads

    wtest::dumpPng (image, "editor-live");
    e.tabs.onChange (2);
    tick();
    wtest::dumpPng (paintEditor(), "editor-orbit");
}

// A window whose frames stop (minimised, on some systems) must not leave the refresh, the
// animations or the processor's preset steps waiting for frames that never come.
TEST_F (EditorFixture, FramesThatStopHandTheTicksBackToTheTimersWithinHalfASecond)
{
    auto& e = openEditor();
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_TRUE (processor->isTimerRunning());

    e.displayFrameArrived();
    // The casts give the editor, the readout and the processor one common pointer type for the
    // list. One frame reported to the editor must switch all three from their own timers to
    // frames.
    for (auto* paced : { (FramePacedTimer*) &e, (FramePacedTimer*) &e.readout, (FramePacedTimer*) processor.get() })
    {
        EXPECT_TRUE (paced->isFrameDriven());
        EXPECT_FALSE (paced->isTimerRunning());
    }

    const auto start = juce::Time::getMillisecondCounter();
    // Timer callbacks are delivered by the message loop, so it has to run for the fallback to
    // happen. The limit of 3000 ms ends the wait if the timer does not come back, and the checks
    // below then fail instead of hanging.
    while (! processor->isTimerRunning() && juce::Time::getMillisecondCounter() - start < 3000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // 450 and not 500, because the clock was read a little after the frame arrived and timers are
    // not exact to the millisecond.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 450u) << "frames are given half a second";
    EXPECT_TRUE (processor->isTimerRunning());
    EXPECT_EQ (processor->getTimerInterval(), 50);
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_TRUE (e.readout.isTimerRunning());
    EXPECT_FALSE (e.isFrameDriven());
}
