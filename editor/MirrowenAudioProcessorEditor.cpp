#include "editor/MirrowenAudioProcessorEditor.h"

namespace
{
    // X11 window managers that impose a window size (tiling, full-screen) answer every
    // aspect-corrected size with their own, and the standalone window would resize without
    // end. There it takes the size it is given and the canvas fits inside it.
    bool keepsFixedAspectRatio (const juce::AudioProcessor& processor)
    {
       #if JUCE_LINUX || JUCE_BSD
        return processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
       #else
        juce::ignoreUnused (processor);
        return true;
       #endif
    }

    // JUCE's Linux windows paint, and deliver the frames, on a timer at the display's refresh
    // rate, and at 100 Hz when the display reports none (virtual displays, some remote
    // desktops). Such displays are taken to run at the usual 60 Hz: 40 fewer wake-ups a
    // second, still above every animation's rate. It takes effect for windows created or
    // moved afterwards; a display that reports its rate keeps it.
    void assumeRateOfUnreportedDisplays()
    {
       #if JUCE_LINUX || JUCE_BSD
        // The list is JUCE's own, rebuilt whenever the displays change; the field is public.
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        for (auto& display : displays.displays)
            if (juce::roundToInt (display.verticalFrequencyHz.value_or (0.0)) == 0)
                display.verticalFrequencyHz = MirrowenAudioProcessorEditor::rateOfUnreportedDisplaysHz;
       #endif
    }
}

MirrowenAudioProcessorEditor::MirrowenAudioProcessorEditor (MirrowenAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (&p),
      keyboard (p),
      orbitCanvas (p)
{
    // Before the window exists, so its frames start at the assumed rate.
    assumeRateOfUnreportedDisplays();

    const int storedWidth = audioProcessor->getEditorWidth();

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio (keepsFixedAspectRatio (p) ? aspectRatio : 0.0);

    const int width = storedWidth >= 1 ? juce::jlimit (minWidth, maxWidth, storedWidth) : logicalWidth;
    setSize (width, heightForWidth (width));
    sizeInitialised = true;
    setOpaque (true);   // paint covers the whole window

    tabs.setItems ({ "LIVE", "PRESETS", "ORBIT" });
    tabs.onChange = [this] (int index) { selectTab (index); };
    addAndMakeVisible (tabs);

    columnViewport.setViewedComponent (&columnContent, false);
    columnViewport.setScrollBarsShown (true, false);
    columnViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Palette::cream.withAlpha (0.12f));
    addAndMakeVisible (columnViewport);
    buildControlColumn();

    // The animated children keep their own copy of what lies under them.
    readout.paintUnderneath = [this] (juce::Graphics& g) { paintBackdrop (g); };
    addAndMakeVisible (readout);

    presetsButton.setText ("...", 12.0f, false);
    presetsButton.dotColour = Palette::lavender;
    presetsButton.repaint();
    presetsButton.onClick = [this] { openPresetsModal(); };
    addAndMakeVisible (presetsButton);

    prevButton.setText ("<", 13.0f, false);
    prevButton.onClick = [this] { audioProcessor->stepPreset (-1); };
    nextButton.setText (">", 13.0f, false);
    nextButton.onClick = [this] { audioProcessor->stepPreset (1); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    dragChip.fileProvider = [this] { return audioProcessor->exportProgressionToMidiFile(); };
    addAndMakeVisible (dragChip);

    takeChip.onClick = [this] { clickTakeChip(); };
    takeChip.isRecording = [this] { return audioProcessor->takeRecording.load(); };
    takeChip.eventCount = [this] { return audioProcessor->takeEventCount.load(); };
    takeChip.isFull = [this] { return audioProcessor->takeEventCount.load() > MirrowenAudioProcessor::takeCapacity - 1; };
    takeChip.fileProvider = [this] { return provideTakeFile(); };
    addAndMakeVisible (takeChip);
    takeChip.refreshState();

    for (int i = 0; i < 7; ++i)
    {
        auto& pad = pads[i];
        pad.onPress = [this, i] { pressPad (i); };
        pad.onRelease = [this, i] { releasePad (i); };
        pad.onEdit = [this, i] { openChordEditor (i); };
        pad.fileProvider = [this, i] { return providePadFile (i); };
        addAndMakeVisible (pad);
    }

    addAndMakeVisible (keyboard);
    addAndMakeVisible (outputBars);

    buildOrbitControls();

    if (! audioProcessor->onboardingSeen.load())
    {
        onboarding = std::make_unique<OnboardingOverlay> (*audioProcessor);
        onboarding->onDismiss = [this] { dismissOnboarding(); };
        placeOverlay (*onboarding);
        onboarding->toFront (false);
    }

    layoutControlColumn();
    resized();
    refreshRightArea();   // the panel's text lines, before the first tick

    startRefreshTimer();
}

void MirrowenAudioProcessorEditor::startRefreshTimer()
{
    // The readout's animation runs at the same 33 ms: started together, both clocks fall due
    // in the same tick (of the display's frames, or of JUCE's timer thread off screen), and
    // one wake-up of the message thread serves both.
    startTicking (33);
    if (readout.isVisible())
        readout.startTicking (33);
}

void MirrowenAudioProcessorEditor::parentHierarchyChanged()
{
    if (getPeer() != nullptr)
    {
        assumeRateOfUnreportedDisplays();   // the displays may have been listed anew
        return;
    }

    // JUCE's attachment stays listed with the window the editor left, whose next frame would
    // take the ticks back from the timers. A new one is listed nowhere until the editor is on
    // a window again.
    frameAttachment = attachToFrames();
    handTicksBackToTimers();
}

juce::VBlankAttachment MirrowenAudioProcessorEditor::attachToFrames()
{
    return { this, [this] { displayFrameArrived(); } };
}

void MirrowenAudioProcessorEditor::framesMayHaveStopped()
{
    if (FramePacedTimer::nowMs() - lastFrameMs >= frameWatchdogMs)
        handTicksBackToTimers();
}

void MirrowenAudioProcessorEditor::handTicksBackToTimers()
{
    lastFrameMs = 0.0;
    frameWatchdog.stopTimer();
    for (auto* paced : pacedTimers())
        paced->setFrameDriven (false);
}

std::array<FramePacedTimer*, 4> MirrowenAudioProcessorEditor::pacedTimers()
{
    // The refresh first: it hands the readout and the canvas what their frames show. The
    // processor's preset-step timer rides along while the window shows.
    return { this, &readout, &orbitCanvas, audioProcessor };
}

void MirrowenAudioProcessorEditor::displayFrameArrived()
{
    const auto now = FramePacedTimer::nowMs();
    const auto gap = lastFrameMs > 0.0 ? juce::jlimit (0.0, 100.0, now - lastFrameMs) : 0.0;
    lastFrameMs = now;
    ++framesArrived;

    if (! frameWatchdog.isTimerRunning())
        frameWatchdog.startTimer (frameWatchdogMs);

    for (auto* paced : pacedTimers())
    {
        paced->setFrameDriven (true);
        paced->frameArrived (now, gap);
    }
}

MirrowenAudioProcessorEditor::~MirrowenAudioProcessorEditor()
{
    frameWatchdog.stopTimer();
    stopTicking();
    audioProcessor->setFrameDriven (false);   // the processor keeps its own timer from here

    // Closing the window never leaves the orbit frozen or a note hanging.
    audioProcessor->orbitFrozen.store (false);

    for (int i = 0; i < 7; ++i)
        releasePad (i);

    keyboard.releaseCurrentNote();
}

//==============================================================================
int MirrowenAudioProcessorEditor::heightForWidth (int width)
{
    return juce::roundToInt (width * (double) logicalHeight / (double) logicalWidth);
}

// The canvas fits the window both ways. A window of the canvas's own shape (its height
// rounded from the width, as the constrainer makes it) scales by its width alone.
float MirrowenAudioProcessorEditor::getUiScale() const
{
    const int w = getWidth(), h = getHeight();

    if (w <= 0)
        return 1.0f;

    const float byWidth = (float) w / (float) logicalWidth;

    if (h <= 0 || h == heightForWidth (w))
        return byWidth;

    return juce::jmin (byWidth, (float) h / (float) logicalHeight);
}

// The scaled canvas centred in the window on whole pixels; paint fills the margin.
juce::AffineTransform MirrowenAudioProcessorEditor::getCanvasTransform() const
{
    const float s = getUiScale();
    const auto margin = [] (int size, float canvasSize) { return juce::jmax (0, juce::roundToInt ((size - canvasSize) * 0.5f)); };

    return juce::AffineTransform::scale (s).translated ((float) margin (getWidth(), logicalWidth * s),
                                                        (float) margin (getHeight(), logicalHeight * s));
}

// The window pixels that a logical rectangle of the canvas touches.
juce::Rectangle<int> MirrowenAudioProcessorEditor::canvasToWindow (juce::Rectangle<float> logical) const
{
    return logical.transformedBy (getCanvasTransform()).getSmallestIntegerContainer();
}

juce::Rectangle<int> MirrowenAudioProcessorEditor::getCanvasBounds() const
{
    return canvasToWindow ({ 0.0f, 0.0f, (float) logicalWidth, (float) logicalHeight });
}

int MirrowenAudioProcessorEditor::getCanvasWidth() const
{
    return juce::roundToInt (logicalWidth * getUiScale());
}

void MirrowenAudioProcessorEditor::childrenChanged()
{
    applyUiScale();
}

void MirrowenAudioProcessorEditor::applyUiScale()
{
    const auto transform = getCanvasTransform();

    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            child->setTransform (transform);
}

void MirrowenAudioProcessorEditor::resized()
{
    applyUiScale();

    // The width the canvas shows at, so a window reopened at the stored width shows it the same.
    if (sizeInitialised && getCanvasWidth() != audioProcessor->getEditorWidth())
        audioProcessor->setEditorWidth (getCanvasWidth());

    columnViewport.setBounds (0, 56, 296, 716);
    tabs.setBounds (718, 12, 190, 32);

    if (orbitTabVisible)
        layoutOrbitControls();
    else
        layoutRightArea();

    for (juce::Component* overlay : { (juce::Component*) onboarding.get(), (juce::Component*) presetsModal.get(),
                                      (juce::Component*) chordEditor.get() })
        if (overlay != nullptr)
            overlay->setBounds (0, 0, logicalWidth, logicalHeight);
}

void MirrowenAudioProcessorEditor::layoutRightArea()
{
    readout.setBounds (312, 72, 672, 172);
    presetsButton.setBounds (312, 257, 172, 34);
    prevButton.setBounds (492, 257, 34, 34);
    nextButton.setBounds (530, 257, 34, 34);
    takeChip.setBounds (720, 257, 128, 34);
    dragChip.setBounds (856, 257, 128, 34);

    for (int i = 0; i < 7; ++i)
        pads[i].setBounds (312 + 97 * i, 304, 88, 150);

    outputBars.setBounds (312, 716, 672, 40);
    keyboard.setBounds (325, 500, 646, 192);
}

//==============================================================================
void MirrowenAudioProcessorEditor::selectTab (int index)
{
    if (index == 2)
    {
        orbitTabVisible = true;
        orbitCanvas.syncFromProcessor();
    }
    else
    {
        orbitTabVisible = false;
        setParamInt ("mode", index);

        if (index == 1)
            openPresetsModal();
    }

    setOrbitTabVisible();
    resized();
    repaint();   // the window's own painting differs between the tabs
}

void MirrowenAudioProcessorEditor::setOrbitTabVisible()
{
    const bool live = ! orbitTabVisible;

    for (juce::Component* c : { (juce::Component*) &readout, (juce::Component*) &presetsButton,
                                (juce::Component*) &prevButton, (juce::Component*) &nextButton,
                                (juce::Component*) &dragChip, (juce::Component*) &keyboard })
        c->setVisible (live);

    for (auto& pad : pads)
        pad.setVisible (live);

    for (juce::Component* c : { (juce::Component*) &orbitCanvas, (juce::Component*) &orbitEngineCard,
                                (juce::Component*) &addPlanetChip, (juce::Component*) &planetLabel,
                                (juce::Component*) &freezeChip, (juce::Component*) &removeChip,
                                (juce::Component*) &clearChip })
        c->setVisible (orbitTabVisible);

    for (auto* rows : { &orbitRateChips, &degreeChips, &octaveChips, &velocityChips })
        for (auto* chip : *rows)
            chip->setVisible (orbitTabVisible);

    for (auto& miniPad : miniPads)
        miniPad.setVisible (orbitTabVisible);

    if (orbitTabVisible)
        refreshOrbitControls();
    else
        startRefreshTimer();
}

//==============================================================================
void MirrowenAudioProcessorEditor::placeOverlay (juce::Component& overlay)
{
    overlay.setVisible (true);
    addChildComponent (overlay);   // added last, so above every other child
    overlay.setBounds (0, 0, logicalWidth, logicalHeight);
    overlay.setTransform (getCanvasTransform());
}

void MirrowenAudioProcessorEditor::openPresetsModal()
{
    if (presetsModal == nullptr)
    {
        presetsModal = std::make_unique<PresetsModal> (*audioProcessor);
        presetsModal->onClose = [this] { presetsModal.reset(); };
        presetsModal->onStatus = [this] (const juce::String& text) { showToast (text, 2500); };
        presetsModal->onFillFromScale = [this] { fillPadsFromScale(); };
        placeOverlay (*presetsModal);
    }

    presetsModal->rebuildList();
    presetsModal->toFront (false);
}

void MirrowenAudioProcessorEditor::openChordEditor (int padIndex)
{
    if ((int) getParamValue ("mode") != 1)
    {
        showToast ("SWITCH TO PRESETS TO EDIT PADS", 2500);
        return;
    }

    audioProcessor->snapshotSlots();

    chordEditor = std::make_unique<ChordEditorModal> (*audioProcessor, juce::jlimit (0, 6, padIndex));
    chordEditor->onClose = [this] { chordEditor.reset(); };
    placeOverlay (*chordEditor);
}
