// The standalone program's own window on a virtual X display (run under xvfb-run): JUCE's
// standalone window holds the editor, and the mouse enters through the window's peer at
// window pixels, as the X11 event loop hands it over.

#include <JuceHeader.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <gtest/gtest.h>

#include "editor/MirrowenAudioProcessorEditor.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Palette.h"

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
    // The window manager answers the new window with its own size.
    for (int waited = 0; editor->getWidth() == 1000 && waited < 10000; waited += 50)
        runMessageLoop (50);
    runMessageLoop (100);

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
