#pragma once

#include <JuceHeader.h>

#include "engine/FramePacedTimer.h"
#include "editor/look/ComboBoxLook.h"
#include "editor/look/LayerCache.h"
#include "editor/look/Palette.h"
#include "editor/overlays/ChordEditorModal.h"
#include "editor/overlays/OnboardingOverlay.h"
#include "editor/overlays/PresetsModal.h"
#include "editor/widgets/DragMidiChip.h"
#include "editor/widgets/KolveReadout.h"
#include "editor/widgets/MelodyKeyboard.h"
#include "editor/widgets/OrbitCanvas.h"
#include "editor/widgets/OutputBars.h"
#include "editor/widgets/TakeChip.h"
#include "editor/widgets/TwPad.h"
#include "editor/widgets/TwWidgets.h"
#include "engine/MirrowenAudioProcessor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One of the four CHORD TYPE chips: the chord type and note count it stands for.
struct ChordTypeChoice
{
    const char* name;
    int chordType;
    int chordNotes;
};

inline constexpr ChordTypeChoice chordTypeChoices[4] {
    { "Triads", 0, 3 },
    { "7ths",   0, 4 },
    { "Sus4",   2, 3 },
    { "Add9",   5, 4 },
};

inline constexpr const char* keyChipNames[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

inline constexpr float planetVelocityChoices[3] { 0.5f, 0.75f, 1.0f };

// The instrument's window: a fixed 1000 x 772 logical canvas scaled to fit the window and
// centred in it. Every child gets the same transform; the layout is in logical units.
class MirrowenAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::FileDragAndDropTarget,
                                     public FramePacedTimer
{
public:
    static constexpr int logicalWidth = 1000;
    static constexpr int logicalHeight = 772;
    static constexpr double aspectRatio = 1000.0 / 772.0;
    static constexpr int minWidth = 650;
    static constexpr int maxWidth = 2000;
    static constexpr int minHeight = 502;   // roundToInt (650 * 0.772)
    static constexpr int maxHeight = 1544;
    // The refresh rate assumed for a display that reports none.
    static constexpr double rateOfUnreportedDisplaysHz = 60.0;

    explicit MirrowenAudioProcessorEditor (MirrowenAudioProcessor& p);
    ~MirrowenAudioProcessorEditor() override;

    //============================================================================== component
    void childrenChanged() override;
    // Off screen the refresh and the animations fall back to their own timers.
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    // The status line where the LIVE panel is hidden or covered, and the drop overlay.
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    //============================================================================== file drop
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //============================================================================== refresh
    void timerCallback() override;

    //============================================================================== frame
    void applyUiScale();
    void startRefreshTimer();
    float getUiScale() const;
    juce::AffineTransform getCanvasTransform() const;
    juce::Rectangle<int> getCanvasBounds() const;
    juce::Rectangle<int> canvasToWindow (juce::Rectangle<float> logical) const;
    int getCanvasWidth() const;
    static int heightForWidth (int width);
    void setOrbitTabVisible();
    void selectTab (int index);
    void openPresetsModal();
    void openChordEditor (int padIndex);

    //============================================================================== control column
    void setParamNormalised (const juce::String& id, float value);
    void setParamBool (const juce::String& id, bool on);
    void setParamInt (const juce::String& id, int value);
    void setParamPlain (const juce::String& id, float value);   // no change gesture
    float getParamValue (const juce::String& id) const;
    void toggleParam (const juce::String& id);
    juce::Label* addSectionLabel (const juce::String& text);
    void layoutControlColumn();

    //============================================================================== status line
    void showToast (const juce::String& text, int durationMs);
    bool isToastShowing() const;
    juce::String getStatusText() const;
    juce::String getFormatBadgeText() const;

    //============================================================================== drop and drag-out callbacks
    juce::File provideTakeFile();
    juce::File providePadFile (int pad);
    void clickTakeChip();
    void pressPad (int pad);
    void releasePad (int pad);
    void dismissOnboarding();
    void fillPadsFromScale();

    //============================================================================== orbit tab
    void refreshOrbitControls();
    void toggleOrbitFreeze();
    void editSelectedPlanet (const std::function<void (Orbital::Planet&)>& edit);
    void removeSelectedPlanet();
    void clearPlanets();

    //============================================================================== members
    // Kept public, like the widgets' fields, so the owner's tests can drive and read them.
    bool sizeInitialised = false;

    juce::Image backdropImage;
    juce::Path wordmarkPath, wordmarkShadowPath;
    juce::Path outlinePath, headerRulePath, badgeOutlinePath, columnRulePath;
    // The window's own painting apart from its two text lines, for one tab at a time.
    LayerCache backdropLayer;
    bool backdropLayerForOrbit = false;

    MirrowenAudioProcessor* audioProcessor = nullptr;

    TwSegControl tabs;
    juce::Viewport columnViewport;
    juce::Component columnContent;

    juce::OwnedArray<TwChip> keyChips;
    juce::OwnedArray<TwChip> scaleChips;
    juce::OwnedArray<TwChip> chordTypeChips;
    juce::OwnedArray<TwChip> voicingChips;
    juce::OwnedArray<TwChip> arpRateChips;
    juce::OwnedArray<TwChip> arpDirectionChips;
    juce::OwnedArray<TwChip> arpOctaveChips;
    juce::OwnedArray<TwChip> seqRateChips;
    juce::OwnedArray<juce::Label> sectionLabels;
    juce::Label arpStatusLabel;
    ComboBoxLook comboBoxLook;   // declared before the boxes, which it must outlive
    juce::ComboBox scaleBox;
    juce::ComboBox patternBox;
    TwStepper inversionStepper, octaveStepper;
    TwKnob strumKnob, humanKnob;
    TwToggleCard snapCard, soundCard, arpCard, latchCard, seqCard;

    KolveReadout readout;
    TwTextButton presetsButton, prevButton, nextButton;
    DragMidiChip dragChip;
    TakeChip takeChip;
    TwPad pads[7];
    int padTriggerNotes[7] { -1, -1, -1, -1, -1, -1, -1 };
    MelodyKeyboard keyboard;
    OutputBars outputBars;

    bool orbitTabVisible = false;
    OrbitCanvas orbitCanvas;
    TwToggleCard orbitEngineCard;
    juce::OwnedArray<TwChip> orbitRateChips;
    TwChip freezeChip;
    TwChip addPlanetChip;
    MiniPad miniPads[7];
    juce::Label planetLabel;
    juce::OwnedArray<TwChip> degreeChips;
    juce::OwnedArray<TwChip> octaveChips;
    juce::OwnedArray<TwChip> velocityChips;
    TwChip removeChip;
    TwChip clearChip;

    std::unique_ptr<OnboardingOverlay> onboarding;
    std::unique_ptr<PresetsModal> presetsModal;
    std::unique_ptr<ChordEditorModal> chordEditor;

    juce::String toastText;
    std::uint32_t toastExpiryMs = 0;
    // The millisecond counter the toasts are timed by; tests replace it to cross its wrap.
    std::function<std::uint32_t()> millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
    bool fileDragHover = false;
    juce::String readoutKey, rightAreaKey;

    // A line of the window's own text, fitted to its room when its text changes, so that
    // a paint only draws it.
    struct TextRow
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> area;
        juce::Justification justification = juce::Justification::centredLeft;
        juce::Colour colour;

        void draw (juce::Graphics& g) const;
    };

    // The LIVE panel's two lines; a long status line makes the melody line step aside.
    TextRow melodyRow, statusRow;
    // The status line where it shows above the children (ORBIT, the presets overlay): the
    // area the window's state gives it, its text, and the rows it is set in (on ORBIT a long
    // toast runs on over more than one).
    struct StatusOverChildren
    {
        juce::Rectangle<float> area;
        juce::String text;
        std::vector<TextRow> rows;
    };
    StatusOverChildren overChildrenStatus;

    // The refresh, the readout, the canvas and the processor's preset-step timer tick on the
    // display's frames while on screen, and on their own timers otherwise.
    void displayFrameArrived();
    std::array<FramePacedTimer*, 4> pacedTimers();
    void framesMayHaveStopped();
    void handTicksBackToTimers();
    double lastFrameMs = 0.0;
    std::uint64_t framesArrived = 0;
    // A window that stops getting frames (minimised on some systems) hands the ticks back to
    // the timers within half a second, so the processor's preset steps never wait for it.
    static constexpr int frameWatchdogMs = 500;
    FramePacedTimer::Watchdog frameWatchdog { [this] { framesMayHaveStopped(); } };
    // An attachment that listens for the window the editor is on, and takes its frames.
    juce::VBlankAttachment attachToFrames();
    // Last, so it is gone before anything its callback touches.
    juce::VBlankAttachment frameAttachment = attachToFrames();

private:
    void buildControlColumn();
    void buildOrbitControls();
    void layoutRightArea();
    void layoutOrbitControls();
    void syncControlsFromParameters();
    void refreshPads();
    void refreshReadout();
    void refreshRightArea();
    void paintBackdrop (juce::Graphics& g);
    void paintBackdropAfresh (juce::Graphics& g);
    void layOutLiveTextRows();
    std::pair<TextRow, TextRow> liveTextRowsFor (const juce::String& status) const;
    TextRow fittedStatusRow (const juce::String& text, juce::Rectangle<float> area) const;
    TextRow statusRowIn (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area) const;
    enum class StatusPlace { none, presetsOverlay, orbit };
    StatusPlace statusPlaceOverChildren() const;
    juce::Rectangle<float> statusAreaOverChildren() const;
    juce::Rectangle<float> statusAreaAt (StatusPlace place) const;
    juce::Rectangle<float> orbitStatusArea() const;
    juce::Rectangle<float> orbitStatusRowArea (int row) const;
    std::vector<TextRow> orbitStatusRows (const juce::String& text) const;
    void refreshStatusOverChildren();
    void paintDropOverlay (juce::Graphics& g);
    void buildFramePaths();
    void placeOverlay (juce::Component& overlay);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirrowenAudioProcessorEditor)
};
