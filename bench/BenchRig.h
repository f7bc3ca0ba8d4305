#pragma once

#include "engine/MirrowenAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace vbench
{
constexpr double rate = 48000.0;

// A prepared processor at 48 kHz, free-running at 120 bpm, with its block buffers.
struct Rig
{
    explicit Rig (int blockSize) : buffer (2, blockSize)
    {
        processor = std::make_unique<MirrowenAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        midi.ensureSize (MirrowenAudioProcessor::midiBufferReserve);
    }

    // Sets a parameter by its denormalised value, as a host would.
    void setParam (const char* id, float value)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    std::unique_ptr<MirrowenAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Real-time load in percent of one core: wall time per block over the block's duration.
class LoadClock
{
public:
    void report (benchmark::State& state, int blockSize) const
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        const double perBlock = elapsed.count() / (double) juce::jmax<benchmark::IterationCount> (1, state.iterations());
        state.counters["block_us"] = perBlock * 1.0e6;
        state.counters["load%"] = 100.0 * perBlock / (blockSize / rate);
    }

private:
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};
} // namespace vbench
