// The standalone program's own window on a virtual X display (run under xvfb-run): JUCE's
// standalone window holds the editor, and the mouse enters through the window's peer at
// window pixels, as the X11 event loop hands it over.

#include <JuceHeader.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <gtest/gtest.h>

#include "editor/MirrowenAudioProcessorEditor.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Palette.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/WidgetTestSupport.h"
#include "tests/engine/TempHome.h"
#include "theory/FactoryBanks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace
{
    void runMessageLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    class StandaloneWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            setenv ("JACK_NO_START_SERVER", "1", 1);
            window = std::make_unique<juce::StandaloneFilterWindow> ("Vellodrin", juce::Colours::black, nullptr, false);
            window->setVisible (true);

            processor = dynamic_cast<MirrowenAudioProcessor*> (window->getAudioProcessor());
            ASSERT_NE (processor, nullptr);
            editor = dynamic_cast<MirrowenAudioProcessorEditor*> (processor->getActiveEditor());
            ASSERT_NE (editor, nullptr);
            if (editor->onboarding != nullptr)
                editor->onboarding->onDismiss();
        }

        void TearDown() override { window.reset(); }

        float param (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

        // The window manager answers the new window with its own size.
        void waitForTheWindowManager()
        {
            for (int waited = 0; editor->getWidth() == 1000 && waited < 10000; waited += 50)
                runMessageLoop (50);
            runMessageLoop (100);
        }

        // A point of the editor's 1000 x 772 canvas in window pixels.
        juce::Point<float> atCanvas (juce::Point<float> p) const
        {
            return window->getLocalPoint (editor, p.transformedBy (editor->getCanvasTransform()));
        }

        // The centre of one of the editor's children in window pixels.
        juce::Point<float> centreOf (juce::Component& c) const
        {
            return window->getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
        }

        // A file drag over the window, as the system's drag-and-drop hands it to the peer.
        bool dragOver (const juce::StringArray& files, juce::Point<float> inWindow)
        {
            return window->getPeer()->handleDragMove ({ files, {}, inWindow.roundToInt() });
        }

        bool dropOn (const juce::StringArray& files, juce::Point<float> inWindow)
        {
            return window->getPeer()->handleDragDrop ({ files, {}, inWindow.roundToInt() });
        }

        // A left-button event at a point of the window, in window pixels.
        void mouse (juce::Point<float> inWindow, bool down)
        {
            auto* peer = window->getPeer();
            ASSERT_NE (peer, nullptr);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow,
                                    down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        // What a drop on the window may change: the pads with their label, the mode and the undo slot.
        juce::String padsModeAndUndo() const
        {
            juce::String s;
            const auto add = [&s] (const ChordSlot* slots)
            {
                for (int i = 0; i < 7; ++i)
                {
                    s << juce::String (slots[i].name) << ":";
                    for (const int n : slots[i].notes)
                        s << n << " ";
                    s << "| ";
                }
            };
            add (processor->slots);
            s << "label " << processor->customLabel << (processor->slotsCustom ? ", custom" : "") << ", mode " << param ("mode");
            if (processor->hasSnapshot)
            {
                s << ", undo ";
                add (processor->slotsSnapshot);
            }
            return s;
        }

        std::unique_ptr<juce::StandaloneFilterWindow> window;
        MirrowenAudioProcessor* processor = nullptr;
        MirrowenAudioProcessorEditor* editor = nullptr;
    };
}

// The window manager gives the window the whole screen (1920 x 1200), far from the canvas's
// shape, as a tiling or full-screen window manager does. The canvas fits the editor's height
// and sits centred, and a press at a control's place on screen reaches that control, down to
// the keyboard's bottom row.
TEST_F (StandaloneWindowTest, PressesAtTheSizeTheWindowManagerImposesLandOnTheControls)
{
    waitForTheWindowManager();

    const int w = editor->getWidth(), h = editor->getHeight();
    ASSERT_GT (w, 1800);
    ASSERT_GT (std::abs (w * 772 - h * 1000), 100 * 1000) << w << " x " << h;   // not the canvas's shape

    // Fit both ways, centre on whole pixels.
    const float scale = juce::jmin (w / 1000.0f, h / 772.0f);
    const juce::Point<float> canvasOrigin ((float) juce::roundToInt ((w - 1000.0f * scale) / 2.0f),
                                           (float) juce::roundToInt ((h - 772.0f * scale) / 2.0f));
    ASSERT_GT (canvasOrigin.x, 100.0f);

    const auto editorOrigin = window->getLocalPoint (editor, juce::Point<float>());
    const auto at = [&] (float x, float y) { return editorOrigin + canvasOrigin + juce::Point<float> (x, y) * scale; };

    const auto click = [&] (juce::Point<float> p)
    {
        mouse (p, true);
        mouse (p, false);
    };

    click (at (16 + 88 + 19.5f, 56 + 36 + 16));   // KEY chip "D"
    EXPECT_EQ (param ("key"), 2.0f);

    const bool soundBefore = processor->internalSoundOn.load();
    click (at (16 + 132, 56 + 620 + 23));          // Internal Sound card, low in the column
    EXPECT_NE (processor->internalSoundOn.load(), soundBefore);

    mouse (at (312 + 97 * 6 + 44, 304 + 75), true);   // the last pad
    EXPECT_GE (editor->padTriggerNotes[6], 0);
    mouse (at (312 + 97 * 6 + 44, 304 + 75), false);
    EXPECT_EQ (editor->padTriggerNotes[6], -1);

    mouse (at (325 + 23, 500 + 180), true);         // the lowest white key, near its bottom
    EXPECT_EQ (editor->keyboard.currentNote, MelodyKeyboard::whiteKeyNote (0));
    mouse (at (325 + 23, 500 + 180), false);
    EXPECT_EQ (editor->keyboard.currentNote, -1);

    // Beside the canvas nothing answers.
    click (editorOrigin + juce::Point<float> (canvasOrigin.x / 2.0f, 108.0f * scale));
    EXPECT_EQ (param ("key"), 2.0f);

    // The width kept for the next opening is the canvas's.
    EXPECT_EQ (processor->getEditorWidth(), juce::roundToInt (1000.0f * scale));
}

// A pad, the progression chip or the take chip dragged out and let go inside the window is
// that drag ending: the system hands the dragged file to the window as a drop all the same.
// The window took it for a file arriving, imported it, emptied the other pads and switched to
// Chord Presets. A file from elsewhere still imports.
TEST_F (StandaloneWindowTest, PadDraggedOutAndDroppedBackOnTheWindowWipedThePads)
{
    const vtest::TempHome home;   // the exported files go to its documents folder
    wtest::FakeDragSystem drags;  // starts no system drag; the drop is handed to the window below
    waitForTheWindowManager();

    // On LIVE in E, the pads of a Cinematic bank, and a take of one note for the take chip.
    const auto& banks = getFactoryBanks();
    const auto cinematic = std::find_if (banks.begin(), banks.end(), [] (const auto& b) { return b.name == "Cinematic"; });
    ASSERT_NE (cinematic, banks.end());
    processor->loadFactoryPreset ((int) (cinematic - banks.begin()), 0);
    processor->apvts.getParameter ("key")->setValueNotifyingHost (processor->apvts.getParameterRange ("key").convertTo0to1 (4.0f));
    editor->selectTab (0);
    processor->takeBuffer[0] = { 0.0f, true, 64, 100, 1 };
    processor->takeBuffer[1] = { 1.0f, false, 64, 0, 1 };
    processor->takeEventCount.store (2);
    const auto onHeader = atCanvas ({ 500.0f, 30.0f });
    mouse (onHeader, false);
    runMessageLoop (200);
    ASSERT_EQ (param ("mode"), 0.0f);

    const auto before = padsModeAndUndo();
    const auto padsArea = editor->canvasToWindow ({ 312.0f, 304.0f, 672.0f, 150.0f });
    const auto dropFrame = editor->canvasToWindow ({ 400.0f, 4.0f, 200.0f, 3.0f });   // the drop overlay's top edge
    const auto padsBefore = editor->createComponentSnapshot (padsArea);
    const auto overPad5 = centreOf (editor->pads[4]);

    struct Case { const char* what; juce::Component* source; juce::Point<float> dropAt; };
    const Case cases[] {
        { "pad 3 onto pad 5", &editor->pads[2], overPad5 },
        { "pad 3 onto the header", &editor->pads[2], onHeader },
        { "progression chip onto pad 5", &editor->dragChip, overPad5 },
        { "take chip onto the header", &editor->takeChip, onHeader },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto from = centreOf (*c.source);
        mouse (from, true);
        for (int step = 1; step <= 20; ++step)   // 200 pixels to the right, the button held
            mouse (from + juce::Point<float> (10.0f * (float) step, 0.0f), true);
        ASSERT_EQ (drags.started.size(), (size_t) (&c - cases) + 1);
        ASSERT_EQ (drags.sources.back(), c.source);
        const auto files = drags.started.back();
        ASSERT_TRUE (juce::File (files[0]).existsAsFile());

        // Over its own window the drag is not taken for a drop: no overlay, and nothing dropped.
        dragOver (files, from + juce::Point<float> (100.0f, 0.0f));
        dragOver (files, c.dropAt);
        EXPECT_FALSE (editor->fileDragHover);
        EXPECT_EQ (wtest::countNear (editor->createComponentSnapshot (dropFrame), { dropFrame.getWidth(), dropFrame.getHeight() },
                                     Palette::gold, 60.0f), 0);
        dropOn (files, c.dropAt);
        drags.finishLast();   // the system ends the drag once its drop is delivered
        mouse (c.dropAt, false);
        mouse (onHeader, false);
        runMessageLoop (100);

        EXPECT_EQ (padsModeAndUndo(), before);
        EXPECT_TRUE (editor->toastText.isEmpty()) << editor->toastText;
        EXPECT_TRUE (wtest::sameImages (editor->createComponentSnapshot (padsArea), padsBefore));
    }

    // The pad's file, dropped once its drag is over (from a file manager, say), is a file from elsewhere.
    const auto padFile = drags.started.front();
    dragOver (padFile, overPad5);
    EXPECT_TRUE (editor->fileDragHover);
    EXPECT_TRUE (dropOn (padFile, overPad5));
    runMessageLoop (100);   // the window hands a drop on through the message queue
    EXPECT_EQ (editor->getStatusText(), "KOLVED FROM: " + juce::File (padFile[0]).getFileName().toUpperCase());
    EXPECT_EQ (param ("mode"), 1.0f);
    EXPECT_NE (padsModeAndUndo(), before);
}

// A list box's pop-up list opens in a window of its own over the control column: its edge
// is the panels' cream outline, plain enough to tell the list from what lies under it.
TEST_F (StandaloneWindowTest, ListBoxPopupOutlineWasBarelyVisible)
{
    runMessageLoop (300);
    editor->scaleBox.showPopup();
    runMessageLoop (200);

    juce::Component* list = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isShowing())
            list = c;
    ASSERT_NE (list, nullptr);
    ASSERT_NE (list->getPeer(), nullptr);

    // As its peer paints it: the window with its items, at the window's own scale.
    const float scale = list->getDesktopScaleFactor();
    const auto image = list->createComponentSnapshot (list->getLocalBounds(), true, scale);
    const int w = image.getWidth(), h = image.getHeight();
    ASSERT_GT (w, 40);
    ASSERT_GT (h, 40);

    const auto outline = Palette::panelTop.overlaidWith (Palette::cream.withAlpha (panelOutlineAlpha));
    // Top and bottom a quarter in, clear of the scroll arrow a long list shows at its foot.
    const juce::Point<int> edges[] { { 0, h / 2 }, { w - 1, h / 2 }, { w / 4, 0 }, { w / 4, h - 1 } };
    const juce::Point<int> inward[] { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    const auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };

    for (int i = 0; i < 4; ++i)
    {
        const auto edge = image.getPixelAt (edges[i].x, edges[i].y);
        EXPECT_LT (distance (edge, outline), 8) << "edge " << i << ": " << edge.toString();

        // One pixel wide, as the other outlines: a few device pixels in, the plain panel.
        const auto in = edges[i] + inward[i] * (int) std::ceil (scale + 1.0f);
        const auto inside = image.getPixelAt (in.x, in.y);
        EXPECT_LT (distance (inside, Palette::panelTop), 4) << "inside edge " << i << ": " << inside.toString();
    }

    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoop (100);
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_NE (juce::Desktop::getInstance().getComponent (i)->getName(), "menu");   // closed and gone
}

// On screen the refresh, the readout, the canvas and the processor's preset-step timer tick
// in the wake-ups the display's frames cause anyway, with no timers of their own.
TEST_F (StandaloneWindowTest, OnScreenTheRefreshAndAnimationsTickOnTheDisplaysFrames)
{
    runMessageLoop (300);

    for (auto* paced : { (FramePacedTimer*) editor, (FramePacedTimer*) &editor->readout, (FramePacedTimer*) processor })
    {
        EXPECT_TRUE (paced->isFrameDriven());
        EXPECT_TRUE (paced->isTicking());
        EXPECT_FALSE (paced->isTimerRunning());
    }

    // The readout animates, and a host's parameter change reaches the controls.
    const float phaseBefore = editor->readout.phase;
    const auto framesBefore = editor->framesArrived;
    processor->apvts.getParameter ("key")->setValueNotifyingHost (processor->apvts.getParameterRange ("key").convertTo0to1 (5.0f));
    runMessageLoop (1000);
    const float ticks = (editor->readout.phase - phaseBefore) / 0.06f;
    EXPECT_GT (ticks, 10.0f);
    EXPECT_LT (ticks, 36.0f);
    EXPECT_TRUE (editor->keyChips[5]->selected);

    // The virtual display reports no refresh rate; its frames come at the assumed 60 Hz, not
    // at the 100 Hz JUCE falls back to.
    const auto frames = (int) (editor->framesArrived - framesBefore);
    EXPECT_GT (frames, 25);
    EXPECT_LT (frames, 75);

    editor->selectTab (2);
    runMessageLoop (200);
    EXPECT_TRUE (editor->orbitCanvas.isTicking());
    EXPECT_TRUE (editor->orbitCanvas.isFrameDriven());
    EXPECT_FALSE (editor->orbitCanvas.isTimerRunning());
}

// Taken out of its window, the editor is driven by its timers for as long as it stays out:
// the window it left keeps painting, and its frames must not take the ticks back. Put back,
// it rides the frames again.
TEST_F (StandaloneWindowTest, EditorTakenOutOfItsWindowStaysOffThatWindowsFramesUntilPutBack)
{
    editor->selectTab (2);
    runMessageLoop (300);
    ASSERT_TRUE (editor->isFrameDriven());

    const auto framePaced = [this] {
        return std::array<FramePacedTimer*, 4> { editor, &editor->readout, &editor->orbitCanvas, processor };
    };
    auto* holder = editor->getParentComponent();
    ASSERT_NE (holder, nullptr);
    holder->removeChildComponent (editor);

    const auto framesAtRemoval = editor->framesArrived;
    processor->apvts.getParameter ("key")->setValueNotifyingHost (processor->apvts.getParameterRange ("key").convertTo0to1 (7.0f));
    runMessageLoop (400);

    EXPECT_EQ (editor->framesArrived - framesAtRemoval, 0u) << "frames of the window it left still reach it";
    for (auto* paced : framePaced())
        EXPECT_FALSE (paced->isFrameDriven());
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 33);
    EXPECT_TRUE (editor->orbitCanvas.isTimerRunning());
    EXPECT_EQ (editor->orbitCanvas.getTimerInterval(), 20);
    EXPECT_TRUE (processor->isTimerRunning());
    EXPECT_EQ (processor->getTimerInterval(), 50);
    EXPECT_TRUE (editor->keyChips[7]->selected) << "the refresh runs on its own timer";

    holder->addAndMakeVisible (editor);
    const auto framesAtReturn = editor->framesArrived;
    runMessageLoop (300);

    EXPECT_GT (editor->framesArrived - framesAtReturn, 5u);
    for (auto* paced : framePaced())
    {
        EXPECT_TRUE (paced->isFrameDriven());
        EXPECT_FALSE (paced->isTimerRunning());
    }
}
