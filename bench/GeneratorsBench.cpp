#include "engine/MirrowenAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// The arpeggiator, the sequencer and five rhythm phrases all running at once,
// 48 kHz, free-running at 120 bpm.
namespace
{
constexpr double generatorRate = 48000.0;

void setParameter (MirrowenAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void BM_GeneratorsRunning (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto processor = std::make_unique<MirrowenAudioProcessor>();
    auto& p = *processor;
    p.setPlayConfigDetails (0, 2, generatorRate, blockSize);
    p.prepareToPlay (generatorRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, restrike;
    midi.ensureSize (MirrowenAudioProcessor::midiBufferReserve);
    restrike.ensureSize (MirrowenAudioProcessor::midiBufferReserve);

    auto run = [&] (juce::MidiBuffer& input)
    {
        midi.clear();
        midi.addEvents (input, 0, -1, 0);
        p.processBlock (buffer, midi);
    };

    setParameter (p, "mode", 0);
    setParameter (p, "humanize", 0.5f);
    setParameter (p, "seqOn", 1);
    setParameter (p, "seqPattern", 7);

    juce::MidiBuffer start;
    start.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);  // the sequence
    run (start);

    setParameter (p, "arpOn", 1);
    setParameter (p, "arpRate", 3);
    setParameter (p, "arpOctaves", 3);
    setParameter (p, "arpPattern", 2);
    start.clear();
    start.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 0);  // the arpeggio
    run (start);

    // Every half second the five figures start again: release, then press.
    static constexpr int rhythmKeys[5] = { 61, 63, 66, 68, 70 };
    for (int i = 0; i < 5; ++i)
    {
        restrike.addEvent (juce::MidiMessage::noteOff (2, rhythmKeys[i]), i);
        restrike.addEvent (juce::MidiMessage::noteOn (2, rhythmKeys[i], (juce::uint8) 90), i + 5);
    }

    juce::MidiBuffer empty;
    const int restrikeEvery = juce::jmax (1, (int) (generatorRate * 0.5) / blockSize);
    int block = 0;
    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        run (block++ % restrikeEvery == 0 ? restrike : empty);
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());
        benchmark::ClobberMemory();
    }

    // Real-time load in percent of one core: wall time per block over the block's duration.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double perBlock = elapsed.count() / (double) juce::jmax<benchmark::IterationCount> (1, state.iterations());
    state.counters["block_us"] = perBlock * 1.0e6;
    state.counters["load%"] = 100.0 * perBlock / (blockSize / generatorRate);
    state.counters["phrases"] = p.phraseCount;
    state.counters["arp"] = p.arpState.active ? 1 : 0;
    state.counters["seq"] = p.seqState.active ? 1 : 0;
}
} // namespace

BENCHMARK (BM_GeneratorsRunning)->Arg (64)->Arg (512);
