/*
 * Times processBlock under one of two loads, chosen by the value passed to runLoad. The orbit load
 * installs eight planets and sets two parameters; the preview load turns the internal sound on,
 * queues one note per voice and runs a block. Both then share one timed loop, which clears the
 * MIDI buffer before each block and counts the events found in it afterwards.
 */
#include "bench/BenchRig.h"

// The orbit with every planet on the fastest ring at 2x, and the preview with all
// 24 voices sounding: processBlock at 48 kHz, free-running at 120 bpm.
namespace
{
using namespace vbench;

enum class Load { orbit, preview };

void runLoad (benchmark::State& state, Load load)
{
    const int blockSize = (int) state.range (0);
    Rig rig (blockSize);
    auto& p = *rig.processor;

    if (load == Load::orbit)
    {
        Orbital::Planet all[8];
        // The fourth value runs from 0 to 0.875 in steps of 0.125, so no two planets share it.
        for (int i = 0; i < 8; ++i)
            all[i] = { true, i, 0, (float) i / 8.0f, 0.8f, 0 };
        p.setPlanets (all);
        rig.setParam ("orbitOn", 1.0f);
        rig.setParam ("orbitRate", 2.0f);
    }
    else
    {
        p.internalSoundOn = true;
        for (int n = 0; n < MirrowenAudioProcessor::numPreviewVoices; ++n)
            p.queueDirectNoteOn (40 + n, 0.8f);
        // This block runs before the clock starts, so its work is not timed.
        p.processBlock (rig.buffer, rig.midi);
    }

    std::int64_t events = 0;
    const LoadClock clock;
    for (auto _ : state)
    {
        rig.midi.clear();
        p.processBlock (rig.buffer, rig.midi);
        events += rig.midi.getNumEvents();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    int voices = 0;
    for (const auto& v : p.previewVoices)
        voices += v.note >= 0 ? 1 : 0;

    clock.report (state, blockSize);
    state.counters["events/block"] = benchmark::Counter ((double) events, benchmark::Counter::kAvgIterations);
    state.counters["voices"] = voices;
}

void BM_OrbitEightPlanetsRing0At2x (benchmark::State& s) { runLoad (s, Load::orbit); }
void BM_Preview24Voices (benchmark::State& s) { runLoad (s, Load::preview); }
} // namespace

BENCHMARK (BM_OrbitEightPlanetsRing0At2x)->Arg (64);
BENCHMARK (BM_Preview24Voices)->Arg (64);
