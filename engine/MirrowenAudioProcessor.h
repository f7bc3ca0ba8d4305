#pragma once

#include <JuceHeader.h>

#include "engine/Arpeggiator.h"
#include "engine/EngineTypes.h"
#include "engine/FramePacedTimer.h"
#include "engine/Orbit.h"
#include "engine/Phrases.h"
#include "engine/SongClock.h"
#include "engine/StepSequencer.h"
#include "engine/TimingLimits.h"
#include "theory/FactoryBanks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// What the engine reports for one pad.
struct PadChordInfo
{
    std::vector<int> notes;
    juce::String name;
    juce::String numeral;
};

class MirrowenAudioProcessor : public juce::AudioProcessor,
                               public juce::AsyncUpdater,
                               public FramePacedTimer
{
public:
    static constexpr int numPads = 7;
    static constexpr int maxPadNotes = 12;
    static constexpr int maxHeldChords = 32;
    static constexpr int maxHeldNotes = 64;
    static constexpr int maxDelayedNotes = 256;
    static constexpr int maxPendingNoteOffs = 2048;
    static constexpr int maxNoteRequests = 4096;
    static constexpr int maxSeqNoteOffs = 512;
    static constexpr int maxOrbitNoteOffs = 256;
    static constexpr int maxPhrases = 16;
    static constexpr int numPlanets = 8;
    static constexpr int numPreviewVoices = 24;
    static constexpr int takeCapacity = 65536;
    static constexpr int uiQueueSize = 512;

    // Room in each MIDI work buffer for the most one block can write, at 9 bytes an
    // event (32-bit time, 16-bit length, 3 bytes): the queued note-offs of a reset
    // (16 x 128 = 2048), a controller 123 sweep (2048), every note the tables can hold
    // started, restarted (a note-off before the note-on) and ended in the block
    // (3 x (32 x 16 chord + 64 x 2 melody and harmony + 16 x 64 phrase + 512 sequencer
    // + 256 orbit + 1 arpeggio) = 7299) and the editor queue's 511 direct notes, each
    // a restart at worst (1022): 12,417 events, 111,753 bytes. On top, the longest host
    // event a MidiBuffer can take with its 6-byte header (65,529 bytes: JUCE 7 sums an
    // event's size with its header in 16 bits) passing through: 177,288 bytes, rounded
    // up to 176 KiB.
    static constexpr int midiBufferReserve = 176 * 1024;

    MirrowenAudioProcessor();
    ~MirrowenAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;
    void timerCallback() override;

    //============================================================================== parameters
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //============================================================================== MIDI files out
    juce::File exportPadChordToMidiFile (int pad);
    juce::File exportProgressionToMidiFile();
    juce::File exportTakeToMidiFile();
    void startTakeRecording();
    static juce::File makeExportFile (const juce::String& kindFolder, const juce::String& itemName);
    static bool writeChordsMidiFile (const ChordSlot chords[7], double tempo, const juce::File& file);

    //============================================================================== MIDI files in
    static std::vector<ChordSlot> readMidiFileChords (const juce::File& file);
    bool importMidiFileToSlots (const juce::File& file);

    //============================================================================== routing helpers
    ChordSettings getChordSettings() const;
    static int buildChordForNote (int note, const ChordSettings& settings, int out[16], int& degree, int& octaveNote);
    static void applyVoicing (int* tones, int count, int voicing);
    ChordNotes getSlotNotesForAudio (int pad) const;

    // Keys G to B sit below C, so every key stays within a fifth of a stored chord.
    static int keyShift (int key) { return key > 6 ? key - 12 : key; }
    // What a stored pad note gains to sound in the current key and chord octave.
    int padNoteShift() const;

    //============================================================================== humanise and strum
    std::uint8_t humanizeVelocity (std::uint8_t velocity);
    int humanizeOffset (double spreadMs);
    int getStrumDelaySamples() const;

    //============================================================================== note output
    void sendNoteOn (juce::MidiBuffer& target, int channel, int note, std::uint8_t velocity, int pos);
    void sendNoteOff (juce::MidiBuffer& target, int channel, int note, int pos);
    void sendAllNotesOff (juce::MidiBuffer& target, int pos);
    void resetEngineState (bool queueNoteOffs);

    //============================================================================== arpeggiator and sequencer timing
    double getArpStepBeats() const;
    int getArpStepSamples() const;
    int getSeqStepSamples() const;
    int stepSamplesFor (double beats) const;
    bool hasUsableSampleRate() const;

    //============================================================================== orbit
    void getPlanets (Orbital::Planet out[8]) const;
    void setPlanets (const Orbital::Planet in[8]);

    //============================================================================== editor note queue
    void queueNoteOn (int note, float velocity);
    void queueNoteOff (int note);
    void queueDirectNoteOn (int note, float velocity);
    void queueDirectNoteOff (int note);
    void pushUiEvent (const UiNoteEvent& event);

    //============================================================================== pads
    void applySlots (const ChordSlot* source, int count, const juce::String& label, bool custom);
    void publishPadToAudio (int pad);
    std::vector<int> getSlotMidiNotes (int pad) const;
    juce::String getSlotChordName (int pad, int& rootPitchClass) const;
    PadChordInfo getPadChord (int pad) const;
    int getPadTriggerNote (int pad) const;
    int getScaleDegreeNote (int degree) const;
    ChordSlot getLiveChordForDegree (int degree) const;
    void setSlotNotes (int pad, const std::vector<int>& midiNotes);
    void generateSlotsFromScale();
    void snapshotSlots();
    bool undoSlotEdit();
    juce::String getCurrentSourceName() const;

    //============================================================================== presets
    static juce::File getPresetsFolder();
    // The file a preset chosen in the save dialog is written to: in the chosen folder,
    // the typed extension replaced by ".vldpreset", characters no file name can hold
    // dropped; empty when nothing usable is left of the name.
    static juce::File getPresetFileForChoice (const juce::File& chosen);
    void refreshPresetList();
    void loadFactoryPreset (int bank, int preset);
    void loadUserPreset (int index);
    void stepPreset (int delta);
    bool savePresetToFile (const juce::File& file);

    //============================================================================== state
    void saveSlotsToState();
    void loadSlotsFromState();
    void savePlanetsToState();
    void loadPlanetsFromState();
    int getEditorWidth() const;
    void setEditorWidth (int width);

    // Limits for outside input: host state blocks, preset files, dropped MIDI files, XML nesting.
    static constexpr int maxStateBytes = 8 << 20;
    static constexpr int maxPresetFileBytes = 1 << 20;
    // Chord progressions weigh a few kilobytes and whole arranged songs rarely reach
    // one megabyte; this leaves room for any real file while a file at the limit is
    // still read well within a second.
    static constexpr int maxMidiFileBytes = 16 << 20;
    static constexpr int maxXmlDepth = 8;

    bool tryLoadUserPreset (int index);  // false when the file could not be read as a preset
    void carryOutPendingReload();
    static std::vector<int> parseStoredNotes (const juce::String& text);
    static juce::String formatStoredNotes (const std::vector<int>& notes);
    static std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);
    bool reloadingFromState = false;  // message thread: a restore is being applied

    //============================================================================== members
    juce::AudioProcessorValueTreeState apvts;

    // Published for the editor once per block (relaxed atomics, no lock).
    std::atomic<std::uint64_t> soundingNoteMask[2] {};
    std::atomic<int> lastChordNotes[12] {};
    std::atomic<int> lastChordSize { 0 };
    std::atomic<int> heldPadMask { 0 };
    std::atomic<int> lastPadIndex { -1 };

    std::atomic<bool> internalSoundOn { false };
    std::atomic<bool> onboardingSeen { false };

    std::atomic<int> bankIndex { 0 };
    std::atomic<int> presetIndex { 0 };
    bool slotsCustom = false;

    std::atomic<int> planetsVersion { 0 };
    std::atomic<double> orbitPosition { 0.0 };
    std::atomic<int> planetFireCounts[8] {};
    std::atomic<bool> orbitFrozen { false };

    // Keeps the standalone program's MIDI inputs enabled.
    class StandaloneMidiOpener : public juce::Timer
    {
    public:
        StandaloneMidiOpener() = default;
        ~StandaloneMidiOpener() override;
        void timerCallback() override;

        juce::Array<juce::MidiDeviceInfo> knownInputs;
        bool initialised = false;
    };

    StandaloneMidiOpener midiOpener;

    // Pads (message thread) and their audio-side copy.
    ChordSlot slots[numPads];
    std::atomic<int> padNotesAudio[numPads][maxPadNotes] {};
    std::atomic<int> padNoteCountsAudio[numPads] {};
    juce::String customLabel;

    juce::StringArray userPresetFiles;
    juce::StringArray userPresetNames;

    ChordSlot slotsSnapshot[numPads];
    juce::String snapshotLabel;
    bool snapshotCustom = false;
    int snapshotBankIndex = 0;
    int snapshotPresetIndex = 0;
    bool hasSnapshot = false;

    std::atomic<int> pendingPresetStep { 0 };
    std::atomic<bool> reloadPending { false };

    // Engine tables: audio thread only, fixed capacity with counts.
    HeldChord heldChords[maxHeldChords];
    int heldChordCount = 0;
    HeldNote heldNotes[maxHeldNotes];
    int heldNoteCount = 0;

    juce::AbstractFifo uiEventFifo { uiQueueSize };
    UiNoteEvent uiEvents[uiQueueSize] {};

    DelayedNote delayedNotes[maxDelayedNotes];
    int delayedNoteCount = 0;
    // No waiting note is due before this sample; the first that is may be due later.
    std::int64_t earliestDelayedNote = std::numeric_limits<std::int64_t>::max();

    std::int64_t samplePosition = 0;

    ArpState arpState;

    SeqState seqState;
    ScheduledNoteOff seqNoteOffs[maxSeqNoteOffs];
    int seqNoteOffCount = 0;

    Orbital::Planet planets[numPlanets];
    PlanetAudio planetsAudio[numPlanets];
    int orbitPool[16] {};
    int orbitPoolCount = 0;
    double orbitTime = 0.0;
    ScheduledNoteOff orbitNoteOffs[maxOrbitNoteOffs];
    int orbitNoteOffCount = 0;

    Phrase phrases[maxPhrases];
    int phraseCount = 0;

    bool orbitPoolFromChord = false;
    int orbitPoolKey = -1;
    int orbitPoolScale = -1;

    PendingNoteOff pendingNoteOffs[maxPendingNoteOffs];
    int pendingNoteOffCount = 0;

    juce::MidiBuffer midiOut, midiIn;
    // Takes the place of a host's own buffer storage, the first time midiOut's is
    // handed over in exchange for it (handOutputToHost). Reserved until then: once it
    // holds the host's storage, storage of the host's own is written into, not taken.
    juce::MidiBuffer midiSpare;
    bool midiSpareReserved = false;
    // midiOut's storage as handed to the host: where it begins and how much it holds.
    const juce::uint8* storageHandedToHost = nullptr;
    int capacityHandedToHost = 0;

    juce::Random random;

    int latestNoteOnPos = 0;
    std::uint16_t chordToneMask = 0;
    std::uint8_t noteRefCounts[16][128] {};
    // Absolute sample time of the last note-on written for each channel and note.
    std::int64_t noteOnTimes[16][128] {};
    // Notes the host started while the engine stood aside (bypassed or without a usable
    // rate): they went out uncounted, and their note-off must still reach the wire.
    std::uint64_t passedNotes[16][2] {};

    // Inside a block the sources ask for notes out of sample order (the orbit and the
    // phrases plan the whole block first), so their requests wait, sorted by position,
    // until settleNotes puts them on the wire and counts them in that order.
    NoteRequest noteRequests[maxNoteRequests];
    int noteRequestCount = 0;
    bool orderingNotes = false;
    int noteFloor = 0;  // after an all-notes-off: no later request lands before it

    PreviewVoice previewVoices[numPreviewVoices];

    double sampleRate = 44100.0;

    // Written on the audio thread only; other threads read the value alone (relaxed).
    std::atomic<double> bpm { 120.0 };
    bool wasPlaying = false;
    SongClock songClock;

    std::unique_ptr<TakeEvent[]> takeBuffer;
    std::atomic<int> takeEventCount { 0 };
    std::atomic<bool> takeRecording { false };
    std::atomic<bool> takeResetPending { false };
    double takeClock = 0.0;

    // Guards the state tree against hosts that save or restore off the message thread
    // while the message thread writes pads, planets or the editor width. Never taken
    // on the audio thread.
    juce::CriticalSection stateLock;

    //============================================================================== block internals
    // Values read once at the start of a block.
    struct BlockSnapshot
    {
        bool chordPresetsMode = true;
        ChordSettings settings;
        bool harmonize = false, snapOn = true, arpOn = false, arpLatch = false, seqOn = false, orbitOn = false;
        int noteOctave = 0, smartScale = 0, arpPattern = 0;
        float humanize = 0.0f;
        bool strumOn = false;
        int arpOctaves = 1;
        double arpStepBeats = 0.25;
        int seqPattern = 0;
        double seqStepBeats = 0.25;
        double orbitRateFactor = 1.0;

        // Transport
        bool hostSynced = false, isPlaying = false, ppqValid = false, transportStopped = false, playingOnGrid = false;
        double ppqPosition = 0.0;
        double samplesPerBeat = 22050.0;
        // The engine tempo's, which the phrases follow on the host's grid too.
        double tempoSamplesPerBeat = 22050.0;
    };

    BlockSnapshot block;
    std::uint64_t blockMask[2] {};
    ChordNotes blockChord;
    int cursor = 0;
    int blockNumSamples = 0;
    int editorInputEvents = 0;  // the editor's events added to midiIn this block
    std::int64_t blockStart = 0;

    // Inline: the display state marks every sounding note of every block.
    void markSounding (int note)
    {
        if (note >= 0 && note < 128)
            blockMask[note >> 6] |= (std::uint64_t (1) << (note & 63));
    }
    double sampleToBeat (int offset) const;
    void readBlockSnapshot();
    void readTransport();
    void advanceTo (int target);
    void routeEvent (const juce::uint8* data, int numBytes, int offset, bool fromHost);
    void routeNoteOn (int note, int channel, std::uint8_t velocity, int offset);
    void routeNoteOff (int note, int channel, int offset, bool fromHost);
    void addSilentHeldNote (int note, int channel);
    void reserveMidiBuffers();
    void handOutputToHost (juce::MidiBuffer& hostBuffer);

    // Chords
    void triggerChord (const ChordNotes& chord, int triggerNote, int channel, std::uint8_t velocity, int offset, int pad);
    void releaseChord (int heldIndex, int channel, int offset);
    void recomputeChordToneMask();
    void emitDelayedNotes (int target);

    // Note output
    void flushPendingNoteOffs (juce::MidiBuffer& target);
    // Adds an event to a buffer; events for midiOut that come in time order are appended
    // without the search MidiBuffer::addEvent makes from the start for every event.
    void addOutputEvent (juce::MidiBuffer& target, const juce::uint8* bytes, int numBytes, int pos);
    void writeNoteOff (juce::MidiBuffer& target, int channel, int note, int pos);
    // fromHost: the host's own note-off, written even where no count holds the note.
    void requestNoteOff (juce::MidiBuffer& target, int channel, int note, int pos, bool fromHost);
    void requestNote (juce::MidiBuffer& target, const NoteRequest& request);
    void settleNotes (int upTo);
    // Counts one request and writes what the wire needs for it.
    void putNote (juce::MidiBuffer& target, const NoteRequest& request);
    void notePassedThrough (const juce::MidiBuffer& hostEvents);
    bool takePassedNote (int channel, int note);
    void clearOutput();
    int midiOutLastTime = 0;
    int midiOutTrackedSize = 0;

    // Melody and phrases
    void handleMelodyNote (int note, int channel, std::uint8_t velocity, int offset);
    void renderPhrases (juce::MidiBuffer& target, int numSamples);
    void releaseDuePhraseNotes (Phrase& phrase, int end, int last);
    void stopPhrase (Phrase& phrase, int pos);
    void stopPhrasesForKey (int note, int offset);
    void removeFinishedPhrases();

    // Arpeggiator
    void startArp (const ChordNotes& chord, int channel, std::uint8_t velocity, int triggerNote, int offset);
    void arpStep (int pos);
    void advanceArpIndex (int direction);
    void applyArpStopRules();
    void runArpSteps (int target);
    void releaseArp (int channel, int offset);

    // Sequencer
    void startSeq (const ChordNotes& chord, int channel, std::uint8_t velocity, int triggerNote, int offset);
    void seqStep (int idx, int pos);
    void seqAdvance (int pos);
    void releaseSeqNotes (int pos);
    void applySeqStopRules();
    void runSeqSteps (int target);
    void emitSeqNoteOffs (int target);

    // Orbit
    void runOrbit (int numSamples);
    void rebuildOrbitPoolFromScale (int key, int scale);
    void setOrbitPoolFromChord (const ChordNotes& chord);
    void emitOrbitNoteOffs (int target);
    void emitScheduledNoteOffs (ScheduledNoteOff* list, int& count, int target);

    // Preview, take and display
    void startPreviewVoice (int channel, int note, float level);
    void stopPreviewVoices (int channel, int note);
    void freeAllPreviewVoices();
    void captureTake (int numSamples);
    void publishDisplayState (int numSamples);
    // Ends a block in which the engine made nothing (bypassed, or no usable sample rate).
    void finishSilentBlock (int numSamples);
    void renderPreview (juce::AudioBuffer<float>& buffer);

    // Editor queue
    void drainUiEvents();
    void discardUiEvents();
    void handleUiEvent (const UiNoteEvent& event);

private:
    // Raw parameter values, looked up once so the audio thread never searches by name.
    struct ParameterPointers
    {
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* key = nullptr;
        std::atomic<float>* scale = nullptr;
        std::atomic<float>* chordType = nullptr;
        std::atomic<float>* chordNotes = nullptr;
        std::atomic<float>* inversion = nullptr;
        std::atomic<float>* harmonize = nullptr;
        std::atomic<float>* chordOctave = nullptr;
        std::atomic<float>* noteOctave = nullptr;
        std::atomic<float>* voicing = nullptr;
        std::atomic<float>* smartScale = nullptr;
        std::atomic<float>* snapOn = nullptr;
        std::atomic<float>* humanize = nullptr;
        std::atomic<float>* strumRate = nullptr;
        std::atomic<float>* arpOn = nullptr;
        std::atomic<float>* arpPattern = nullptr;
        std::atomic<float>* arpRate = nullptr;
        std::atomic<float>* arpOctaves = nullptr;
        std::atomic<float>* arpLatch = nullptr;
        std::atomic<float>* seqOn = nullptr;
        std::atomic<float>* seqPattern = nullptr;
        std::atomic<float>* seqRate = nullptr;
        std::atomic<float>* orbitOn = nullptr;
        std::atomic<float>* orbitRate = nullptr;
    };

public:
    ParameterPointers params;

    float paramValue (const std::atomic<float>* p) const { return p->load (std::memory_order_relaxed); }
    int paramInt (const std::atomic<float>* p) const { return (int) paramValue (p); }
    bool paramOn (const std::atomic<float>* p) const { return paramValue (p) > 0.5f; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirrowenAudioProcessor)
};
