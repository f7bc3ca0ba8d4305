#include "engine/MirrowenAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// The orbit with every planet on the fastest ring at 2x, and the preview with all
// 24 voices sounding: processBlock at 48 kHz, free-running at 120 bpm.
namespace
{
constexpr double rate = 48000.0;

enum class Load { orbit, preview };

void setParam (MirrowenAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void runLoad (benchmark::State& state, Load load)
{
    const int blockSize = (int) state.range (0);
    auto processor = std::make_unique<MirrowenAudioProcessor>();
    processor->setPlayConfigDetails (0, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (MirrowenAudioProcessor::midiBufferReserve);

    if (load == Load::orbit)
    {
        Orbital::Planet all[8];
        for (int i = 0; i < 8; ++i)
            all[i] = { true, i, 0, (float) i / 8.0f, 0.8f, 0 };
        processor->setPlanets (all);
        setParam (*processor, "orbitOn", 1.0f);
        setParam (*processor, "orbitRate", 2.0f);
    }
    else
    {
        processor->internalSoundOn = true;
        for (int n = 0; n < MirrowenAudioProcessor::numPreviewVoices; ++n)
            processor->queueDirectNoteOn (40 + n, 0.8f);
        processor->processBlock (buffer, midi);
    }

    std::int64_t events = 0;
    for (auto _ : state)
    {
        midi.clear();
        processor->processBlock (buffer, midi);
        events += midi.getNumEvents();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    int voices = 0;
    for (const auto& v : processor->previewVoices)
        voices += v.note >= 0 ? 1 : 0;

    // Real-time load in percent of one core: time per block over the block's duration.
    const double blockSeconds = blockSize / rate;
    state.counters["load%"] = benchmark::Counter (blockSeconds / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["events/block"] = benchmark::Counter ((double) events, benchmark::Counter::kAvgIterations);
    state.counters["voices"] = voices;
}

void BM_OrbitEightPlanetsRing0At2x (benchmark::State& s) { runLoad (s, Load::orbit); }
void BM_Preview24Voices (benchmark::State& s) { runLoad (s, Load::preview); }
} // namespace

BENCHMARK (BM_OrbitEightPlanetsRing0At2x)->Arg (64);
BENCHMARK (BM_Preview24Voices)->Arg (64);
