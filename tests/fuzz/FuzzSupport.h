#pragma once

#include <JuceHeader.h>

#include "engine/MirrowenAudioProcessor.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace vfuzz
{
// JUCE's singletons and the processor live for the whole run, as inside a host. HOME
// points at a fresh folder, so the preset folders the targets touch are their own.
struct Session
{
    Session()
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string home = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vellodrin-fuzz-XXXXXX";
        if (mkdtemp (home.data()) != nullptr)
            setenv ("HOME", home.c_str(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        homeDir = juce::File (home);

        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<MirrowenAudioProcessor>();
        processor->prepareToPlay (48000.0, blockSize);
    }

    // One block with a few pad and melody notes, so restored pads, planets and
    // parameters reach the audio code.
    void processOneBlock()
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 7 * i, (juce::uint8) 100), i * 16);
        midi.addEvent (juce::MidiMessage::noteOff (1, 36), blockSize - 1);
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    // Seeds are written at run time from the real writers, so no binary files live in
    // the repository; run-fuzz.sh names the corpus folder in VELLODRIN_FUZZ_SEEDS.
    static juce::File seedFolder()
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("VELLODRIN_FUZZ_SEEDS", {});
        return dir.isNotEmpty() ? juce::File (dir) : juce::File();
    }

    // The session of a whole run; the seeds are written when run-fuzz.sh asks for them.
    static Session* start (void (*writeSeeds) (const juce::File&))
    {
        auto* session = new Session();
        if (const auto dir = seedFolder(); dir != juce::File())
            writeSeeds (dir);
        return session;
    }

    static constexpr int blockSize = 256;
    juce::File homeDir;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
    std::unique_ptr<MirrowenAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};
} // namespace vfuzz
