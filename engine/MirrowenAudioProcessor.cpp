/*
 * Builds the processor, answers the host's questions about it, and carries its message-thread
 * housekeeping from construction to destruction. Requests left in atomics are collected by a
 * repeating tick and by asynchronous updates: a pending preset step by either, a pending state
 * reload in the asynchronous update. In the standalone program a second timer watches the MIDI
 * inputs and switches them on and off as devices come and go. Preparing and releasing both reset
 * the engine, so either may follow the other at any time.
 */
#include "engine/MirrowenAudioProcessor.h"

#include <cmath>

#if VELLODRIN_WITH_EDITOR
 #include "editor/MirrowenAudioProcessorEditor.h"
#endif

#if JucePlugin_Build_Standalone
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

MirrowenAudioProcessor::MirrowenAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Vellodrin", createParameterLayout())
{
    // The pointers stay valid as long as apvts does. An ID that createParameterLayout does not
    // define gives null here, and paramValue dereferences without a check, so the two must be
    // changed together.
    params.mode = apvts.getRawParameterValue ("mode");
    params.key = apvts.getRawParameterValue ("key");
    params.scale = apvts.getRawParameterValue ("scale");
    params.chordType = apvts.getRawParameterValue ("chordType");
    params.chordNotes = apvts.getRawParameterValue ("chordNotes");
    params.inversion = apvts.getRawParameterValue ("inversion");
    params.harmonize = apvts.getRawParameterValue ("harmonize");
    params.chordOctave = apvts.getRawParameterValue ("chordOctave");
    params.noteOctave = apvts.getRawParameterValue ("noteOctave");
    params.voicing = apvts.getRawParameterValue ("voicing");
    params.smartScale = apvts.getRawParameterValue ("smartScale");
    params.snapOn = apvts.getRawParameterValue ("snapOn");
    params.humanize = apvts.getRawParameterValue ("humanize");
    params.strumRate = apvts.getRawParameterValue ("strumRate");
    params.arpOn = apvts.getRawParameterValue ("arpOn");
    params.arpPattern = apvts.getRawParameterValue ("arpPattern");
    params.arpRate = apvts.getRawParameterValue ("arpRate");
    params.arpOctaves = apvts.getRawParameterValue ("arpOctaves");
    params.arpLatch = apvts.getRawParameterValue ("arpLatch");
    params.seqOn = apvts.getRawParameterValue ("seqOn");
    params.seqPattern = apvts.getRawParameterValue ("seqPattern");
    params.seqRate = apvts.getRawParameterValue ("seqRate");
    params.orbitOn = apvts.getRawParameterValue ("orbitOn");
    params.orbitRate = apvts.getRawParameterValue ("orbitRate");

    // Every table the audio thread touches exists before the first block.
    takeBuffer.reset (new TakeEvent[takeCapacity]());

    reserveMidiBuffers();

    // Zero is a real MIDI note, so an empty entry holds -1.
    for (auto& n : lastChordNotes)
        n.store (-1, std::memory_order_relaxed);

    for (int p = 0; p < numPads; ++p)
    {
        for (auto& n : padNotesAudio[p])
            n.store (0, std::memory_order_relaxed);
        padNoteCountsAudio[p].store (0, std::memory_order_relaxed);
    }

    // setPlanets takes all eight planets; the other five go along with their defaults.
    planets[0] = { true, 0, 3, 0.0f, 0.9f, 0 };
    planets[1] = { true, 2, 1, 0.25f, 0.65f, 0 };
    planets[2] = { true, 1, 2, 0.5f, 0.75f, 0 };
    setPlanets (planets);

    refreshPresetList();
    loadFactoryPreset (0, 0);

    if (wrapperType == wrapperType_Standalone)
    {
        // The first look at the devices comes half a second from now.
        midiOpener.startTimer (500);
        internalSoundOn.store (true);
    }

    startTicking (50);
}

MirrowenAudioProcessor::~MirrowenAudioProcessor()
{
    // Both callbacks reach into members, so neither may still be due when those are destroyed.
    stopTicking();
    cancelPendingUpdate();
}

const juce::String MirrowenAudioProcessor::getName() const { return "Vellodrin"; }

void MirrowenAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // A host may prepare again without releasing first, so note-offs are queued here too.
    resetEngineState (true);
    orbitTime = 0.0;
    reserveMidiBuffers();
    freeAllPreviewVoices();
}

void MirrowenAudioProcessor::releaseResources()
{
    // Hosts switch a plug-in off and on mid-song (JUCE's VST3 wrapper turns setActive
    // into this and prepareToPlay; the standalone player does the same on every device
    // restart) while the synth behind it still holds what sounded: those notes end at
    // the start of the first block after the engine is prepared again.
    resetEngineState (true);
}

double MirrowenAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool MirrowenAudioProcessor::acceptsMidi() const { return true; }
bool MirrowenAudioProcessor::producesMidi() const { return true; }
bool MirrowenAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* MirrowenAudioProcessor::createEditor()
{
#if VELLODRIN_WITH_EDITOR
    return new MirrowenAudioProcessorEditor (*this);
#else
    return new juce::GenericAudioProcessorEditor (*this);
#endif
}

// Some hosts cope badly with a plug-in that reports no programs, so there is one without a name.
int MirrowenAudioProcessor::getNumPrograms() { return 1; }
int MirrowenAudioProcessor::getCurrentProgram() { return 0; }
void MirrowenAudioProcessor::setCurrentProgram (int) {}
const juce::String MirrowenAudioProcessor::getProgramName (int) { return {}; }
void MirrowenAudioProcessor::changeProgramName (int, const juce::String&) {}

bool MirrowenAudioProcessor::hasUsableSampleRate() const
{
    // A rate that is not a number fails both comparisons and so counts as unusable.
    return sampleRate >= minUsableSampleRate && sampleRate <= maxUsableSampleRate;
}

bool MirrowenAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void MirrowenAudioProcessor::timerCallback()
{
    // Reading and clearing in one step means a request stored meanwhile is kept for the next call.
    const int step = pendingPresetStep.exchange (0);
    if (step != 0)
        stepPreset (step);
}

void MirrowenAudioProcessor::handleAsyncUpdate()
{
    // The flag is cleared before loading, so a restore arriving during the load sets it again.
    if (reloadPending.exchange (false))
    {
        loadSlotsFromState();
        loadPlanetsFromState();
    }

    // Runs after the reload, so a waiting preset step counts from the restored state and is not
    // overwritten by it.
    timerCallback();
}

//==============================================================================
MirrowenAudioProcessor::StandaloneMidiOpener::~StandaloneMidiOpener()
{
    stopTimer();
}

void MirrowenAudioProcessor::StandaloneMidiOpener::timerCallback()
{
   #if JucePlugin_Build_Standalone
    auto* holder = juce::StandalonePluginHolder::getInstance();
    // initialised is still false here, so the next tick tries the first-run setup again.
    if (holder == nullptr)
        return;

    auto& devices = holder->deviceManager;
    const auto available = juce::MidiInput::getAvailableDevices();

    auto contains = [] (const juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& info)
    {
        for (const auto& d : list)
            if (d.name == info.name && d.identifier == info.identifier)
                return true;
        return false;
    };

    if (! initialised)
    {
        initialised = true;
        knownInputs = available;

        // One input already enabled means a choice exists, and it is left alone; with none
        // enabled, all are switched on.
        for (const auto& d : available)
            if (devices.isMidiInputDeviceEnabled (d.identifier))
                return;

        for (const auto& d : available)
            devices.setMidiInputDeviceEnabled (d.identifier, true);
        return;
    }

    if (available == knownInputs)
        return;

    // Only differences are acted on: with A and B known and B and C available, C is enabled, A
    // disabled, and B keeps whatever the user set.
    for (const auto& d : available)
        if (! contains (knownInputs, d))
            devices.setMidiInputDeviceEnabled (d.identifier, true);

    // The device manager ignores enabling an input it still counts as enabled, so one that is gone
    // is disabled to let its return take effect.
    for (const auto& d : knownInputs)
        if (! contains (available, d))
            devices.setMidiInputDeviceEnabled (d.identifier, false);

    knownInputs = available;
   #endif
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MirrowenAudioProcessor();
}
