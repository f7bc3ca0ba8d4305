#include "EditorFixture.h"
#include "WidgetTestSupport.h"

#include "editor/look/Palette.h"

namespace
{
    juce::Image paintAt (MirrowenAudioProcessorEditor& editor, int width)
    {
        editor.setSize (width, juce::roundToInt (width * 0.772));
        juce::Image image (juce::Image::ARGB, juce::jmax (1, editor.getWidth()), juce::jmax (1, editor.getHeight()), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    using wtest::sameImages;

    // Pixels in the area that are clearly lighter than the window's dark background.
    int countLit (const juce::Image& image, juce::Rectangle<int> area) { return wtest::countBrighter (image, area, 0.3f); }

    int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour target)
    {
        return wtest::countNear (image, area, target, 60.0f);
    }
}

//============================================================================== size and scale
struct StoredWidthCase
{
    int stored;
    int width, height;
};

class EditorSizeTest : public EditorFixture, public ::testing::WithParamInterface<StoredWidthCase> {};

TEST_P (EditorSizeTest, OpensAtClampedStoredWidthAndStoresTheWidthInUse)
{
    const auto c = GetParam();
    processor->setEditorWidth (c.stored);

    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), c.width);
    EXPECT_EQ (e.getHeight(), c.height);
    EXPECT_EQ (processor->getEditorWidth(), c.width);
    EXPECT_EQ ((int) processor->apvts.state.getProperty ("editorWidth"), c.width);
}

INSTANTIATE_TEST_SUITE_P (StoredWidths, EditorSizeTest,
                          ::testing::Values (StoredWidthCase { 0, 1000, 772 }, StoredWidthCase { -5, 1000, 772 },
                                             StoredWidthCase { 3000, 2000, 1544 }, StoredWidthCase { 400, 650, 502 },
                                             StoredWidthCase { 1200, 1200, 926 }),
                          [] (const auto& testInfo)
                          {
                              return "Stored" + std::string (testInfo.param.stored < 0 ? "Minus" : "") + std::to_string (std::abs (testInfo.param.stored));
                          });

TEST_F (EditorFixture, WideWindowScalesEveryChildButKeepsTheLogicalLayout)
{
    auto& e = openEditor();
    e.setSize (1300, 1004);

    EXPECT_EQ (processor->getEditorWidth(), 1300);
    EXPECT_EQ (e.pads[0].getY(), 304);
    EXPECT_EQ (e.pads[6].getX(), 312 + 97 * 6);

    const auto expected = juce::AffineTransform::scale (1.3f);
    for (auto* child : e.getChildren())
    {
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

    juce::Rectangle<int> tooWide (0, 0, 3000, 2316);
    constrainer->checkBounds (tooWide, e.getBounds(), {}, false, false, true, true);
    EXPECT_EQ (tooWide.getWidth(), 2000);
}

TEST_F (EditorFixture, LinuxStandaloneWindowTakesTheSizeItIsGiven)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = std::make_unique<MirrowenAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    standalone->midiOpener.stopTimer();
    standalone->onboardingSeen.store (true);

    {
        MirrowenAudioProcessorEditor e (*standalone);
        EXPECT_EQ (e.getConstrainer()->getMinimumWidth(), 650);
        EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 2000);
       #if JUCE_LINUX || JUCE_BSD
        EXPECT_EQ (e.getConstrainer()->getFixedAspectRatio(), 0.0);
       #else
        EXPECT_NEAR (e.getConstrainer()->getFixedAspectRatio(), 1000.0 / 772.0, 1e-9);
       #endif

        e.setSize (1280, 998);   // as a full-screen window manager sizes it
        EXPECT_EQ (e.pads[0].getTransform(), juce::AffineTransform::scale (1.28f));
        EXPECT_EQ (standalone->getEditorWidth(), 1280);
    }
}

//============================================================================== tabs
TEST_F (EditorFixture, TabsSetModeAndSwapTheRightArea)
{
    auto& e = openEditor();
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
    EXPECT_FALSE (processor->hasSnapshot);
    EXPECT_EQ (e.getStatusText(), "SWITCH TO PRESETS TO EDIT PADS");
}

TEST_F (EditorFixture, EditInChordPresetsSnapshotsAndOpensTheChordEditor)
{
    auto& e = openEditor();
    setParam ("mode", 1.0f);

    e.pads[2].onEdit();
    ASSERT_NE (e.chordEditor, nullptr);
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
    e.miniPads[5].onPress();
    e.keyboard.mouseDown (pressOn (e.keyboard, e.keyboard.getWhiteKeyBounds (2).getCentre()));
    const int keyNote = e.keyboard.currentNote;
    ASSERT_GE (keyNote, 60);
    processor->orbitFrozen.store (true);
    drainQueue();

    const int padNote = e.padTriggerNotes[3];
    const int miniNote = e.padTriggerNotes[5];
    editor.reset();

    const auto events = drainQueue();
    ASSERT_EQ (events.size(), 3u);
    for (const auto& ev : events)
        EXPECT_FALSE (ev.noteOn);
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
    GestureRecorder modeGestures (*processor->apvts.getParameter ("mode"));
    e.onboarding->onDismiss();

    EXPECT_TRUE (processor->onboardingSeen.load());
    EXPECT_EQ (param ("mode"), 0.0f);
    EXPECT_EQ (modeGestures.changesInsideGesture, 1);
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

    paintAt (e, 1300);
    EXPECT_TRUE (sameImages (first, paintAt (e, 1000)));

    e.setSize (0, 0);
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
    EXPECT_EQ (countLit (orbit, statusArea), 0);
    EXPECT_EQ (countLit (orbit, captionArea), 0);
}

TEST_F (EditorFixture, StatusLineIsGoldDuringAToastAndPinkAfter)
{
    auto& e = openEditor();
    const juce::Rectangle<int> statusArea (571, 477, 400, 14);

    e.showToast ("ALL PLANETS CLEARED", 2000);
    const auto during = paintAt (e, 1000);
    EXPECT_GT (countNear (during, statusArea, Palette::gold), 20);
    EXPECT_EQ (countNear (during, statusArea, Palette::pink), 0);

    e.toastExpiryMs = juce::Time::getMillisecondCounter() - 1;
    const auto after = paintAt (e, 1000);
    EXPECT_GT (countNear (after, statusArea, Palette::pink), 20);
    EXPECT_EQ (countNear (after, statusArea, Palette::gold), 0);
}

TEST_F (EditorFixture, FileDragPaintsTheDropOverlayUntilItLeaves)
{
    auto& e = openEditor();
    const juce::Rectangle<int> frameEdge (400, 5, 200, 3);

    const auto before = paintEditor();
    e.fileDragEnter ({ "/tmp/a.mid" }, 10, 10);
    const auto during = paintEditor();
    e.fileDragExit ({ "/tmp/a.mid" });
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

    if (auto* dir = std::getenv ("VELLODRIN_EDITOR_PNG_DIR"))
    {
        const auto write = [dir] (const juce::Image& img, const char* name)
        {
            wtest::writePng (img, juce::File (dir).getChildFile (name));
        };

        write (image, "editor-live.png");
        e.tabs.onChange (2);
        tick();
        write (paintEditor(), "editor-orbit.png");
    }
}
