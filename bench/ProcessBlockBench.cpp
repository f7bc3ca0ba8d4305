#include "bench/BenchRig.h"
#include "tests/support/RunHome.h"

// processBlock at 48 kHz. Every scenario copies the same prepared MIDI into the
// block's buffer first; the copy floor does only that plus one pass through a
// second buffer, which is the least any MIDI processor has to do.
namespace
{
using namespace vbench;

enum class Scenario { idle, denseLiveScale, denseChordPresets, copyFloor };

// 32 keys pressed and released inside the block: all note-ons in the first half,
// the note-offs in the second, so every chord is still held when the last starts.
void fillDenseBlock (juce::MidiBuffer& input, int blockSize, bool padKeys)
{
    static constexpr int padNotes[7] = { 48, 50, 52, 53, 55, 57, 59 };

    for (int k = 0; k < 32; ++k)
    {
        const int note = padKeys ? padNotes[k % 7] : 24 + k;
        const int channel = padKeys ? 1 + k / 7 : 1;
        const int on = k * blockSize / 64;
        const int off = (k + 32) * blockSize / 64;
        input.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), on);
        input.addEvent (juce::MidiMessage::noteOff (channel, note), off);
    }
}

void runScenario (benchmark::State& state, Scenario scenario)
{
    const int blockSize = (int) state.range (0);
    Rig rig (blockSize);
    juce::MidiBuffer input, copy;
    input.ensureSize (MirrowenAudioProcessor::midiBufferReserve);
    copy.ensureSize (MirrowenAudioProcessor::midiBufferReserve);

    if (scenario == Scenario::denseLiveScale || scenario == Scenario::denseChordPresets)
    {
        rig.setParam ("mode", scenario == Scenario::denseLiveScale ? 0.0f : 1.0f);
        rig.setParam ("strumRate", 0.5f);
        rig.setParam ("humanize", 0.5f);
    }

    if (scenario != Scenario::idle)
        fillDenseBlock (input, blockSize, scenario == Scenario::denseChordPresets);

    const LoadClock clock;

    for (auto _ : state)
    {
        rig.midi.clear();
        rig.midi.addEvents (input, 0, -1, 0);

        if (scenario == Scenario::copyFloor)
        {
            copy.clear();
            for (const auto metadata : rig.midi)
                copy.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
            benchmark::DoNotOptimize (copy.data.getRawDataPointer());
        }
        else
        {
            rig.processor->processBlock (rig.buffer, rig.midi);
            benchmark::DoNotOptimize (rig.midi.data.getRawDataPointer());
        }

        benchmark::ClobberMemory();
    }

    clock.report (state, blockSize);
    state.counters["events_in"] = (double) input.getNumEvents();
}

void BM_Idle (benchmark::State& s) { runScenario (s, Scenario::idle); }
void BM_DenseLiveScale (benchmark::State& s) { runScenario (s, Scenario::denseLiveScale); }
void BM_DenseChordPresets (benchmark::State& s) { runScenario (s, Scenario::denseChordPresets); }
void BM_CopyFloor (benchmark::State& s) { runScenario (s, Scenario::copyFloor); }
} // namespace

BENCHMARK (BM_Idle)->Arg (64)->Arg (512);
BENCHMARK (BM_DenseLiveScale)->Arg (64)->Arg (512);
BENCHMARK (BM_DenseChordPresets)->Arg (64)->Arg (512);
BENCHMARK (BM_CopyFloor)->Arg (64)->Arg (512);

int main (int argc, char** argv)
{
    // The processor saves presets and state under HOME; keep the run's files apart.
    const vtest::RunHome home ("vellodrin-bench");

    juce::ScopedJuceInitialiser_GUI juceScope;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
